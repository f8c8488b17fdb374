#include "platform/text/TextDecoder.h"

#include "platform/text/TextStreamDecoder.h"

namespace platform {

bool TextDecoder::isKnownEncoding(std::string_view name)
{
    return TextStreamDecoder(name).valid();
}

// One piece that is all there is: a sequence cut off at its end is as
// undecodable as an invalid one, and a character the conversion held back
// to see what follows ends the text.
std::optional<std::u16string> TextDecoder::decode(const uint8_t* bytes, size_t length, std::string_view encoding)
{
    TextStreamDecoder decoder(encoding);
    if (!decoder.valid())
        return std::nullopt;
    std::u16string text;
    if (decoder.decode(bytes, length, text).outcome != TextStreamDecoder::Outcome::Decoded ||
        decoder.finish(text).outcome != TextStreamDecoder::Outcome::Decoded)
        return std::nullopt;
    return text;
}

} // namespace platform
