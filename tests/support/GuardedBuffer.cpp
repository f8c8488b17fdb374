/*
 * Maps anonymous pages for the buffer plus one page after them made inaccessible, and places the
 * data so its last byte sits right before that page. A heap-allocated Mapping counts its holders:
 * the buffer starts as one, and each typed array made over the memory adds one. The destructor and
 * the engine's deallocator both go through releaseMapping, which unmaps the pages and deletes the
 * Mapping only when the count reaches zero.
 */
#include "support/GuardedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

struct GuardedBuffer::Mapping {
    void* base = nullptr;
    size_t length = 0;
    // Starts at one for the GuardedBuffer that made it.
    std::atomic<int> holders{1};
};

size_t GuardedBuffer::pageSize()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

GuardedBuffer::GuardedBuffer(size_t size) : size_(size)
{
    const size_t page = pageSize();
    // Rounds up to whole pages, then adds one for the guard: with 4096-byte pages, size 36 gives
    // one data page and 8192 bytes, and size 4099 gives two and 12288.
    const size_t dataPages = (size + page - 1) / page;
    const size_t length = (dataPages + 1) * page;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        std::abort();
    uint8_t* guard = static_cast<uint8_t*>(base) + dataPages * page;
    if (mprotect(guard, page, PROT_NONE) != 0)
        std::abort();
    mapping_ = new Mapping();
    mapping_->base = base;
    mapping_->length = length;
    // The memory ends where the guard page begins.
    data_ = guard - size;
}

GuardedBuffer::~GuardedBuffer()
{
    releaseMapping(data_, mapping_);
}

void GuardedBuffer::releaseMapping(void*, void* context)
{
    auto* mapping = static_cast<Mapping*>(context);
    // fetch_sub answers the count before it fell, so only the caller that took it from one to zero
    // unmaps.
    if (mapping->holders.fetch_sub(1) != 1)
        return;
    munmap(mapping->base, mapping->length);
    delete mapping;
}

JSObjectRef GuardedBuffer::makeTypedArray(JSContextRef context, JSTypedArrayType type) const
{
    // The hold is taken before the engine can call releaseMapping, so an array freed at any time
    // gives back only its own count.
    mapping_->holders.fetch_add(1);
    JSValueRef exception = nullptr;
    JSObjectRef array =
        JSObjectMakeTypedArrayWithBytesNoCopy(context, type, data_, size_, &GuardedBuffer::releaseMapping, mapping_,
                                              &exception);
    if (!array) {
        // The engine did not take the memory: give its hold back.
        releaseMapping(data_, mapping_);
        return nullptr;
    }
    return array;
}
