#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/input/QZKeyInputDelegate.h"
#include "host/input/QZKeyInputResponder.h"

#include <memory>
#include <string>

// The script side of text inputs ("input" and "textarea" elements): an
// invisible responder that takes the keyboard focus on `focus()`. Typed text
// accumulates in `value` and fires "keypress" (with the text as `char`) then
// "change"; the delete key fires "delete" and leaves `value` alone; focus
// changes fire "focus" and "blur". A binding whose script object goes gives
// up the focus.
class QZBindingKeyInput : public QZBindingEventedBase, public QZKeyInputDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    QZBindingKeyInput();
    ~QZBindingKeyInput() override;

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;

    platform::View* nextResponderForKeyInput(QZKeyInputResponder& responder) override;
    void keyInputInsertText(QZKeyInputResponder& responder, const std::string& text) override;
    void keyInputDidDeleteBackwards(QZKeyInputResponder& responder) override;
    void keyInputDidResignFirstResponderStatus(QZKeyInputResponder& responder) override;
    void keyInputDidBecomeFirstResponder(QZKeyInputResponder& responder) override;

    QZKeyInputResponder* inputController() const { return inputController_.get(); }
    const std::string& value() const { return value_; }

    JSValueRef _func_focus(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_blur(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isOpen(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _get_value(JSContextRef context);
    void _set_value(JSContextRef context, JSValueRef value);

private:
    // Fires with one event object; nothing once the script object is dead.
    void fire(const char* type, const QZEventProperty* properties);
    void giveUpFocus();

    std::unique_ptr<QZKeyInputResponder> inputController_;
    // UTF-8.
    std::string value_;
};
