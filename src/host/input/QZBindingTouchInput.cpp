/*
 * Delivers the platform's touch events to scripts through preallocated, protected script objects.
 * createWithJSObject builds two reusable arrays and registers the binding as the view's touch
 * delegate. Each triggerEvent grows a pool of touch objects to the event's size, rewrites them in
 * place, refills both arrays and sets their lengths. Then it fires the base event with the
 * remaining and changed arrays. Detaching, collection or destruction releases the protected
 * values; collection also drops the view's delegate link.
 */
#include "host/input/QZBindingTouchInput.h"

#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "host/QZScriptDeliveryScope.h"

#include <algorithm>

namespace {

bool setContains(const platform::TouchSet& set, const std::shared_ptr<platform::Touch>& touch)
{
    return std::find(set.begin(), set.end(), touch) != set.end();
}

} // namespace

QZBindingTouchInput::QZBindingTouchInput() = default;

QZBindingTouchInput::~QZBindingTouchInput()
{
    releaseScriptValues();
}

void QZBindingTouchInput::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    // The base sets up first so that scriptContext() can answer below.
    QZBindingEventedBase::createWithJSObject(object, view);
    JSContextRef context = scriptContext();
    // Without a context no arrays exist, so triggerEvent later returns at its first check.
    if (!context)
        return;
    jsRemainingTouches_ = JSObjectMakeArray(context, 0, nullptr, nullptr);
    // Protection keeps the collector from freeing arrays that only native code holds between
    // events; releaseScriptValues undoes it.
    JSValueProtect(context, jsRemainingTouches_);
    jsChangedTouches_ = JSObjectMakeArray(context, 0, nullptr, nullptr);
    JSValueProtect(context, jsChangedTouches_);
    // Whatever delegate the view had before is replaced by this binding.
    view->setTouchDelegate(std::static_pointer_cast<QZBindingTouchInput>(shared_from_this()));
}

void QZBindingTouchInput::prepareGarbageCollection()
{
    QZBindingEventedBase::prepareGarbageCollection();
    // A collected script object can take no more events, so the view should stop calling this
    // binding.
    leaveScriptView();
}

void QZBindingTouchInput::leaveScriptView()
{
    // Also runs inside a finalizer: when the view's reference is the last
    // one, letting go of it must not free this object before the function
    // ends.
    std::shared_ptr<QZBindingBase> self = shared_from_this();
    // The view is cleared only if it still points here; another binding that took the role since
    // keeps it.
    if (scriptView && scriptView->touchDelegate().get() == static_cast<QZTouchDelegate*>(this))
        scriptView->setTouchDelegate(nullptr);
}

void QZBindingTouchInput::detachFromScriptObject()
{
    // The protected values are let go before the base detaches.
    releaseScriptValues();
    QZBindingEventedBase::detachFromScriptObject();
}

void QZBindingTouchInput::releaseScriptValues()
{
    JSContextRef context = scriptContext();
    unprotectScriptValue(context, jsRemainingTouches_);
    unprotectScriptValue(context, jsChangedTouches_);
    // Resetting the pointers and the count leaves a later call, such as the destructor's after a
    // detach, with no pool entries to walk.
    jsRemainingTouches_ = nullptr;
    jsChangedTouches_ = nullptr;
    for (uint32_t i = 0; i < touchesInPool_; ++i) {
        unprotectScriptValue(context, jsTouchesPool_[i]);
        jsTouchesPool_[i] = nullptr;
    }
    touchesInPool_ = 0;
}

uint32_t QZBindingTouchInput::identifierOf(const platform::Touch& touch)
{
    // A touch is one object from touch-down to lift-off, so its address is
    // its identity; both halves are folded in so that touches far apart in
    // memory still differ.
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&touch));
    // For example, the address 0x0000000100000010 folds to 0x10 ^ 0x1 = 0x11.
    return static_cast<uint32_t>(address ^ (address >> 32));
}

