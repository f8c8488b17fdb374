#pragma once

#include "canvas/text/QZFontDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// What tells one font of the cache from another: the descriptor, the
// outline width (-1 for fill fonts) and the content scale rounded up to a
// power of two, so that small changes of the transform share a font.
class QZFontCacheKey {
public:
    static constexpr float kFillLineWidth = -1;

    QZFontCacheKey(std::shared_ptr<const QZFontDescriptor> descriptor, float lineWidth, float contentScale);

    // The smallest of 1, 2, 4, 8, 16 and 32 not below the scale; 32 for
    // anything larger (and 1 for NaN).
    static int32_t normalizeContentScale(float contentScale);

    const std::shared_ptr<const QZFontDescriptor>& descriptor() const { return descriptor_; }
    float lineWidth() const { return lineWidth_; }
    int32_t normalizedContentScale() const { return normalizedContentScale_; }
    uint32_t hash() const { return hash_; }

    bool operator==(const QZFontCacheKey& other) const;

    struct Hasher {
        size_t operator()(const QZFontCacheKey& key) const { return key.hash(); }
    };

private:
    std::shared_ptr<const QZFontDescriptor> descriptor_;
    float lineWidth_ = kFillLineWidth;
    int32_t normalizedContentScale_ = 1;
    uint32_t hash_ = 0;
};
