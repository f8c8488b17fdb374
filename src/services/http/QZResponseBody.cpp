#include "services/http/QZResponseBody.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr size_t kQZResponseBodyFirstCapacity = 10240;

void* mapBytes(size_t capacity)
{
    void* mapped = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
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
        munmap(data_, capacity_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}
