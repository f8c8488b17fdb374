#pragma once

#include "platform/ui/Touch.h"

#include <string>

// Receives the script view's touches (the touch-input binding).
class QZTouchDelegate {
public:
    virtual ~QZTouchDelegate() = default;
    virtual void triggerEvent(const std::string& type, const platform::TouchSet& all,
                              const platform::TouchSet& changed, const platform::TouchSet& remaining) = 0;
};
