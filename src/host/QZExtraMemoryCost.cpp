#include "host/QZExtraMemoryCost.h"

// Exported by the engine's library with its C interface, though its public
// headers leave it out.
extern "C" JS_EXPORT void JSReportExtraMemoryCost(JSContextRef context, size_t size);

void QZReportExtraMemoryCost(JSContextRef context, size_t bytes)
{
    if (context && bytes)
        JSReportExtraMemoryCost(context, bytes);
}
