/*
 * Computes the key's hash once at construction and compares keys by rounded scale, line width and
 * descriptor value.
 */
#include "canvas/text/QZFontCacheKey.h"

#include "host/QZNumber.h"

#include <utility>

QZFontCacheKey::QZFontCacheKey(std::shared_ptr<const QZFontDescriptor> descriptor, float lineWidth,
                               float contentScale)
    : descriptor_(std::move(descriptor))
    , lineWidth_(lineWidth)
    , normalizedContentScale_(normalizeContentScale(contentScale))
{
    uint32_t descriptorHash = descriptor_ ? descriptor_->hash() : 0;
    // Unsigned arithmetic wraps; the line width part goes through the
    // checked conversion so a huge or NaN width cannot be undefined.
    hash_ = descriptorHash + static_cast<uint32_t>(normalizedContentScale_) * 673u +
            static_cast<uint32_t>(QZCheckedInteger<int32_t>(static_cast<double>(lineWidth) * 487.0));
}

// Example: 3 passes 1 and 2 and stops at 4; 40 passes every step up to 16, ends the loop and gets
// 32; NaN fails the first comparison and gets 1.
int32_t QZFontCacheKey::normalizeContentScale(float contentScale)
{
    for (int32_t scale = 1; scale < 32; scale *= 2) {
        if (!(contentScale > static_cast<float>(scale)))
            return scale;
    }
    return 32;
}

bool QZFontCacheKey::operator==(const QZFontCacheKey& other) const
{
    // Descriptors compare by value, so two distinct descriptor objects with the same name and size
    // share one cache entry.
    return normalizedContentScale_ == other.normalizedContentScale_ && lineWidth_ == other.lineWidth_ &&
           QZSameFont(descriptor_, other.descriptor_);
}
