/*
 * Implements the KeyInput binding, which owns a key-input responder whose delegate is this
 * binding. The responder reports inserted text, deletions and focus changes, and each report
 * passes through fire(). fire() checks for listeners and opens a delivery scope whose leave action
 * gives up focus. Inserted text is also appended to value_, which scripts read and replace through
 * the value property. giveUpFocus detaches the responder from this binding and from the shared
 * keyboard focus; it runs both at collection and at destruction.
 */
#include "host/input/QZBindingKeyInput.h"

#include "host/QZJavaScriptView.h"
#include "host/QZScriptDeliveryScope.h"
#include "host/QZScriptValue.h"
#include "platform/ui/KeyboardFocus.h"

QZBindingKeyInput::QZBindingKeyInput() = default;

QZBindingKeyInput::~QZBindingKeyInput()
{
    // This runs here too, so the shared focus forgets the responder before inputController_ frees
    // it, whether or not prepareGarbageCollection ran first.
    giveUpFocus();
}

void QZBindingKeyInput::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingEventedBase::createWithJSObject(object, view);
    inputController_ = std::make_unique<QZKeyInputResponder>();
    inputController_->delegate = this;
    value_.clear();
}

void QZBindingKeyInput::prepareGarbageCollection()
{
    QZBindingEventedBase::prepareGarbageCollection();
    giveUpFocus();
}

void QZBindingKeyInput::giveUpFocus()
{
    if (!inputController_)
        return;
    // Silently: the script object that would hear "blur" is going. Also
    // runs inside a finalizer, so nothing here calls the engine.
    inputController_->delegate = nullptr;
    platform::KeyboardFocus::shared().forget(inputController_.get());
}

platform::View* QZBindingKeyInput::nextResponderForKeyInput(QZKeyInputResponder&)
{
    return scriptView;
}

void QZBindingKeyInput::keyInputInsertText(QZKeyInputResponder&, const std::string& text)
{
    // Text is appended before the liveness check, so value_ grows even when no event can be
    // delivered.
    value_ += text;
    // Before the text becomes a script string: making it may finalize a
    // script object the collector has judged dead.
    QZScriptDeliveryScope delivery(*this, [this] { giveUpFocus(); });
    JSContextRef context = delivery.context();
    if (!context)
        return;
    const QZEventProperty properties[] = {
        {"char", stringToScriptValue(context, text)},
        {nullptr, nullptr},
    };
    // fire() opens its own delivery scope for each event, so keypress and change are each checked
    // for listeners and liveness separately.
    fire("keypress", properties);
    fire("change", nullptr);
}

void QZBindingKeyInput::keyInputDidDeleteBackwards(QZKeyInputResponder&)
{
    fire("delete", nullptr);
}

void QZBindingKeyInput::keyInputDidResignFirstResponderStatus(QZKeyInputResponder&)
{
    fire("blur", nullptr);
}

void QZBindingKeyInput::keyInputDidBecomeFirstResponder(QZKeyInputResponder&)
{
    fire("focus", nullptr);
}

void QZBindingKeyInput::fire(const char* type, const QZEventProperty* properties)
{
    if (!hasListenersFor(type))
        return;
    // Dead, its finalizer still to come: it hears nothing more.
    QZScriptDeliveryScope delivery(*this, [this] { giveUpFocus(); });
    if (delivery.context())
        triggerEvent(type, properties);
}

JSValueRef QZBindingKeyInput::_func_focus(JSContextRef context, size_t, const JSValueRef[])
{
    // Reports whether the responder accepted focus; this is false before createWithJSObject has
    // made the responder.
    const bool granted = inputController_ && inputController_->becomeFirstResponder();
    return JSValueMakeBoolean(context, granted);
}

JSValueRef QZBindingKeyInput::_func_blur(JSContextRef context, size_t, const JSValueRef[])
{
    const bool granted = inputController_ && inputController_->resignFirstResponder();
    return JSValueMakeBoolean(context, granted);
}

JSValueRef QZBindingKeyInput::_func_isOpen(JSContextRef context, size_t, const JSValueRef[])
{
    return JSValueMakeBoolean(context, inputController_ && inputController_->isFirstResponder());
}

JSValueRef QZBindingKeyInput::_get_value(JSContextRef context)
{
    return stringToScriptValue(context, value_);
}

void QZBindingKeyInput::_set_value(JSContextRef context, JSValueRef value)
{
    // A value whose string conversion throws changes nothing.
    if (std::optional<std::string> text = scriptValueToString(context, value))
        value_ = std::move(*text);
}

namespace {
// The script-visible functions, the value property and the on-callbacks, each callback name paired
// with the event type that fire() uses.
constexpr QZBindingMember kQZBindingKeyInputMembers[] = {
    QZFunction<&QZBindingKeyInput::_func_focus>("focus"),
    QZFunction<&QZBindingKeyInput::_func_blur>("blur"),
    QZFunction<&QZBindingKeyInput::_func_isOpen>("isOpen"),
    QZProperty<&QZBindingKeyInput::_get_value, &QZBindingKeyInput::_set_value>("value"),
    QZEventCallback<"focus">("onfocus"),
    QZEventCallback<"blur">("onblur"),
    QZEventCallback<"delete">("ondelete"),
    QZEventCallback<"change">("onchange"),
};
} // namespace

const QZBindingClassInfo QZBindingKeyInput::classInfo = {"KeyInput", &QZBindingEventedBase::classInfo, kQZBindingKeyInputMembers,
                                                         &QZMakeBinding<QZBindingKeyInput>};
