#pragma once

#include "canvas/text/QZFontGlyphLayout.h"
#include "canvas/text/QZTextMetrics.h"

#include <cstdint>
#include <vector>

// A line of text laid out by one font: its glyphs in drawing order and its
// metrics (typographic width, ink reach above and below the baseline).
class QZFontLayout {
public:
    QZFontLayout(std::vector<QZFontGlyphLayout> glyphLayout, QZTextMetrics metrics);

    const std::vector<QZFontGlyphLayout>& glyphLayout() const { return glyphLayout_; }
    int32_t glyphCount() const { return static_cast<int32_t>(glyphLayout_.size()); }
    const QZTextMetrics& metrics() const { return metrics_; }

private:
    std::vector<QZFontGlyphLayout> glyphLayout_;
    QZTextMetrics metrics_;
};
