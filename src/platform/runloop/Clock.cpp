#include "platform/runloop/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace platform {

namespace {

// A whole number of seconds, far enough from zero that no reader takes the
// start for "never", and small enough that a sixtieth of a second added to
// it keeps all but the last few of a double's digits.
constexpr double kVirtualStart = 65536;
constexpr double kMillisecondsPerSecond = 1000;
constexpr double kMicrosecondsPerMillisecond = 1000;

std::atomic<bool> virtualMode{false};
std::atomic<double> virtualNow{kVirtualStart};
// The real wall time in whole milliseconds when virtual time was last
// turned on, and the virtual seconds since, summed with the rounding of each
// advance kept aside (compensated summation): a long run of sixtieths drifts
// by no fraction of a millisecond.
std::atomic<double> wallAnchorMilliseconds{0.0};
std::atomic<double> virtualElapsed{0.0};
std::atomic<double> virtualElapsedRounding{0.0};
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
    if (!virtualMode.load())
        return realWall();
    return wallAnchorMilliseconds.load() / kMillisecondsPerSecond + virtualElapsed.load() +
           virtualElapsedRounding.load();
}

double Clock::wallTimeMilliseconds()
{
    if (!virtualMode.load())
        return std::floor(realWall() * kMillisecondsPerSecond);
    // A sum of sixtieths lands a hair either side of a whole millisecond
    // (three of them, 50 ms): the nearest microsecond settles it.
    const double elapsed = virtualElapsed.load() + virtualElapsedRounding.load();
    const double microseconds = std::nearbyint(elapsed * kMillisecondsPerSecond * kMicrosecondsPerMillisecond);
    return wallAnchorMilliseconds.load() + std::floor(microseconds / kMicrosecondsPerMillisecond);
}

void Clock::useVirtualTime(bool on)
{
    if (on == virtualMode.load())
        return;
    if (on) {
        wallAnchorMilliseconds = std::floor(realWall() * kMillisecondsPerSecond);
        virtualElapsed = 0.0;
        virtualElapsedRounding = 0.0;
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
    const double elapsed = virtualElapsed.load();
    const double sum = elapsed + seconds;
    // What the sum lost of the smaller of its two terms.
    const double lost = std::fabs(elapsed) >= std::fabs(seconds) ? (elapsed - sum) + seconds : (seconds - sum) + elapsed;
    virtualElapsed = sum;
    if (std::isfinite(lost))
        virtualElapsedRounding = virtualElapsedRounding.load() + lost;
    if (AdvanceObserver observer = advanceObserver.load())
        observer();
}

void Clock::setAdvanceObserver(AdvanceObserver observer)
{
    advanceObserver = observer;
}

} // namespace platform
