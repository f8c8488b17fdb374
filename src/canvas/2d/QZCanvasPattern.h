#pragma once

#include "canvas/2d/QZFillablePattern.h"

#include <memory>
#include <optional>
#include <string_view>

class QZTexture;

// A pattern fill: its own copy of the source's texture and which axes it
// repeats along. The copy of an image's texture shares the GL storage; the
// copy of a canvas's render target is a snapshot, so drawing on the canvas
// afterwards leaves the pattern as it was. Never changes once made.
class QZCanvasPattern final : public QZFillablePattern {
public:
    // A source without a texture gives a pattern without one, which draws
    // nothing. Needs a context of the shared group current when the source
    // is a render target (the snapshot reads its pixels).
    static std::shared_ptr<QZCanvasPattern> create(const std::shared_ptr<QZTexture>& source, QZPatternRepeat repeat);

    // The repetition text of createPattern: "repeat-x", "repeat-y" and
    // "no-repeat" (exact case); anything else, or no text, repeats both ways.
    static QZPatternRepeat repeatFromText(std::optional<std::string_view> text);

    // QZFillablePattern
    std::shared_ptr<QZTexture> texture() override { return texture_; }
    QZPatternRepeat repeat() const override { return repeat_; }

private:
    QZCanvasPattern(std::shared_ptr<QZTexture> texture, QZPatternRepeat repeat);

    std::shared_ptr<QZTexture> texture_;
    QZPatternRepeat repeat_;
};
