/*
 * Turns the script view's resume, pause and resize calls into "pageshow", "pagehide" and "resize"
 * events for listeners. Creation makes the binding the view's window-events delegate, and
 * collection removes it again. Each event goes through fire, which skips types without listeners
 * and delivers only within a delivery scope that has a context.
 */
#include "host/input/QZBindingWindowEvents.h"

#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "host/QZScriptDeliveryScope.h"

QZBindingWindowEvents::QZBindingWindowEvents() = default;

QZBindingWindowEvents::~QZBindingWindowEvents() = default;

void QZBindingWindowEvents::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingEventedBase::createWithJSObject(object, view);
    if (!scriptContext())
        return;
    // This replaces any earlier window-events delegate of the view.
    view->setWindowEventsDelegate(std::static_pointer_cast<QZBindingWindowEvents>(shared_from_this()));
}

void QZBindingWindowEvents::prepareGarbageCollection()
{
    QZBindingEventedBase::prepareGarbageCollection();
    leaveScriptView();
}

void QZBindingWindowEvents::leaveScriptView()
{
    // Also runs inside a finalizer: when the view's reference is the last
    // one, letting go of it must not free this object before the function
    // ends.
    std::shared_ptr<QZBindingBase> self = shared_from_this();
    // The link is cleared only while it still names this binding, so a newer delegate stays in
    // place.
    if (scriptView && scriptView->windowEventsDelegate().get() == static_cast<QZWindowEventsDelegate*>(this))
        scriptView->setWindowEventsDelegate(nullptr);
}

void QZBindingWindowEvents::resume()
{
    fire("pageshow");
}

void QZBindingWindowEvents::pause()
{
    fire("pagehide");
}

void QZBindingWindowEvents::resize()
{
    fire("resize");
}

void QZBindingWindowEvents::fire(const char* type)
{
    // With no listener, no delivery scope is opened at all, so the script object's state is not
    // looked at.
    if (!hasListenersFor(type))
        return;
    QZScriptDeliveryScope delivery(*this, [this] { leaveScriptView(); });
    if (!delivery.context())
        return;
    // The event goes out with no extra arguments beyond the event object.
    triggerEvent(type);
}

namespace {
constexpr QZBindingMember kQZBindingWindowEventsMembers[] = {
    QZEventCallback<"pagehide">("onpagehide"),
    QZEventCallback<"pageshow">("onpageshow"),
    QZEventCallback<"resize">("onresize"),
};
} // namespace

const QZBindingClassInfo QZBindingWindowEvents::classInfo = {"WindowEvents", &QZBindingEventedBase::classInfo,
                                                             kQZBindingWindowEventsMembers, &QZMakeBinding<QZBindingWindowEvents>};
