#include "canvas/text/QZFontLayout.h"

#include <utility>

// Takes the glyph list by value and moves it into the member.
QZFontLayout::QZFontLayout(std::vector<QZFontGlyphLayout> glyphLayout, QZTextMetrics metrics)
    : glyphLayout_(std::move(glyphLayout))
    , metrics_(metrics)
{
}
