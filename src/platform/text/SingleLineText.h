#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// UTF-8 text made ready to draw as one line, as a browser's one-line label
// shows it: decoded with a U+FFFD for each bad sequence (Utf8Decoder), each
// line break (LF, CR, CR LF, a line or paragraph separator, a next-line
// control, a vertical tab or a form feed) and each tab drawn as one space,
// and the other control characters, which draw nothing, left out. Every
// character kept remembers where it began in the bytes, so a cut between
// its grapheme clusters maps back to a cut in the bytes.
class SingleLineText {
public:
    explicit SingleLineText(std::string_view utf8);

    const std::u32string& characters() const { return characters_; }
    // Where each grapheme cluster begins, in characters, 0 first.
    const std::vector<size_t>& clusterStarts() const { return clusterStarts_; }
    // Where the character at the index began in the bytes; the bytes'
    // length for the index past the last one.
    size_t byteOffset(size_t index) const;
    // The bytes of the clusters before the one at the index, less the
    // spaces that would end them; the view lasts as long as this text.
    std::string_view bytesBeforeCluster(size_t cluster) const;

private:
    std::string bytes_;
    std::u32string characters_;
    std::vector<size_t> offsets_;
    std::vector<size_t> clusterStarts_;
};

} // namespace platform
