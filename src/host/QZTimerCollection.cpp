#include "host/QZTimerCollection.h"

#include "host/QZNumber.h"
#include "host/QZTimer.h"
#include "platform/Log.h"

#include <limits>
#include <vector>

namespace {
// Delays shorter than this fire at the next frame.
constexpr double kShortestInterval = 0.018;
} // namespace

QZTimerCollection::QZTimerCollection(QZJavaScriptView* view) : scriptView_(view) {}

QZTimerCollection::~QZTimerCollection() = default;

double QZTimerCollection::intervalForDelay(double milliseconds)
{
    double interval = QZCheckedFloat(milliseconds / 1000);
    // NaN fails the comparison and stays NaN; -infinity becomes 0.
    if (interval < kShortestInterval)
        interval = 0;
    return interval;
}

int32_t QZTimerCollection::scheduleCallback(JSObjectRef callback, double interval, bool repeat)
{
    if (lastId_ == std::numeric_limits<int32_t>::max()) {
        platform::Log::line("Error: No timer ids are left; the timer was not made.");
        return 0;
    }
    ++lastId_;
    timers_[lastId_] = std::make_shared<QZTimer>(scriptView_, callback, interval, repeat);
    return lastId_;
}

void QZTimerCollection::cancelId(int32_t id)
{
    // A timer that update() holds at this moment lets go of its callback
    // when update() lets go of the timer.
    timers_.erase(id);
}

void QZTimerCollection::update()
{
    if (timers_.empty())
        return;
    std::vector<int32_t> ids;
    ids.reserve(timers_.size());
    for (const auto& entry : timers_)
        ids.push_back(entry.first);

    for (int32_t id : ids) {
        auto found = timers_.find(id);
        if (found == timers_.end())
            continue;
        std::shared_ptr<QZTimer> timer = found->second;
        timer->check();
        if (timer->active())
            continue;
        // The callback may have cancelled its own timer; ids are never
        // reused, so whatever stands under the id now is this timer or none.
        found = timers_.find(id);
        if (found != timers_.end() && found->second == timer)
            timers_.erase(found);
    }
}
