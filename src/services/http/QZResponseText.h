#pragma once

#include "host/QZProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class TextStreamDecoder;
}

// The text of a response body that grows while it streams, as a script
// string. A read decodes only the bytes that came since the last one and
// gives what decoding the whole body at once gives: by the declared charset
// when it is known (nothing while the bytes do not decode in it), else as
// UTF-8 with a replacement character for each invalid sequence and a leading
// byte-order mark dropped. Scripts that read the text at every progress event
// would otherwise pay for the whole body each time.
//
// The text decoded so far is kept as an engine string, and each read joins
// the new part to it with the script's own string concatenation: the engine
// links the two instead of copying (the joined string is flattened only when
// a script looks at its characters), so a read that wants the text or its
// length costs the new bytes only. A whole new engine string per read would
// copy the entire text twice into fresh memory, which costs more than the
// decoding.
//
// The string handed out is kept, protected, and handed out again until the
// body grows or the text is cleared.
//
// A charset that holds a character back until it sees whether a combining
// mark follows (windows-1255) shows that character with the next byte, or
// once the body has ended.
class QZResponseText {
public:
    QZResponseText();
    ~QZResponseText();
    QZResponseText(const QZResponseText&) = delete;
    QZResponseText& operator=(const QZResponseText&) = delete;

    // The body's text; null when it does not decode (or the engine cannot
    // hold it).
    JSValueRef scriptString(JSContextRef context, std::span<const uint8_t> body,
                            const std::optional<std::string>& charset);

    // Bytes were appended to the body: the string handed out no longer
    // stands for it. The text decoded so far stays.
    void bodyGrew(JSContextRef context);
    // No more bytes come: the next read also gives what the charset held
    // back.
    void bodyEnded(JSContextRef context);
    // Forgets the text and lets go of it: the body went or was replaced, or
    // the response (and with it the charset) changed.
    void clear(JSContextRef context);

private:
    // Failed: the bytes can never decode (an invalid sequence in the
    // declared charset), or the engine could not hold the text.
    enum class Decoding { Undecided, Utf8, Charset, Failed };

    void catchUp(JSContextRef context, std::span<const uint8_t> body, const std::optional<std::string>& charset);
    void chooseDecoding(const std::optional<std::string>& charset);
    void decodeUtf8(JSContextRef context, std::span<const uint8_t> body);
    void decodeCharset(JSContextRef context, std::span<const uint8_t> body);
    // Adds text to what was decoded for good; false when the engine failed.
    bool commit(JSContextRef context, std::u16string_view text);
    // The script's a + b; null when it threw (a string past the engine's
    // limit).
    JSValueRef join(JSContextRef context, JSValueRef head, JSValueRef tail);
    void fail(JSContextRef context);
    static JSValueRef makeScriptString(JSContextRef context, std::u16string_view text);

    Decoding decoding_ = Decoding::Undecided;
    std::unique_ptr<platform::TextStreamDecoder> charsetDecoder_;
    // Body bytes decoded for good.
    size_t bytesDecoded_ = 0;
    // The body size script_ stands for.
    size_t bytesRead_ = 0;
    // False while the bytes read give no text: a sequence of the declared
    // charset cut off at the end, or Failed.
    bool decodes_ = true;
    // The body ended; and the charset gave what it held back.
    bool ended_ = false;
    bool finished_ = false;
    // The text of the bytes decoded for good; none before the first.
    QZProtectedValue decoded_;
    // The text of the body read last: decoded_, followed (UTF-8 only) by
    // what a sequence cut off at the end reads as while it stays cut off.
    QZProtectedValue script_;
    // function (a, b) { return a + b; }, made at the first join.
    QZProtectedValue joiner_;
};
