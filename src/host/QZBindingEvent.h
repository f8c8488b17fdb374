#pragma once

#include "host/QZBindingBase.h"

#include <optional>
#include <string>

// The event object of evented bindings (script class "Event"): `type`,
// `target`, `currentTarget` and two functions that do nothing.
class QZBindingEvent : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    ~QZBindingEvent() override;
    void detachFromScriptObject() override;

    static JSObjectRef createJSObjectWithContext(JSContextRef context, QZJavaScriptView* view, const std::string& type,
                                                 JSValueRef target);

    JSValueRef _get_type(JSContextRef context);
    JSValueRef _get_target(JSContextRef context);
    JSValueRef _func_preventDefault(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_stopPropagation(JSContextRef context, size_t argc, const JSValueRef argv[]);

private:
    void releaseTarget();

    // None for events that scripts made with `new`.
    std::optional<std::string> type_;
    JSValueRef jsTarget_ = nullptr; // protected while kept
    JSContextRef targetContext_ = nullptr;
};
