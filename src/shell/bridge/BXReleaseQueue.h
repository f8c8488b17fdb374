#pragma once

#include <cstddef>
#include <memory>

// Objects let go of where their teardown must not run: inside a script
// object's finalizer (no engine call is allowed there) or halfway through
// a script callback. The main run loop releases them soon after, outside
// both. Main thread only.
class BXReleaseQueue {
public:
    // Safe inside finalizers: it calls no engine function.
    static void defer(std::shared_ptr<void> held);
    // Releases everything queued, including what those releases queue.
    static void drain();
    static size_t pendingCount();
};
