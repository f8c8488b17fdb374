#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Compressed bodies for network tests, made with zlib.
class TestCompression {
public:
    enum class Wrapper { Gzip, Zlib, Raw };

    // The bytes compressed whole in one stream.
    static std::string compress(std::string_view bytes, Wrapper wrapper);

    // An endless gzip stream of zero bytes, about a thousand times smaller
    // than what it decodes to: start() once, then block() again and again,
    // each of them kDecodedBytesPerBlock bytes decoded. Each block is a
    // whole deflate block after a full flush, so repeating it stays valid.
    static constexpr size_t kDecodedBytesPerBlock = size_t(1) << 20;
    static const std::string& endlessZerosStart();
    static const std::string& endlessZerosBlock();
    // That stream cut into chunks of `blocksPerChunk` blocks each, the start
    // before the first: a test server's endless response.
    static std::function<std::string()> endlessZerosChunks(int blocksPerChunk);
    // An endless gzip stream that decodes to `first`, then zeros without
    // end, in chunks as above.
    static std::function<std::string()> endlessZerosChunksAfter(std::string_view first, int blocksPerChunk);

    // A body coded "gzip, gzip" whose inner stream is one member that
    // decodes to `first`, then `emptyMembers` members that decode to
    // nothing: its outer stream decodes to about a thousand times its size,
    // and the inner one adds nothing to `first`.
    static std::string stackedEmptyMembers(std::string_view first, size_t emptyMembers);
    // The same without end, in chunks that stand for `membersPerChunk` empty
    // members each (the first one also for the member of `first`).
    static std::function<std::string()> endlessStackedEmptyMembersChunks(std::string_view first, size_t membersPerChunk);
};
