#pragma once

#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The clocks a run may go by: the real one, with a refresh every 1/60 s, and
// the fixed-step virtual clock, which advances 1/60 s before each refresh
// and refreshes as fast as it can (--fixed-step).
enum class RunClock { Real, FixedStep };

std::string runClockName(const ::testing::TestParamInfo<RunClock>& info);

// For tests of elements that the script has dropped while the platform
// still reports to them. The collector judges such an element dead at one
// allocation and finalizes it at a later one, which may fall inside the
// report itself; nothing may then touch the binding or its script object.
//
// The view runs as in a real run, driven by the main run loop on the
// clock of the test's parameter; scripts have gc() (a full collection,
// finalizers run at once).
class DroppedElementsFixture : public ScriptViewFixture, public ::testing::WithParamInterface<RunClock> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Judges every young object that nothing reaches dead and leaves its
    // finalizer to come at some later allocation: a report that arrives
    // after this finds its element dead but not yet finalized.
    void collectLazily();
    // A full collection with every finalizer run.
    void collectFully();

    // Runs the main run loop, refreshing on the test's clock, until done()
    // holds; false after `seconds` of real time.
    bool runUntil(const std::function<bool()>& done, double seconds = 30);
    // Runs it for a number of refreshes.
    void runRefreshes(int count);
    // Whether the script expression (an array of WeakRef) names only
    // objects the collector has let go of, after full collections with a
    // refresh between them.
    bool allCollected(const std::string& weakRefs);
};
