/*
 * Builds immutable pattern fills. create copies the source's texture and keeps only the repeat
 * axis bits; repeatFromText maps createPattern's repetition text to those bits.
 */
#include "canvas/2d/QZCanvasPattern.h"

#include "canvas/texture/QZTexture.h"

QZCanvasPattern::QZCanvasPattern(std::shared_ptr<QZTexture> texture, QZPatternRepeat repeat)
    : texture_(std::move(texture)), repeat_(repeat)
{
}

std::shared_ptr<QZCanvasPattern> QZCanvasPattern::create(const std::shared_ptr<QZTexture>& source,
                                                         QZPatternRepeat repeat)
{
    // Only the two axis bits mean anything to the renderer.
    const auto bits = static_cast<QZPatternRepeat>(static_cast<int32_t>(repeat) & kQZPatternRepeat);
    // A null source gives a null texture.
    return std::shared_ptr<QZCanvasPattern>(new QZCanvasPattern(source ? source->copy() : nullptr, bits));
}

QZPatternRepeat QZCanvasPattern::repeatFromText(std::optional<std::string_view> text)
{
    // No text at all counts as the default, repeat.
    if (!text)
        return kQZPatternRepeat;
    if (*text == "repeat-x")
        return kQZPatternRepeatX;
    if (*text == "repeat-y")
        return kQZPatternRepeatY;
    if (*text == "no-repeat")
        return kQZPatternNoRepeat;
    return kQZPatternRepeat;
}
