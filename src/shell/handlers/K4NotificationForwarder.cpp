/*
 * Forwards platform notifications to a script bus by calling the bus's own emit function.
 * initWithMinibus protects the bus object and its emit function, and registerEvent adds observers
 * whose callbacks run handleNotification. handleNotification moves to the main thread, builds the
 * name and userInfo arguments, and calls emit with the bus as this. releaseBus unprotects and
 * clears both values; it runs on re-init, on script finalization and on destruction. The context
 * is reached only through liveContext, so once the context handle reports it dead, unprotects get
 * a null context and notifications are dropped.
 */
#include "shell/handlers/K4NotificationForwarder.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/Value.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXContextHandle.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/bridge/BXJavaScriptObject.h"
#include "shell/bridge/BXMember.h"
#include "shell/bridge/BXNotificationPayload.h"

namespace {

constexpr const char* kNotAnObject =
    "K4NotificationForwarder: PASSED OBJECT DOES NOT CONTAIN A VALID 'emit' PROPERTY (NOT AN OBJECT)";
constexpr const char* kNotAFunction =
    "K4NotificationForwarder: PASSED OBJECT DOES NOT CONTAIN A VALID 'emit' PROPERTY (NOT A FUNCTION)";

} // namespace

K4NotificationForwarder::~K4NotificationForwarder()
{
    // The observer lambdas capture a raw this, so observers must be removed before the object is
    // freed.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    releaseBus();
}

void K4NotificationForwarder::scriptObjectFinalized()
{
    // Only the platform and queued unprotects: this runs in a finalizer.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    releaseBus();
}

void K4NotificationForwarder::releaseBus()
{
    // If the context is already gone, this is null, and the values are handed over without a
    // context.
    JSContextRef context = liveContext();
    unprotectScriptValue(context, m_object);
    unprotectScriptValue(context, m_emitFunction);
    m_object = nullptr;
    m_emitFunction = nullptr;
    m_context = nullptr;
}

JSContextRef K4NotificationForwarder::liveContext() const
{
    // m_context is not kept alive by the forwarder, so it is returned only while the handle says
    // it is alive.
    return m_contextHandle && m_contextHandle->isAlive() ? m_context : nullptr;
}

std::shared_ptr<K4NotificationForwarder> K4NotificationForwarder::initWithMinibus(
    const std::shared_ptr<BXJavaScriptObject>& minibus)
{
    // A script may send the initialiser again: the bus it replaces goes.
    releaseBus();
    // A null minibus, or a bus without a context, is logged as not an object and yields none.
    JSContextRef context = minibus ? minibus->context() : nullptr;
    if (!context) {
        platform::Log::line(kNotAnObject);
        return nullptr;
    }
    m_context = context;
    m_contextHandle = minibus->contextHandle();
    m_object = minibus->object();
    // The bus is protected before emit is checked, so after a failed init it stays protected until
    // the next releaseBus.
    JSValueProtect(context, m_object);

    // For example, {emit: 5} fails here and logs the not-an-object message, while {emit: {}}
    // passes here but fails the function check below.
    JSValueRef emit = JSObjectGetProperty(context, const_cast<JSObjectRef>(m_object), QZJSString("emit"), nullptr);
    if (!emit || !JSValueIsObject(context, emit)) {
        platform::Log::line(kNotAnObject);
        return nullptr;
    }
    JSObjectRef function = JSValueToObject(context, emit, nullptr);
    if (!function || !JSObjectIsFunction(context, function)) {
        platform::Log::line(kNotAFunction);
        return nullptr;
    }
    // The function itself is protected, so reassigning bus.emit later does not change what gets
    // called.
    JSValueProtect(context, function);
    m_emitFunction = function;
    return std::static_pointer_cast<K4NotificationForwarder>(shared_from_this());
}

void K4NotificationForwarder::registerEvent(const std::optional<std::string>& name)
{
    if (!name || name->empty()) {
        platform::Log::line("K4NotificationForwarder: refusing to register an event without a name");
        return;
    }
    // Each call adds another observer, so nothing here removes duplicates.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, *name, [this](const platform::Notification& notification) { handleNotification(notification); });
}

void K4NotificationForwarder::unregisterEvent(const std::optional<std::string>& name)
{
    if (name)
        platform::NotificationCenter::defaultCenter().removeObserver(this, *name);
}

void K4NotificationForwarder::handleNotification(const platform::Notification& notification)
{
    // Script values are main-thread only: a post from elsewhere is handed
    // over, and dropped if the forwarder is gone by then.
    if (!platform::RunLoop::main().isCurrentThreadMain()) {
        // The notification is copied into the task, and the weak pointer keeps the task from
        // holding the forwarder alive.
        platform::RunLoop::main().invoke([weak = weak_from_this(), notification] {
            if (auto self = weak.lock())
                static_cast<K4NotificationForwarder*>(self.get())->handleNotification(notification);
        });
        return;
    }
    JSContextRef context = liveContext();
    if (!context || !m_emitFunction)
        return;
    // Keeps the forwarder alive until emit returns, even if a handler drops the last other
    // reference.
    const std::shared_ptr<BXObject> held = weak_from_this().lock();
    try {
        JSValueRef arguments[2];
        arguments[0] = stringToScriptValue(context, notification.name);
        // A bridged payload wins, then plain userInfo, then null.
        auto* payload = dynamic_cast<const BXNotificationPayload*>(notification.payload.get());
        if (payload)
            arguments[1] = BXJavaScriptBridge::scriptValueForObject(payload->userInfo, context);
        else if (notification.userInfo)
            arguments[1] = nativeObjectToScriptValue(context, *notification.userInfo);
        else
            arguments[1] = JSValueMakeNull(context);
        // Making the arguments may have finalized the forwarder's script
        // object, which lets go of the bus: the notification is dropped.
        if (!m_emitFunction)
            return;
        // What emit or its handlers throw is dropped.
        JSValueRef thrown = nullptr;
        // The bus object is passed as this, so emit sees its own bus.
        JSObjectCallAsFunction(context, m_emitFunction, const_cast<JSObjectRef>(m_object), 2, arguments, &thrown);
    } catch (const std::exception& error) {
        // Only C++ exceptions from building the arguments reach this point; they are logged with
        // the class prefix.
        platform::Log::line(std::string("K4NotificationForwarder: ") + error.what());
    }
}

const BXClass& K4NotificationForwarder::classRecord()
{
    // The colon-suffixed names are the selectors that scripts call, each mapped to the method
    // beside it.
    static const BXClass record("K4NotificationForwarder", &BXObject::classRecord(),
                                BXAlloc<K4NotificationForwarder>, {
        BXInstanceMethod<&K4NotificationForwarder::initWithMinibus>("initWithMinibus:"),
        BXInstanceMethod<&K4NotificationForwarder::registerEvent>("registerEvent:"),
        BXInstanceMethod<&K4NotificationForwarder::unregisterEvent>("unregisterEvent:"),
    });
    return record;
}
