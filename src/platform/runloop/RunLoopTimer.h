#pragma once

#include <functional>
#include <memory>

namespace platform {

// A one-shot or repeating timer on the main run loop, in real time. The
// callback may invalidate its own timer. A timer that is released while
// scheduled is invalidated. A one-shot timer is invalid once it has fired.
// Main thread only.
class RunLoopTimer : public std::enable_shared_from_this<RunLoopTimer> {
public:
    static std::shared_ptr<RunLoopTimer> schedule(double seconds, bool repeats, std::function<void()> callback);
    ~RunLoopTimer();

    void invalidate();
    bool isValid() const;

private:
    RunLoopTimer() = default;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
