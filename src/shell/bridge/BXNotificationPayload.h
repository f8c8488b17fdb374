#pragma once

#include "platform/runloop/NotificationCenter.h"

#include <memory>
#include <string>

class BXObject;

// Native user information of a platform notification (a dictionary that
// holds a score object, say): the notification forwarder hands it to
// scripts through the bridge's conversion.
class BXNotificationPayload : public platform::NotificationPayload {
public:
    explicit BXNotificationPayload(std::shared_ptr<BXObject> userInfo) : userInfo(std::move(userInfo)) {}

    // Posts on the default centre with the object as user information.
    static void post(const std::string& name, const void* sender, std::shared_ptr<BXObject> userInfo);

    std::shared_ptr<BXObject> userInfo;
};