void QZBindingTouchInput::growPool(JSContextRef context, uint32_t size)
{
    // The pool only grows and never shrinks: events of 2, then 3, then 1 touches make 2 objects,
    // then one more, then none.
    while (touchesInPool_ < size) {
        JSObjectRef touch = JSObjectMake(context, nullptr, nullptr);
        JSValueProtect(context, touch);
        jsTouchesPool_[touchesInPool_++] = touch;
    }
}

void QZBindingTouchInput::writeTouch(JSContextRef context, JSObjectRef object, const platform::Touch& touch)
{
    JSValueRef identifier = JSValueMakeNumber(context, identifierOf(touch));
    JSValueRef x = JSValueMakeNumber(context, touch.x());
    JSValueRef y = JSValueMakeNumber(context, touch.y());
    JSObjectSetProperty(context, object, jsIdentifierName_, identifier, kJSPropertyAttributeNone, nullptr);
    JSObjectSetProperty(context, object, jsPageXName_, x, kJSPropertyAttributeNone, nullptr);
    JSObjectSetProperty(context, object, jsPageYName_, y, kJSPropertyAttributeNone, nullptr);
    // Page and client coordinates are the same numbers.
    JSObjectSetProperty(context, object, jsClientXName_, x, kJSPropertyAttributeNone, nullptr);
    JSObjectSetProperty(context, object, jsClientYName_, y, kJSPropertyAttributeNone, nullptr);
}

void QZBindingTouchInput::triggerEvent(const std::string& type, const platform::TouchSet& all,
                                       const platform::TouchSet& changed, const platform::TouchSet& remaining)
{
    if (!jsRemainingTouches_ || !jsChangedTouches_)
        return;
    QZScriptDeliveryScope delivery(*this, [this] { leaveScriptView(); });
    JSContextRef context = delivery.context();
    if (!context)
        return;

    // At most kMaxTouches are delivered: a set of 20 touches fills 16 pool entries, and the rest
    // are left out of both arrays.
    const auto count = static_cast<uint32_t>(std::min<size_t>(all.size(), kMaxTouches));
    growPool(context, count);
    uint32_t remainingCount = 0;
    uint32_t changedCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const std::shared_ptr<platform::Touch>& touch = all[i];
        if (!touch)
            continue;
        // Pool slot i serves the i-th touch of `all`, so the same script object is rewritten on
        // every event.
        JSObjectRef entry = jsTouchesPool_[i];
        writeTouch(context, entry, *touch);
        // A touch in both sets appears in both arrays as the very same object.
        if (setContains(remaining, touch))
            JSObjectSetPropertyAtIndex(context, jsRemainingTouches_, remainingCount++, entry, nullptr);
        if (setContains(changed, touch))
            JSObjectSetPropertyAtIndex(context, jsChangedTouches_, changedCount++, entry, nullptr);
    }
    // The lengths follow what was written, which cuts what an earlier call
    // left in the reused arrays; a touch outside `all` is never listed.
    JSObjectSetProperty(context, jsRemainingTouches_, jsLengthName_, JSValueMakeNumber(context, remainingCount),
                        kJSPropertyAttributeNone, nullptr);
    JSObjectSetProperty(context, jsChangedTouches_, jsLengthName_, JSValueMakeNumber(context, changedCount),
                        kJSPropertyAttributeNone, nullptr);

    // Listeners get the remaining touches first and the changed ones second.
    JSValueRef arguments[] = {jsRemainingTouches_, jsChangedTouches_};
    QZBindingEventedBase::triggerEvent(type, 2, arguments);
}

namespace {
// Each entry ties an on* property to the event type that triggerEvent fires.
constexpr QZBindingMember kQZBindingTouchInputMembers[] = {
    QZEventCallback<"touchstart">("ontouchstart"),
    QZEventCallback<"touchmove">("ontouchmove"),
    QZEventCallback<"touchend">("ontouchend"),
};
} // namespace

// Registered as "TouchInput" under the evented base, made through QZMakeBinding.
const QZBindingClassInfo QZBindingTouchInput::classInfo = {"TouchInput", &QZBindingEventedBase::classInfo, kQZBindingTouchInputMembers,
                                                           &QZMakeBinding<QZBindingTouchInput>};
