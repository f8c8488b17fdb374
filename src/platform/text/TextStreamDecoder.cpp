#include "platform/text/TextStreamDecoder.h"

#include <bit>
#include <cerrno>

namespace platform {

namespace {

// Host order, so that the output is ready to use as char16_t without a
// byte-order mark.
constexpr const char* kTextStreamUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Names are the caller's: they may hold suffixes that iconv reads as
// options ("//IGNORE", "//TRANSLIT"), which would let invalid input through.
bool isPlainEncodingName(std::string_view name)
{
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == ':' || c == '+';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

TextStreamDecoder::TextStreamDecoder(std::string_view encoding)
{
    if (isPlainEncodingName(encoding))
        handle_ = iconv_open(kTextStreamUtf16, std::string(encoding).c_str());
}

TextStreamDecoder::~TextStreamDecoder()
{
    if (valid())
        iconv_close(handle_);
}

TextStreamDecoder::Result TextStreamDecoder::decode(const uint8_t* bytes, size_t length, std::u16string& text)
{
    if (length == 0 && valid() && !failed_)
        return Result();
    return convert(const_cast<char*>(reinterpret_cast<const char*>(bytes)), length, text);
}

TextStreamDecoder::Result TextStreamDecoder::finish(std::u16string& text)
{
    return convert(nullptr, 0, text);
}

TextStreamDecoder::Result TextStreamDecoder::convert(char* input, size_t length, std::u16string& text)
{
    Result result;
    if (!valid() || failed_) {
        result.outcome = Outcome::Invalid;
        return result;
    }
    // One input byte gives at most one UTF-16 unit in the common encodings;
    // the room grows for the others. A flush gives a character or two.
    size_t written = text.size();
    text.resize(written + length + 8);
    size_t inputLeft = length;
    // A flush (no input) is one call that succeeds once there is room.
    bool flushing = input == nullptr;
    while (inputLeft > 0 || flushing) {
        char* output = reinterpret_cast<char*>(text.data() + written);
        size_t outputLeft = (text.size() - written) * sizeof(char16_t);
        const size_t before = outputLeft;
        const size_t converted =
            flushing ? iconv(handle_, nullptr, nullptr, &output, &outputLeft) : iconv(handle_, &input, &inputLeft, &output, &outputLeft);
        written += (before - outputLeft) / sizeof(char16_t);
        if (converted != static_cast<size_t>(-1)) {
            flushing = false;
            continue;
        }
        if (errno == E2BIG) {
            text.resize(text.size() + inputLeft + 8);
            continue;
        }
        // EINVAL leaves the start of a cut-off sequence unread; EILSEQ marks
        // bytes no later input can make valid.
        if (errno == EINVAL) {
            result.outcome = Outcome::CutOff;
        } else {
            result.outcome = Outcome::Invalid;
            failed_ = true;
        }
        break;
    }
    text.resize(written);
    result.bytesUsed = length - inputLeft;
    return result;
}

} // namespace platform
