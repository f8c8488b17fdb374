#pragma once

#include "shell/bridge/BXObject.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <optional>
#include <string>

namespace platform {
struct Notification;
}
class BXContextHandle;
class BXJavaScriptObject;

// Forwards named platform notifications to a script event bus: each one
// observed becomes `bus.emit(name, userInfo)`. Scripts make it with
// `new K4NotificationForwarder(bus)` and call registerEvent(name) and
// unregisterEvent(name). It keeps the bus and its emit function protected
// while its script object lives, and knows the context without holding it:
// once the script view has let go of its context, notifications are
// dropped and nothing is touched.
class K4NotificationForwarder : public BXObject {
public:
    K4NotificationForwarder() = default;
    ~K4NotificationForwarder() override;

    // None (after a log line) when the bus has no callable `emit`.
    std::shared_ptr<K4NotificationForwarder> initWithMinibus(const std::shared_ptr<BXJavaScriptObject>& minibus);
    // A name registered twice is forwarded twice; null and empty names are
    // refused.
    void registerEvent(const std::optional<std::string>& name);
    // Stops every observation of the name.
    void unregisterEvent(const std::optional<std::string>& name);
    void handleNotification(const platform::Notification& notification);
    // Its script object went: it stops forwarding and lets go of the bus.
    void scriptObjectFinalized() override;

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    JSContextRef liveContext() const;
    // Unprotects and forgets the bus and its emit function.
    void releaseBus();

    JSValueRef m_object = nullptr;         // protected
    JSContextRef m_context = nullptr;      // not held: see m_contextHandle
    JSObjectRef m_emitFunction = nullptr;  // protected, so a replaced emit stays callable
    std::shared_ptr<BXContextHandle> m_contextHandle;
};
