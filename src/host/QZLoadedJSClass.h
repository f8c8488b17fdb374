#pragma once

#include "host/QZJSString.h"

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <vector>

// One binding class made into a script class: the script class (retained
// while the record lives) and the constants every instance shows.
class QZLoadedJSClass {
public:
    struct Constant {
        QZJSString name;
        bool isString = false;
        std::string stringValue;
        double numberValue = 0;
    };

    QZLoadedJSClass(JSClassRef jsClass, std::vector<Constant> constants);
    ~QZLoadedJSClass();
    QZLoadedJSClass(const QZLoadedJSClass&) = delete;
    QZLoadedJSClass& operator=(const QZLoadedJSClass&) = delete;

    JSClassRef jsClass() const { return jsClass_; }
    const std::vector<Constant>& constantValues() const { return constants_; }
    // Defines every constant on the object, read-only and undeletable.
    void defineConstants(JSContextRef context, JSObjectRef object) const;

private:
    JSClassRef jsClass_;
    std::vector<Constant> constants_;
};
