#include "services/http/QZResponseBody.h"

#include "platform/runloop/OperationQueue.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace {

constexpr size_t kQZResponseBodyFirstCapacity = 10240;

void* mapBytes(size_t capacity)
{
    void* mapped = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

// The kernel takes a tenth of a second and more to unmap a body of a
// gigabyte (a stream that reached its limit, or one a script aborts), and
// meanwhile every other change to the process's mappings waits, the main
// thread's allocations included. Such mappings go on a thread of their own,
// a slice at a time, so that the main thread waits for one slice at most.
constexpr size_t kQZResponseBodyUnmapSlice = size_t{16} << 20;

void unmapInSlices(uint8_t* data, size_t capacity)
{
    for (size_t offset = 0; offset < capacity; offset += kQZResponseBodyUnmapSlice) {
        munmap(data + offset, std::min(kQZResponseBodyUnmapSlice, capacity - offset));
        std::this_thread::yield();
    }
}

void unmapBytes(uint8_t* data, size_t capacity)
{
    if (capacity > kQZResponseBodyUnmapSlice) {
        // Never destroyed: a body may go while static objects are torn down.
        static auto* queue = new std::shared_ptr<platform::OperationQueue>(platform::OperationQueue::createSerial("response bodies"));
        try {
            (*queue)->addOperation([data, capacity] { unmapInSlices(data, capacity); });
            return;
        } catch (...) {
            // Without memory for the operation the main thread does it.
        }
    }
    munmap(data, capacity);
}

} // namespace

QZResponseBody::~QZResponseBody()
{
    release();
}

QZResponseBody::QZResponseBody(QZResponseBody&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
{
}

QZResponseBody& QZResponseBody::operator=(QZResponseBody&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void QZResponseBody::append(const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return;
    if (length > std::numeric_limits<size_t>::max() - size_)
        throw std::bad_alloc();
    reserve(size_ + length);
    std::memcpy(data_ + size_, bytes, length);
    size_ += length;
}

void QZResponseBody::reserve(size_t needed)
{
    if (needed <= capacity_)
        return;
    size_t capacity = capacity_ ? capacity_ : kQZResponseBodyFirstCapacity;
    while (capacity < needed)
        capacity = capacity > std::numeric_limits<size_t>::max() / 2 ? needed : capacity * 2;
    if (capacity < kMappedFrom) {
        void* grown = std::realloc(data_, capacity);
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<uint8_t*>(grown);
    } else if (capacity_ >= kMappedFrom) {
        void* grown = mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<uint8_t*>(grown);
    } else {
        // The one copy: from the heap into the mapping, under a megabyte.
        void* mapped = mapBytes(capacity);
        if (!mapped)
            throw std::bad_alloc();
        if (size_)
            std::memcpy(mapped, data_, size_);
        std::free(data_);
        data_ = static_cast<uint8_t*>(mapped);
    }
    capacity_ = capacity;
}

void QZResponseBody::release()
{
    if (capacity_ >= kMappedFrom)
        unmapBytes(data_, capacity_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}
