#pragma once

// What every benchmark's script view wants before it is made: no log output
// in the measured loops, display refreshes only when a benchmark asks, and
// no resource folder to read from, and the heap kept as the executable keeps
// it.

#include "platform/Log.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/system/Bundle.h"
#include "platform/system/HeapPolicy.h"

#include <string_view>

inline void quietHeadlessSetUp()
{
    platform::HeapPolicy::keepFreedMemoryForReuse();
    platform::Log::setSink([](std::string_view) {});
    platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
    platform::Bundle::main().setResourcePath("/nonexistent");
}
