#include "platform/text/TextDecoder.h"

#include <bit>
#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

// Host order, so that the output is ready to use as char16_t without a
// byte-order mark.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Names are the caller's: they may hold suffixes that iconv reads as
// options ("//IGNORE", "//TRANSLIT"), which would let invalid input through.
bool isPlainName(std::string_view name)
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

class Converter {
public:
    explicit Converter(std::string_view encoding)
    {
        if (isPlainName(encoding))
            handle_ = iconv_open(kUtf16, std::string(encoding).c_str());
    }
    ~Converter()
    {
        if (valid())
            iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
};

} // namespace

bool TextDecoder::isKnownEncoding(std::string_view name)
{
    return Converter(name).valid();
}

std::optional<std::u16string> TextDecoder::decode(const uint8_t* bytes, size_t length, std::string_view encoding)
{
    Converter converter(encoding);
    if (!converter.valid())
        return std::nullopt;
    std::u16string text;
    if (length == 0)
        return text;
    // One input byte gives at most one UTF-16 unit in the common encodings;
    // the buffer grows for the others.
    text.resize(length + 8);
    char* input = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inputLeft = length;
    size_t written = 0;
    while (inputLeft > 0) {
        char* output = reinterpret_cast<char*>(text.data() + written);
        size_t outputLeft = (text.size() - written) * sizeof(char16_t);
        const size_t before = outputLeft;
        const size_t result = iconv(converter.get(), &input, &inputLeft, &output, &outputLeft);
        written += (before - outputLeft) / sizeof(char16_t);
        if (result != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG) {
            text.resize(text.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: an invalid or cut-off sequence.
        return std::nullopt;
    }
    text.resize(written);
    return text;
}

} // namespace platform
