#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <iconv.h>

namespace platform {

// Decodes bytes in a named character set (TextDecoder's names) that arrive
// in pieces, to UTF-16. Each call goes on where the last one stopped, with
// the conversion's state kept between them (a byte-order mark seen, a shift
// state), so the pieces decode to exactly what the whole would once finish()
// marks the end. Some character sets hold a character back until the next
// byte shows whether a combining mark joins it (windows-1255, windows-1258):
// that character comes with the next byte, or at finish().
class TextStreamDecoder {
public:
    enum class Outcome {
        // Every byte given was decoded.
        Decoded,
        // The last bytes begin a sequence that more bytes may complete; they
        // were left for the next call, which must give them again.
        CutOff,
        // A sequence that is not valid in the encoding: this decoder decodes
        // nothing more. No replacement characters are made up.
        Invalid,
    };

    struct Result {
        size_t bytesUsed = 0;
        Outcome outcome = Outcome::Decoded;
    };

    explicit TextStreamDecoder(std::string_view encoding);
    ~TextStreamDecoder();
    TextStreamDecoder(const TextStreamDecoder&) = delete;
    TextStreamDecoder& operator=(const TextStreamDecoder&) = delete;

    // False when the encoding is not known.
    bool valid() const { return handle_ != kNoHandle; }

    // Appends the UTF-16 of the bytes to text.
    Result decode(const uint8_t* bytes, size_t length, std::u16string& text);
    // No more bytes come: appends the character held back, if any, and
    // starts over in the initial state. Bytes a decode() left unused
    // (CutOff) are not part of it: they stay undecodable.
    Result finish(std::u16string& text);

private:
    static inline const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

    // One conversion call into text; input none flushes.
    Result convert(char* input, size_t length, std::u16string& text);

    iconv_t handle_ = kNoHandle;
    bool failed_ = false;
};

} // namespace platform
