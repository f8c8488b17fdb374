#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>

// Test memory whose last byte is followed by an inaccessible page: reading
// or writing one byte past the end crashes the test process at once, so a
// GL call or a binding that touches more than it was given fails the test
// instead of corrupting memory quietly. The memory starts zero-filled.
//
// A typed array made over it shares the memory (no copy). The mapping stays
// until both the buffer and every such array are gone, so a collected or
// still-living array never points at freed memory.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size);
    ~GuardedBuffer();

    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    // A typed array of the type over the whole memory; the size must be a
    // multiple of the element size. Null when the engine refuses.
    JSObjectRef makeTypedArray(JSContextRef context, JSTypedArrayType type) const;

    static size_t pageSize();

private:
    struct Mapping;
    static void releaseMapping(void* bytes, void* mapping);

    Mapping* mapping_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
