#include "platform/system/HeapPolicy.h"

#include "platform/Log.h"

#include <malloc.h>

namespace platform {

bool HeapPolicy::keepFreedMemoryForReuse()
{
    // Setting either limit also stops the library from moving them on its own,
    // which is what keeps a few-megabyte image buffer out of fresh mappings.
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes)) == 1;
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes)) == 1;
    if (!trimSet || !mmapSet)
        Log::line("Heap policy: the C library refused a limit; freed memory goes back at once");
    return trimSet && mmapSet;
}

} // namespace platform
