#include "services/http/QZResponseText.h"

#include "host/QZJSString.h"
#include "platform/Log.h"
#include "platform/text/TextStreamDecoder.h"

namespace {

constexpr std::string_view kQZResponseTextByteOrderMark = "\xEF\xBB\xBF";

} // namespace

QZResponseText::QZResponseText() = default;

QZResponseText::~QZResponseText() = default;

JSValueRef QZResponseText::scriptString(JSContextRef context, std::span<const uint8_t> body,
                                        const std::optional<std::string>& charset)
{
    if (!context)
        return nullptr;
    catchUp(context, body, charset);
    if (!decodes_)
        return nullptr;
    // Nothing read yet stands for an empty body, whatever the charset.
    if (!script_)
        script_ = QZProtectedValue(context, decoded_ ? decoded_.get() : makeScriptString(context, u""));
    return script_.get();
}

void QZResponseText::bodyGrew(JSContextRef context)
{
    script_.release(context);
}

void QZResponseText::bodyEnded(JSContextRef context)
{
    if (ended_)
        return;
    ended_ = true;
    // Only a charset's converter may still hold a character back; the UTF-8
    // text handed out already reads a cut-off end as the body's end.
    if (decoding_ == Decoding::Charset)
        script_.release(context);
}

void QZResponseText::clear(JSContextRef context)
{
    script_.release(context);
    decoded_.release(context);
    joiner_.release(context);
    decoding_ = Decoding::Undecided;
    charsetDecoder_.reset();
    bytesDecoded_ = 0;
    bytesRead_ = 0;
    decodes_ = true;
    ended_ = false;
    finished_ = false;
}

void QZResponseText::catchUp(JSContextRef context, std::span<const uint8_t> body,
                             const std::optional<std::string>& charset)
{
    const bool toFinish = ended_ && !finished_ && decoding_ == Decoding::Charset;
    if (body.size() == bytesRead_ && !toFinish)
        return;
    // A body only grows; one that was replaced starts over.
    if (body.size() < bytesRead_)
        clear(context);
    script_.release(context);
    bytesRead_ = body.size();
    if (decoding_ == Decoding::Undecided)
        chooseDecoding(charset);
    if (decoding_ == Decoding::Charset)
        decodeCharset(context, body);
    else if (decoding_ == Decoding::Utf8)
        decodeUtf8(context, body);
}

// Without a charset, or with one not known: UTF-8, which reads ASCII the
// same, with replacement characters, as browsers do.
void QZResponseText::chooseDecoding(const std::optional<std::string>& charset)
{
    decoding_ = Decoding::Utf8;
    if (!charset || charset->empty())
        return;
    auto decoder = std::make_unique<platform::TextStreamDecoder>(*charset);
    if (!decoder->valid())
        return;
    charsetDecoder_ = std::move(decoder);
    decoding_ = Decoding::Charset;
}

void QZResponseText::decodeUtf8(JSContextRef context, std::span<const uint8_t> body)
{
    std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
    // Until the first character is decoded the body may still turn out to
    // begin with the mark.
    if (bytesDecoded_ == 0 && bytes.starts_with(kQZResponseTextByteOrderMark))
        bytesDecoded_ = kQZResponseTextByteOrderMark.size();
    std::u16string fresh;
    bytesDecoded_ += QZAppendUTF8AsUTF16(bytes.substr(bytesDecoded_), fresh, QZUTF8Input::Continues);
    if (!commit(context, fresh))
        return;
    std::u16string cutOff;
    QZAppendUTF8AsUTF16(bytes.substr(bytesDecoded_), cutOff, QZUTF8Input::Complete);
    if (cutOff.empty())
        return;
    JSValueRef whole = join(context, decoded_.get(), makeScriptString(context, cutOff));
    if (!whole) {
        fail(context);
        return;
    }
    script_ = QZProtectedValue(context, whole);
}

void QZResponseText::decodeCharset(JSContextRef context, std::span<const uint8_t> body)
{
    std::u16string fresh;
    const platform::TextStreamDecoder::Result result =
        charsetDecoder_->decode(body.data() + bytesDecoded_, body.size() - bytesDecoded_, fresh);
    bytesDecoded_ += result.bytesUsed;
    // No later byte makes the body decode again.
    if (result.outcome == platform::TextStreamDecoder::Outcome::Invalid) {
        decoding_ = Decoding::Failed;
        decodes_ = false;
        charsetDecoder_.reset();
        decoded_.release(context);
        return;
    }
    // At the end the charset gives what it held back; bytes cut off at the
    // end stay undecodable.
    bool whole = result.outcome == platform::TextStreamDecoder::Outcome::Decoded;
    if (whole && ended_ && !finished_) {
        finished_ = true;
        whole = charsetDecoder_->finish(fresh).outcome == platform::TextStreamDecoder::Outcome::Decoded;
    }
    if (commit(context, fresh))
        decodes_ = whole;
}

bool QZResponseText::commit(JSContextRef context, std::u16string_view text)
{
    if (text.empty() && decoded_)
        return true;
    JSValueRef part = makeScriptString(context, text);
    JSValueRef whole = decoded_ ? join(context, decoded_.get(), part) : part;
    if (!whole) {
        fail(context);
        return false;
    }
    QZProtectedValue joined(context, whole);
    decoded_.release(context);
    decoded_ = std::move(joined);
    return true;
}

JSValueRef QZResponseText::join(JSContextRef context, JSValueRef head, JSValueRef tail)
{
    if (!joiner_) {
        const QZJSString parameters[] = {QZJSString("a"), QZJSString("b")};
        const JSStringRef names[] = {parameters[0], parameters[1]};
        JSObjectRef function =
            JSObjectMakeFunction(context, nullptr, 2, names, QZJSString("return a + b;"), nullptr, 1, nullptr);
        if (!function)
            return nullptr;
        joiner_ = QZProtectedValue(context, function);
    }
    const JSValueRef arguments[] = {head, tail};
    JSValueRef exception = nullptr;
    JSValueRef joined = JSObjectCallAsFunction(context, joiner_.object(), nullptr, 2, arguments, &exception);
    return exception ? nullptr : joined;
}

// The engine could not hold the text: it reads as none from now on, and
// what was decoded goes.
void QZResponseText::fail(JSContextRef context)
{
    platform::Log::line("XHR: The response text is too long for a script string");
    decodes_ = false;
    decoding_ = Decoding::Failed;
    charsetDecoder_.reset();
    decoded_.release(context);
    script_.release(context);
}

JSValueRef QZResponseText::makeScriptString(JSContextRef context, std::u16string_view text)
{
    static_assert(sizeof(JSChar) == sizeof(char16_t));
    JSStringRef string = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()), text.size());
    JSValueRef value = JSValueMakeString(context, string);
    JSStringRelease(string);
    return value;
}
