#pragma once

#include <JavaScriptCore/JavaScript.h>

// The wall clock a script reads, moved by the virtual clock. On the real
// clock a script's Date is the engine's and reads the system's time; on the
// virtual clock (fixed-step runs, tests) the script's Date and Intl's date
// formats read the engine's clock instead (platform::Clock), which starts at
// the real time and moves only with the virtual one, so a run that repeats
// its input repeats what every clock a script can read says.
class QZVirtualWallClock {
public:
    // On the virtual clock, gives the context the engine's wall clock before
    // any script runs; on the real clock, leaves the context as it is. The
    // clock is chosen when the run starts, before its first script view.
    static void installIfVirtual(JSGlobalContextRef context);
};
