#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

// The collector starts a cycle when script objects have taken enough memory
// since the last one, and counts only what the engine allocated itself. A
// script object that keeps megabytes of native memory alive (image data's
// pixels, an array over heap bytes) looks a few bytes large to it: a script
// making such objects in a loop then grows the process by gigabytes before
// any of them is collected. Reporting the native bytes when the object is
// made lets the collector run as often as that memory calls for.
void QZReportExtraMemoryCost(JSContextRef context, size_t bytes);
