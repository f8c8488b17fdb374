#pragma once

#include <cstddef>

namespace platform {

// How the process heap hands memory back to the system. The defaults of the C
// library return freed memory at the top of the heap as soon as more than
// 128 KB is free there, and put every block above a moving size limit in its
// own mapping. The software GL driver allocates and frees a block of that
// order at every draw call, and a canvas round trip of image data allocates
// and frees a few megabytes: with the defaults each of them comes back as
// fresh pages the kernel must fault in one by one, which took more than half
// of a frame of small draws.
//
// The driver also keeps each frame's binned work in blocks that it frees
// when the frame is rasterised: about 40 MB for a frame of a few thousand
// path fills, and more than one frame of it can be in flight when the 2D
// context hands work over during a frame. With 64 MB kept, freeing them
// together crossed the limit and every later frame faulted its blocks in
// again (a frame of paths went from 25 to 110 ms).
class HeapPolicy {
public:
    // Freed memory above this stays in the heap for the next allocation.
    static constexpr size_t kKeptFreeBytes = size_t{128} << 20;
    // Blocks above this get a mapping of their own (and give it back at once).
    static constexpr size_t kOwnMappingBytes = size_t{32} << 20;

    // Applies the two limits above; returns false (and logs) if the C library
    // refused either. Call once, early in main, before threads start.
    static bool keepFreedMemoryForReuse();
};

} // namespace platform
