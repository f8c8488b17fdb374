#include "platform/runloop/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
std::atomic<bool> virtualMode{false};
std::atomic<double> virtualNow{0.0};
std::atomic<double> virtualWallOffset{0.0};
std::atomic<Clock::AdvanceObserver> advanceObserver{nullptr};

double realNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double realWall()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
} // namespace

double Clock::now()
{
    return virtualMode.load() ? virtualNow.load() : realNow();
}

double Clock::wallTime()
{
    return virtualMode.load() ? virtualNow.load() + virtualWallOffset.load() : realWall();
}

void Clock::useVirtualTime(bool on)
{
    if (on == virtualMode.load())
        return;
    if (on) {
        virtualNow = realNow();
        virtualWallOffset = realWall() - realNow();
    }
    virtualMode = on;
}

bool Clock::isVirtual()
{
    return virtualMode.load();
}

void Clock::advance(double seconds)
{
    if (!virtualMode.load() || !(seconds > 0))
        return;
    virtualNow = virtualNow.load() + seconds;
    if (AdvanceObserver observer = advanceObserver.load())
        observer();
}

void Clock::setAdvanceObserver(AdvanceObserver observer)
{
    advanceObserver = observer;
}

} // namespace platform
