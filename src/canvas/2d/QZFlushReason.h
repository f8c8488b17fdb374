#pragma once

#include <cstddef>
#include <cstdint>

// Why a batch was drawn. Counted per context so that tests can tell a
// needless flush from a needed one.
enum class QZFlushReason : uint32_t {
    TextureChange,
    ProgramChange,
    BlendChange,
    UniformChange,
    BufferFull,
    // Anything outside the batching itself: a context switch, a present, a
    // read-back, a clip, a resize, a caller's explicit flush.
    External,
    Count,
};

inline constexpr size_t kQZFlushReasonCount = static_cast<size_t>(QZFlushReason::Count);
