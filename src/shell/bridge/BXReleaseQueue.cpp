/*
 * Keeps shared pointers alive until a drain posted to the main run loop releases them, so their
 * destructors run outside finalizers and callbacks. A single process-wide queue holds the pointers
 * and a flag. The flag makes sure at most one drain is pending at a time.
 */
#include "shell/bridge/BXReleaseQueue.h"

#include "platform/runloop/RunLoop.h"

#include <vector>

namespace {

struct Queue {
    std::vector<std::shared_ptr<void>> held;
    bool drainScheduled = false;
};

Queue& queue()
{
    // The queue is allocated and never deleted, so it is never destroyed during static teardown.
    static Queue* instance = new Queue();
    return *instance;
}

} // namespace

void BXReleaseQueue::defer(std::shared_ptr<void> held)
{
    // Deferring an empty pointer is ignored and schedules nothing.
    if (!held)
        return;
    Queue& q = queue();
    q.held.push_back(std::move(held));
    // The first defer after a drain schedules the next drain. Later defers only append to the
    // queue.
    if (!q.drainScheduled) {
        q.drainScheduled = true;
        platform::RunLoop::main().invoke([] { drain(); });
    }
}

void BXReleaseQueue::drain()
{
    Queue& q = queue();
    // The flag is cleared first, so a defer made during the releases below schedules another
    // drain. That later drain may find the queue already empty.
    q.drainScheduled = false;
    // Releasing can queue more (an object that held another's wrapper).
    while (!q.held.empty()) {
        std::vector<std::shared_ptr<void>> batch;
        // Releases run on a private batch, so pointers they defer land in the emptied queue and
        // are picked up by the next pass of the loop.
        batch.swap(q.held);
        batch.clear();
    }
}

size_t BXReleaseQueue::pendingCount()
{
    return queue().held.size();
}
