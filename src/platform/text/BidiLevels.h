#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The order in which one line of mixed left-to-right and right-to-left text
// is drawn, by the Unicode bidirectional algorithm for a paragraph with no
// explicit embeddings, overrides or isolates (their controls are passed
// over, as invisible formatting is). The paragraph takes the direction of
// its first strong letter, left to right when it has none; digits keep
// their order inside right-to-left text; spaces and punctuation between two
// runs of one direction go with them, else with the paragraph. A
// character's class comes from its general category and script, close to
// the Unicode property for it.
class BidiLevels {
public:
    // One embedding level a character: even left to right, odd right to
    // left.
    static std::vector<uint8_t> resolve(const std::u32string& text);
    // The indexes of runs of those levels (next to each other in the text,
    // in its order) in the order they are drawn from left to right.
    static std::vector<size_t> visualOrder(const std::vector<uint8_t>& runLevels);
    static bool isRightToLeft(uint8_t level) { return level % 2 == 1; }
};

} // namespace platform
