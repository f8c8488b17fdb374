#include "platform/runloop/DisplayLink.h"

#include "platform/runloop/DisplayRefresh.h"

namespace platform {

std::shared_ptr<DisplayLink> DisplayLink::create(std::function<void()> callback)
{
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(callback)));
}

DisplayLink::DisplayLink(std::function<void()> callback)
    : callback_(std::move(callback))
{
}

DisplayLink::~DisplayLink()
{
    // The refresh keeps plain pointers: a link must leave before it is freed.
    if (inRunLoop_)
        DisplayRefresh::shared().remove(this);
}

void DisplayLink::addToRunLoop()
{
    if (!valid_ || inRunLoop_)
        return;
    DisplayRefresh::shared().add(this);
}

void DisplayLink::removeFromRunLoop()
{
    if (inRunLoop_)
        DisplayRefresh::shared().remove(this);
}

void DisplayLink::invalidate()
{
    removeFromRunLoop();
    valid_ = false;
    // Dropping the callback releases what it captures (a link's target often
    // holds the link). While it runs, the refresh drops it afterwards.
    if (!firing_)
        callback_ = nullptr;
}

bool DisplayLink::isInRunLoop() const
{
    return inRunLoop_;
}

bool DisplayLink::isValid() const
{
    return valid_;
}

} // namespace platform
