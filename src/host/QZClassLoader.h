#pragma once

#include "host/QZPrivateData.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <unordered_map>

class QZJavaScriptView;
class QZLoadedJSClass;
struct QZBindingClassInfo;

// Defines the global namespace object ("Quazel"): each read of one of its
// properties gives a new constructor for the binding class of that name, or
// undefined. Script classes are built once per binding class and cached for
// the loader's life.
class QZClassLoader {
public:
    QZClassLoader(QZJavaScriptView* view, const std::string& name);
    ~QZClassLoader();
    QZClassLoader(const QZClassLoader&) = delete;
    QZClassLoader& operator=(const QZClassLoader&) = delete;

    const QZLoadedJSClass& getJSClass(const QZBindingClassInfo& info);
    JSClassRef jsConstructorClass() const { return jsConstructorClass_; }

    // A new constructor object for a binding class.
    JSObjectRef makeConstructor(JSContextRef context, const QZBindingClassInfo& info);

private:
    std::unique_ptr<QZLoadedJSClass> loadJSClass(const QZBindingClassInfo& info);

    QZJavaScriptView* view_; // not held: the view holds the loader
    JSClassRef jsConstructorClass_ = nullptr;
    JSClassRef jsNamespaceClass_ = nullptr;
    std::unordered_map<const QZBindingClassInfo*, std::unique_ptr<QZLoadedJSClass>> classCache_;
};

// Private data of a constructor object.
class QZConstructorRecord final : public QZPrivateData {
public:
    QZConstructorRecord(const QZBindingClassInfo* info, QZJavaScriptView* view) : info(info), view(view) {}
    Kind kind() const override { return Kind::Constructor; }

    const QZBindingClassInfo* info;
    QZJavaScriptView* view; // not held
};

// Private data of the namespace object.
class QZNamespaceRecord final : public QZPrivateData {
public:
    explicit QZNamespaceRecord(QZJavaScriptView* view) : view(view) {}
    Kind kind() const override { return Kind::Namespace; }

    QZJavaScriptView* view; // not held
};
