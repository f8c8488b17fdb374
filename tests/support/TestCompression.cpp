/*
 * Builds compressed test bodies with zlib's deflate. compress() runs one stream to Z_FINISH under
 * a gzip, zlib or raw wrapper chosen by window bits. The endless generators rely on Z_FULL_FLUSH:
 * it resets the compressor's history, so the next flushed segment decodes without the bytes before
 * it and can be repeated any number of times. Each generator deflates a start segment and a
 * repeatable segment, then hands out copies through a closure. The stacked helpers feed many
 * concatenated empty gzip members to an outer gzip stream, so a small body decodes to a much
 * larger one.
 */
#include "support/TestCompression.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

int windowBitsOf(TestCompression::Wrapper wrapper)
{
    switch (wrapper) {
    case TestCompression::Wrapper::Gzip:
        // Adding 16 to the window bits makes zlib write a gzip header and trailer. A negative
        // value gives raw deflate with neither, and plain MAX_WBITS gives the zlib wrapper.
        return MAX_WBITS + 16;
    case TestCompression::Wrapper::Zlib:
        return MAX_WBITS;
    case TestCompression::Wrapper::Raw:
        return -MAX_WBITS;
    }
    // Reached only for a value outside the three enumerators. It falls back to the zlib wrapper.
    return MAX_WBITS;
}

// Compresses input into out with the given flush, all of it.
void deflateAll(z_stream& stream, std::string_view input, int flush, std::string& out)
{
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int status = deflate(&stream, flush);
        if (status == Z_STREAM_ERROR)
            throw std::runtime_error("deflate failed");
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        // Stops once deflate leaves room in the buffer with all input consumed, since it then had
        // nothing more to write for this flush. A completely filled buffer means another round of
        // up to 64 KiB.
        if (stream.avail_out != 0 && stream.avail_in == 0)
            return;
    }
}

struct EndlessZeros {
    std::string start;
    std::string block;

    EndlessZeros()
    {
        z_stream stream{};
        // Level 9 with memLevel 9 gives the smallest output for the megabyte of zeros.
        if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
        const std::string zeros(TestCompression::kDecodedBytesPerBlock, '\0');
        // After a full flush nothing refers back: the second block's bytes
        // stand for the same zeros wherever they are repeated.
        deflateAll(stream, zeros, Z_FULL_FLUSH, start);
        // The same stream continues, so block carries no gzip header. After the first full flush
        // it is just a deflate segment that can follow start or another copy of itself.
        deflateAll(stream, zeros, Z_FULL_FLUSH, block);
        deflateEnd(&stream);
    }
};

const EndlessZeros& endlessZeros()
{
    // Built once, on first use, and shared by every caller after that.
    static const EndlessZeros zeros;
    return zeros;
}

std::function<std::string()> endlessChunks(std::string start, int blocksPerChunk)
{
    // Only the first call puts start in front. Each call then appends blocksPerChunk blocks, so 4
    // blocks decode to 4 MiB of zeros. With blocksPerChunk of 0 or less, every call after the
    // first returns an empty string.
    return [blocksPerChunk, start = std::move(start), first = true]() mutable {
        std::string chunk = first ? start : std::string();
        first = false;
        for (int i = 0; i < blocksPerChunk; ++i)
            chunk += TestCompression::endlessZerosBlock();
        return chunk;
    };
}

// Empty gzip members, one after another, this many to a piece fed to the
// outer stream at once.
std::string emptyMembers(size_t count)
{
    // The single empty member is compressed once and reused for every count.
    static const std::string member = TestCompression::compress("", TestCompression::Wrapper::Gzip);
    std::string members;
    members.reserve(member.size() * count);
    for (size_t i = 0; i < count; ++i)
        members += member;
    return members;
}

constexpr size_t kEmptyMembersPerPiece = 64 * 1024;

} // namespace

std::string TestCompression::compress(std::string_view bytes, Wrapper wrapper)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, windowBitsOf(wrapper), 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    deflateAll(stream, bytes, Z_FINISH, out);
    deflateEnd(&stream);
    return out;
}

const std::string& TestCompression::endlessZerosStart()
{
    return endlessZeros().start;
}

const std::string& TestCompression::endlessZerosBlock()
{
    return endlessZeros().block;
}

std::function<std::string()> TestCompression::endlessZerosChunks(int blocksPerChunk)
{
    // Nothing ever finishes this stream, so no gzip trailer is written.
    return endlessChunks(endlessZerosStart(), blocksPerChunk);
}

std::function<std::string()> TestCompression::endlessZerosChunksAfter(std::string_view first, int blocksPerChunk)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The full flush leaves nothing for the zero blocks to refer back to.
    std::string start;
    // start carries the gzip header and first, and ends on a full flush without Z_FINISH. The
    // shared zero blocks, taken from another stream also after a full flush, can follow it
    // directly.
    deflateAll(stream, first, Z_FULL_FLUSH, start);
    deflateEnd(&stream);
    return endlessChunks(std::move(start), blocksPerChunk);
}

std::string TestCompression::stackedEmptyMembers(std::string_view first, size_t count)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // The inner body, a complete gzip member of first, is plain input to the outer gzip stream.
    deflateAll(stream, compress(first, Wrapper::Gzip), Z_NO_FLUSH, out);
    const std::string piece = emptyMembers(kEmptyMembersPerPiece);
    for (size_t left = count; left > 0;) {
        const size_t members = std::min(left, kEmptyMembersPerPiece);
        // piece holds kEmptyMembersPerPiece identical members, so the prefix is always whole
        // members. For example, a count of 100000 feeds 65536 members, then 34464.
        deflateAll(stream, std::string_view(piece).substr(0, members * (piece.size() / kEmptyMembersPerPiece)), Z_NO_FLUSH, out);
        left -= members;
    }
    // Empty input with Z_FINISH flushes what is pending and writes the outer trailer.
    deflateAll(stream, std::string_view(), Z_FINISH, out);
    deflateEnd(&stream);
    return out;
}

std::function<std::string()> TestCompression::endlessStackedEmptyMembersChunks(std::string_view first, size_t membersPerChunk)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    const std::string members = emptyMembers(membersPerChunk);
    // After a full flush nothing refers back: the second chunk's bytes stand
    // for the same members wherever they are repeated.
    std::string start;
    std::string chunk;
    // The first chunk holds first's member plus membersPerChunk empty members. Every later chunk
    // holds only the empty members.
    deflateAll(stream, compress(first, Wrapper::Gzip) + members, Z_FULL_FLUSH, start);
    deflateAll(stream, members, Z_FULL_FLUSH, chunk);
    deflateEnd(&stream);
    // The first call returns start, and every later call returns the same chunk. Neither is ever
    // empty, so the stream has no end.
    return [start = std::move(start), chunk = std::move(chunk), first = true]() mutable {
        const bool wasFirst = first;
        first = false;
        return wasFirst ? start : chunk;
    };
}
