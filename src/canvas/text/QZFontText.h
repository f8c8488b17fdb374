#pragma once

#include <optional>
#include <string>
#include <string_view>

// The font text as scripts write it ("bold 12pt Arial"): style words
// before the first digit are skipped; then a number, "p", "t" or "x",
// quotes or spaces, and a family up to the next quote. Points become
// pixels (x 4 / 3, rounded up).
struct QZFontText {
    // A size in canvas units (0 when none was read) and a family (empty
    // when none was read).
    float size = 0;
    std::string family;

    // None when the text has no digit or the size is not finite.
    static std::optional<QZFontText> parse(std::string_view text);
};
