/*
 * Builds the one-line form of UTF-8 text. It decodes the bytes, sorts each character into kept,
 * turned into a space or dropped, and stores the byte offset of each kept character beside it. It
 * then finds cluster starts over the kept characters only. bytesBeforeCluster maps a cluster index
 * back through those offsets to a prefix of the stored bytes.
 */
#include "platform/text/SingleLineText.h"

#include "platform/text/GraphemeClusters.h"
#include "platform/text/Utf8Decoder.h"

#include <hb.h>

namespace platform {

namespace {

enum class LineCharacter { Kept, Space, Dropped };

LineCharacter lineCharacterOf(char32_t c)
{
    switch (c) {
    case '\t':
    case '\n':
    case 0x0B: // vertical tab
    case 0x0C: // form feed
    case '\r':
    case 0x85:   // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return LineCharacter::Space;
    default:
        break;
    }
    // Controls not already turned into a space vanish: C0 below 0x20 and 0x7F to 0x9F. For example
    // U+0007 is dropped, but U+0085 was caught above as a space.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return LineCharacter::Dropped;
    return LineCharacter::Kept;
}

bool isSpaceSeparator(char32_t c)
{
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c)
        == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR;
}

} // namespace

SingleLineText::SingleLineText(std::string_view utf8) : bytes_(utf8)
{
    Utf8Decoder::Text decoded = Utf8Decoder::decode(utf8);
    characters_.reserve(decoded.characters.size());
    offsets_.reserve(decoded.characters.size());
    for (size_t i = 0; i < decoded.characters.size(); ++i) {
        const char32_t c = decoded.characters[i];
        const LineCharacter kind = lineCharacterOf(c);
        if (kind == LineCharacter::Dropped)
            continue;
        // A CR LF pair breaks the line once.
        if (c == '\n' && i > 0 && decoded.characters[i - 1] == '\r')
            continue;
        characters_.push_back(kind == LineCharacter::Space ? U' ' : c);
        // offsets_ stays parallel to characters_, so one index names the same character in both;
        // byteOffset relies on this.
        offsets_.push_back(decoded.offsets[i]);
    }
    // Cluster starts index into characters_, not into the decoded text, so dropped controls have
    // no place in them.
    clusterStarts_ = GraphemeClusters::starts(characters_);
}

size_t SingleLineText::byteOffset(size_t index) const
{
    return index < offsets_.size() ? offsets_[index] : bytes_.size();
}

std::string_view SingleLineText::bytesBeforeCluster(size_t cluster) const
{
    // An index past the last cluster means the whole text. For "ab  c" and cluster 4 ('c'), end
    // steps back over both spaces to 2 and the view is "ab"; tabs were made U+0020, so they are
    // trimmed too.
    size_t end = cluster < clusterStarts_.size() ? clusterStarts_[cluster] : characters_.size();
    while (end > 0 && isSpaceSeparator(characters_[end - 1]))
        --end;
    return std::string_view(bytes_).substr(0, byteOffset(end));
}

} // namespace platform
