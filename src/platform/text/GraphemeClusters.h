#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Splits text into the characters a reader sees, by the rules of extended
// grapheme clusters: a letter with its combining marks, a CR LF pair, a
// Hangul syllable spelt in jamo, an emoji with its skin tone, variation
// selectors, tags and zero-width-joined parts, two regional indicators (a
// flag). Text is cut, measured for "..." or skipped over a cluster at a
// time, never inside one. Pictographs are told by their general category
// (other symbol) or plane, close to the Unicode property for them.
class GraphemeClusters {
public:
    // Where each cluster begins, ascending: 0 first, none for empty text.
    static std::vector<size_t> starts(const std::u32string& text);
};

} // namespace platform
