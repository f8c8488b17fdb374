#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bytes of a response, in one piece, growing as they arrive. A streaming
// response can reach hundreds of megabytes while the script runs frames; a
// buffer that doubles by copying would stop the main thread for a second to
// move half a gigabyte at one append. Past a megabyte this one lives in a
// mapping of its own that the kernel enlarges by moving page tables, so an
// append costs the new bytes only.
class QZResponseBody {
public:
    QZResponseBody() = default;
    ~QZResponseBody();
    QZResponseBody(const QZResponseBody&) = delete;
    QZResponseBody& operator=(const QZResponseBody&) = delete;
    QZResponseBody(QZResponseBody&& other) noexcept;
    QZResponseBody& operator=(QZResponseBody&& other) noexcept;

    // Throws std::bad_alloc when no memory holds the body with them; the body
    // is then unchanged.
    void append(const uint8_t* bytes, size_t length);
    void append(std::span<const uint8_t> bytes) { append(bytes.data(), bytes.size()); }

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

    // From this capacity on the bytes live in their own mapping.
    static constexpr size_t kMappedFrom = size_t{1} << 20;

private:
    void reserve(size_t needed);
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
