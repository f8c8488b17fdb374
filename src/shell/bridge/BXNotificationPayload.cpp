/*
 * Posts a named notification on the default centre, wrapping the native object as payload; a null
 * object posts none.
 */
#include "shell/bridge/BXNotificationPayload.h"

#include "shell/bridge/BXObject.h"

void BXNotificationPayload::post(const std::string& name, const void* sender, std::shared_ptr<BXObject> userInfo)
{
    auto payload = userInfo ? std::make_shared<BXNotificationPayload>(std::move(userInfo)) : nullptr;
    platform::NotificationCenter::defaultCenter().post(name, sender, nullptr, std::move(payload));
}
