/*
 * Runs one HTTP or HTTPS transfer on a libcurl easy handle and turns what libcurl hands over into
 * a UrlResponse and body pieces for the owner's callbacks. The constructor configures the handle,
 * and perform runs it. libcurl then calls receiveHeader for each header line, which builds heads
 * in building_ and keeps the latest complete one in lastHead_. It also calls receiveBody, which
 * commits the response on the first body piece and passes the bytes on either directly or through
 * a ContentDecoder. Work is charged against turnBytesLeft_: a piece that does not fit pauses
 * libcurl and asks for a turn, and takeTurn drains the decoder and any backlog before the owner
 * resumes. A 401 challenge is held back with its body until releaseHeldResponse, and complete maps
 * libcurl's result to an Outcome and a UrlError.
 */
#include "platform/net/CurlTransfer.h"

#include "platform/Log.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace platform {

namespace {

// Spaces and tabs come off the front, but CR and LF only off the back, so a raw header line such
// as "  gzip\r\n" gives "gzip".
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only; every other byte, including those of UTF-8 sequences, stays as it is.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && UrlResponse::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// A name repeated within one head is joined onto the first field with ", ", keeping the first
// spelling of the name: "Vary: A" then "vary: B" give one field "Vary" with the value "A, B".
void addHeaderField(UrlResponse& response, std::string_view name, std::string_view value)
{
    for (auto& [key, existing] : response.headers) {
        if (UrlResponse::equalsIgnoringCase(key, name)) {
            existing += ", ";
            existing += value;
            return;
        }
    }
    response.headers.emplace_back(std::string(name), std::string(value));
}

// Only plain digits with no sign are accepted, and at most 18 of them, so value * 10 cannot leave
// int64_t's range (eighteen nines stay below 2^63). Empty or other text gives nullopt.
std::optional<int64_t> parseLength(std::string_view text)
{
    text = trim(text);
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "text/html; charset=\"utf-8\"" gives the type and the charset.
void readContentType(UrlResponse& response)
{
    auto contentType = response.headerValue("Content-Type");
    if (!contentType)
        return;
    std::string_view text = *contentType;
    size_t semicolon = text.find(';');
    // The media type is whatever stands before the first semicolon. With no semicolon, substr
    // takes the whole text and the loop below never runs.
    response.mimeType = lowerCase(trim(text.substr(0, semicolon)));
    // Each pass steps past one semicolon and looks at the parameter up to the next one. The first
    // charset parameter ends the search even when its value is empty: "text/html; q=1;
    // charset=\"utf-8\"" gives "text/html" and "utf-8".
    while (semicolon != std::string_view::npos) {
        text.remove_prefix(semicolon + 1);
        semicolon = text.find(';');
        const std::string_view parameter = trim(text.substr(0, semicolon));
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos ||
            !UrlResponse::equalsIgnoringCase(trim(parameter.substr(0, equals)), "charset"))
            continue;
        std::string_view value = trim(parameter.substr(equals + 1));
        // Quotes come off only when they stand at both ends; a lone quote stays in the name.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!value.empty())
            response.textEncodingName = std::string(value);
        return;
    }
}

// The length the body will have as delivered: unknown when it is chunked
// or compressed (libcurl hands over the decoded bytes).
void readExpectedLength(UrlResponse& response)
{
    response.expectedContentLength = UrlResponse::kUnknownLength;
    // Any Transfer-Encoding field, whatever its value, leaves the length unknown.
    if (response.headerValue("Transfer-Encoding"))
        return;
    auto encoding = response.headerValue("Content-Encoding");
    // Only "identity" (in any case) keeps the length, since any other coding makes the delivered
    // bytes differ from Content-Length.
    if (encoding && !UrlResponse::equalsIgnoringCase(trim(*encoding), "identity"))
        return;
    if (auto length = response.headerValue("Content-Length")) {
        // A Content-Length that does not parse leaves the length unknown rather than failing the
        // response.
        if (auto value = parseLength(*length))
            response.expectedContentLength = *value;
    }
}

// Both the credential offered and the one the address carries, which
// libcurl decodes from its escapes.
bool credentialsAreAllowed(const std::string& address, const std::optional<UrlCredential>& offered)
{
    // The offered credential is checked first, then the one parsed from the address; a part the
    // address lacks is checked as an empty string.
    if (offered && Url::refusesCredential(address, offered->user, offered->password))
        return false;
    const Url parsed = Url::parse(address);
    return !Url::refusesCredential(address, parsed.user().value_or(std::string()),
                                   parsed.password().value_or(std::string()));
}

// A 401 without WWW-Authenticate is not held as a challenge and is passed on as an ordinary
// response.
bool isChallenge(const UrlResponse& response)
{
    return response.statusCode == 401 && response.headerValue("WWW-Authenticate").has_value();
}

} // namespace

CurlTransfer::CurlTransfer(const UrlRequest& request, const std::optional<UrlCredential>& credential,
                           ResponseCallback onResponse, DataCallback onData)
    : onResponse_(std::move(onResponse)), onData_(std::move(onData))
{
    // The library is set up before curl_easy_init, so global setup precedes any handle creation.
    initialiseLibrary();
    handle_ = curl_easy_init();
    // On a refusal the handle is freed and left null, so perform returns CURLE_FAILED_INIT and
    // complete returns Failed while keeping error_.
    if (handle_ && !configure(request, credential)) {
        curl_easy_cleanup(handle_);
        handle_ = nullptr;
    }
    // A refused request said why; anything else that stops a transfer
    // before it starts is libcurl's failure to set it up.
    if (!handle_ && error_.description.empty())
        error_ = errorForCode(CURLE_FAILED_INIT, nullptr);
}

CurlTransfer::~CurlTransfer()
{
    // The handle is cleaned up before the header list is freed, because CURLOPT_HTTPHEADER points
    // the handle at that list.
    if (handle_)
        curl_easy_cleanup(handle_);
    if (headerList_)
        curl_slist_free_all(headerList_);
}

// Returns false on any refusal or failed list append. Otherwise it returns the result of setting
// CURLOPT_URL, which is kept in ok while the rest of the setup runs.
bool CurlTransfer::configure(const UrlRequest& request, const std::optional<UrlCredential>& credential)
{
    CURL* h = handle_;
    // The address goes to libcurl as a C string, which a NUL would cut.
    if (const std::optional<std::string_view> refused = Url::refusesAddress(request.url)) {
        error_ = {UrlError::Code::BadUrl, "the address holds " + std::string(*refused)};
        return false;
    }
    // So does a credential, whether offered or written into the address.
    if (!credentialsAreAllowed(request.url, credential)) {
        error_ = {UrlError::Code::BadUrl, "a user name or password holds a character it may not hold"};
        return false;
    }
    // The method is written into the request line as it stands.
    if (!UrlRequest::isToken(request.method)) {
        Log::line("UrlSession: refused a request whose method is not a token");
        return false;
    }
    bool ok = curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    // failure() passes this buffer to errorForCode, which prefers its text, when set, over
    // libcurl's generic message.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_);
    // Code that holds only the handle can get this object back through CURLINFO_PRIVATE.
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The same two schemes apply to the first request and to every redirect target, so a Location
    // header cannot switch the transfer to another scheme.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // The eleventh redirect fails with CURLE_TOO_MANY_REDIRECTS, which errorForCode maps to
    // TooManyRedirects.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // The peer certificate must verify, and with 2 the host name must match it.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Credentials stay with the host they were offered to.
    curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // The codings are undone by the ContentDecoder, in paced slices:
    // libcurl's own decoding would turn each piece into all it stands for
    // at once.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, ContentDecoder::acceptedCodings());
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Both callbacks are static; they get this object back through the HEADERDATA and WRITEDATA
    // pointers.
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlTransfer::receiveHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::receiveBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);

    if (request.timeoutSeconds > 0) {
        // Fractions of a millisecond round up and the value is clamped: 2.5 s gives 2500 ms,
        // 0.0001 s gives 1 ms, and huge values give LONG_MAX.
        const double ms = std::ceil(request.timeoutSeconds * 1000.0);
        const long limit = ms >= static_cast<double>(LONG_MAX) ? LONG_MAX : std::max(1L, static_cast<long>(ms));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limit);
    } else {
        // No limit on the whole transfer (a large download may take long),
        // but on connecting and on silence.
        const long seconds = static_cast<long>(UrlRequest::kDefaultTimeoutSeconds);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, seconds);
        // The transfer aborts once fewer than 1 byte per second arrive for `seconds` seconds in a
        // row.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, seconds);
    }

    // Without NOBODY libcurl waits for a HEAD response's body until the
    // time-out.
    const bool head = UrlResponse::equalsIgnoringCase(request.method, "HEAD");
    if (head) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        // A method spelled "head" in another case still gets NOBODY, and is sent with its own
        // spelling through CUSTOMREQUEST.
        if (request.method != "HEAD")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.body) {
        // CURLOPT_POSTFIELDS does not copy the data, so the bytes must outlive the transfer. body_
        // keeps them in this object.
        body_ = *request.body;
        // The size is given explicitly so the body may hold NUL bytes and libcurl does not measure
        // it with strlen.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body_.data());
        if (request.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (request.method != "GET")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        // A field that fails either check is dropped with a log line. Its name shows as "?" when
        // the name itself is not a token, so the log never carries it.
        if (!UrlRequest::isToken(name) || !UrlRequest::isSafeHeaderValue(value)) {
            Log::line("UrlSession: left out the header field \"" + std::string(UrlRequest::isToken(name) ? name : "?") +
                      "\": its name or value is not allowed in a request");
            continue;
        }
        hasExpect = hasExpect || UrlResponse::equalsIgnoringCase(name, "Expect");
        // "Name;" is libcurl's way to send a field with an empty value.
        const std::string field = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(headerList_, field.c_str());
        // On a failed append headerList_ still holds the old list, which the destructor frees;
        // false makes the constructor discard the handle.
        if (!grown)
            return false;
        headerList_ = grown;
    }
    // A request body is sent at once: no waiting for "100 Continue".
    if (!hasExpect) {
        // A field with nothing after the colon makes libcurl leave out the Expect header it would
        // add by itself.
        curl_slist* grown = curl_slist_append(headerList_, "Expect:");
        if (!grown)
            return false;
        headerList_ = grown;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList_);

    if (credential) {
        curl_easy_setopt(h, CURLOPT_USERNAME, credential->user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, credential->password.c_str());
        // CURLAUTH_ANY lets libcurl pick any scheme the server offers; with UNRESTRICTED_AUTH at
        // 0, these credentials are not sent on to another host after a redirect.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    return ok;
}

void CurlTransfer::initialiseLibrary()
{
    // curl_global_init must not race with itself or with handle creation.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLcode CurlTransfer::perform()
{
    if (!handle_)
        return CURLE_FAILED_INIT;
    // Blocks until the transfer ends or a callback stops it; the code is meant for complete.
    return curl_easy_perform(handle_);
}

void CurlTransfer::abortWhen(std::function<bool()> check)
{
    // The check is stored even without a handle, but the progress callback is set only on a
    // handle. NOPROGRESS 0 is what makes libcurl call it at all.
    abortCheck_ = std::move(check);
    if (!handle_)
        return;
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::reportProgress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

int CurlTransfer::reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* self = static_cast<CurlTransfer*>(user);
    try {
        // A non-zero return makes libcurl abort the transfer; complete then gets a non-OK code.
        return self->abortCheck_ && self->abortCheck_() ? 1 : 0;
    } catch (...) {
        // No exception may cross libcurl.
        return 1;
    }
}

size_t CurlTransfer::receiveHeader(char* data, size_t size, size_t count, void* user)
{
    auto* self = static_cast<CurlTransfer*>(user);
    // Returning any count other than this one, as 0 below, makes libcurl fail the transfer with a
    // write error.
    const size_t length = size * count;
    try {
        self->headerLine(std::string_view(data, length));
    } catch (...) {
        // No exception may cross libcurl: failing the write ends the transfer.
        self->callbackFailed_ = true;
        return 0;
    }
    return length;
}

void CurlTransfer::headerLine(std::string_view line)
{
    // Every status line starts a new head: redirects, "100 Continue" and
    // authentication probes each bring one.
    if (startsWithIgnoringCase(line, "HTTP/")) {
        building_ = UrlResponse();
        building_.isHttp = true;
        headOpen_ = true;
        // Up to three digits after the first space form the status: "HTTP/1.1 404 Not Found\r\n"
        // gives 404 and "Not Found", and no digits give 0.
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            std::string_view rest = line.substr(space + 1);
            long code = 0;
            size_t digits = 0;
            while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
                code = code * 10 + (rest[digits++] - '0');
            building_.statusCode = code;
            building_.reasonPhrase = std::string(trim(rest.substr(digits)));
        }
        return;
    }
    // Trailers after a chunked body come outside any head.
    if (!headOpen_)
        return;
    const std::string_view content = trim(line);
    // The blank line that ends a head commits it as the latest complete one.
    if (content.empty()) {
        finishHead();
        return;
    }
    // A folded line joins the last field with one space. If no field exists yet, it is parsed
    // below as a field of its own.
    if ((line.front() == ' ' || line.front() == '\t') && !building_.headers.empty()) {
        building_.headers.back().second += " ";
        building_.headers.back().second += content;
        return;
    }
    const size_t colon = content.find(':');
    // Lines without a colon are skipped.
    if (colon == std::string_view::npos)
        return;
    addHeaderField(building_, trim(content.substr(0, colon)), trim(content.substr(colon + 1)));
}

void CurlTransfer::finishHead()
{
    headOpen_ = false;
    readContentType(building_);
    readExpectedLength(building_);
    // Each new complete head replaces the previous one, so a redirect's or a "100 Continue" head
    // gives way to the final response's.
    lastHead_ = building_;
}

// Runs once, either on the first body piece or in complete for a bodiless response. It takes the
// last complete head, or the one still being built when none finished.
void CurlTransfer::commitResponse()
{
    if (committed_)
        return;
    committed_ = true;
    UrlResponse response = lastHead_.value_or(building_);
    char* effective = nullptr;
    // The effective address is the one reached after redirects.
    if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.url = effective;
    // Captured here for chooseDecoder, which decides on the first body piece.
    contentEncoding_ = response.headerValue("Content-Encoding").value_or("");
    if (isChallenge(response)) {
        holding_ = true;
        held_ = std::move(response);
        return;
    }
    if (onResponse_)
        onResponse_(response);
}

size_t CurlTransfer::receiveBody(char* data, size_t size, size_t count, void* user)
{
    auto* self = static_cast<CurlTransfer*>(user);
    const size_t length = size * count;
    try {
        self->commitResponse();
        // This turn's allowance has no room for the piece, or what came
        // before is still being decoded: libcurl keeps the piece and gives
        // it again once resumed.
        if (!self->roomFor(length) || self->holdsBody()) {
            self->paused_ = true;
            self->askForTurn();
            return CURL_WRITEFUNC_PAUSE;
        }
        if (self->holding_) {
            // Comparing against the room left rather than the sum keeps size() + length from
            // wrapping. Going over sets tooLarge_, and 0 ends the transfer.
            if (length > kMaxBodyBytes - self->heldBody_.size()) {
                self->tooLarge_ = true;
                return 0;
            }
            // Storing the refusal's body is work on it as well: many
            // refusals at once are paced as many bodies are.
            self->heldBody_.append(data, length);
            self->charge(length);
            return length;
        }
        if (!self->takeBody(reinterpret_cast<const uint8_t*>(data), length))
            return 0;
    } catch (...) {
        // No exception may cross libcurl: failing the write ends the transfer.
        self->callbackFailed_ = true;
        return 0;
    }
    return length;
}

// Decides once; later calls repeat the first answer. No decoder and no error means identity, and
// the bytes pass straight on.
bool CurlTransfer::chooseDecoder()
{
    if (decoderChosen_)
        return !decodeFailed_;
    decoderChosen_ = true;
    std::string error;
    decoder_ = ContentDecoder::make(contentEncoding_, error);
    if (!decoder_ && !error.empty()) {
        decodeFailed_ = true;
        decodeError_ = error;
        return false;
    }
    // The limit applies at every stage, so a coding layered inside another cannot pass
    // kMaxBodyBytes either.
    if (decoder_)
        decoder_->limitDecodedBytes(kMaxBodyBytes);
    return true;
}

bool CurlTransfer::takeBody(const uint8_t* bytes, size_t length)
{
    if (!chooseDecoder())
        return false;
    // Coded bytes may decode to nothing (empty gzip members, one after
    // another): the decoded count alone would let such a body run for ever.
    if (length > kMaxBodyBytes - receivedBytes_) {
        tooLarge_ = true;
        return false;
    }
    receivedBytes_ += length;
    if (!decoder_) {
        handOn(bytes, length);
        charge(length);
        // With the allowance spent, the next piece would not fit, so a turn is asked for at once.
        if (turnBytesLeft_ == 0)
            askForTurn();
        return true;
    }
    decoder_->feed(bytes, length);
    // Feeding copies the piece; draining stops at the turn's allowance and leaves the rest inside
    // the decoder.
    return drainDecoder();
}

bool CurlTransfer::drainDecoder()
{
    const size_t workBefore = decoder_->workDone();
    const bool drained = decoder_->drain(turnBytesLeft_, [this](const uint8_t* bytes, size_t length) { handOn(bytes, length); });
    // The work charged is the decoder's own count, which covers what every stage took in and
    // handed on, not just the decoded bytes.
    charge(decoder_->workDone() - workBefore);
    if (!drained) {
        // A failure on the decoder's limit is reported as too large; failure() checks tooLarge_
        // before decodeFailed_.
        tooLarge_ = tooLarge_ || decoder_->passedLimit();
        decodeFailed_ = true;
        decodeError_ = decoder_->error();
        return false;
    }
    if (holdsBody())
        askForTurn();
    return true;
}

// Stops while the decoder still holds input, so a piece is fed only after the previous one is
// drained, and also when the allowance has no room. Whatever is left waits for another turn.
bool CurlTransfer::takeBacklog()
{
    // In pieces of libcurl's size: the whole body at once would be handed
    // on (undecoded) or copied into the decoder at once.
    while (backlogTaken_ < backlog_.size() && !decoderHoldsInput()) {
        const size_t length = std::min<size_t>(kMaxPieceBytes, backlog_.size() - backlogTaken_);
        if (!roomFor(length))
            break;
        const auto* bytes = reinterpret_cast<const uint8_t*>(backlog_.data() + backlogTaken_);
        backlogTaken_ += length;
        if (!takeBody(bytes, length))
            return false;
    }
    if (backlogTaken_ < backlog_.size()) {
        askForTurn();
    } else {
        // Once all of it is taken, the backlog is emptied and its offset reset.
        backlog_ = std::string();
        backlogTaken_ = 0;
    }
    return true;
}

bool CurlTransfer::checkDecodedEnd()
{
    // Finishes only when the whole body arrived, a decoder exists, nothing failed and nothing is
    // held back. Otherwise it just reports whether decoding has failed so far.
    if (!bodyComplete_ || !decoder_ || decodeFailed_ || holdsBody())
        return !decodeFailed_;
    if (decoder_->finish())
        return true;
    decodeFailed_ = true;
    decodeError_ = decoder_->error();
    return false;
}

// Counts the decoded bytes delivered. Past the limit it sets tooLarge_ and throws, and the catch
// in receiveBody, takeTurn or releaseHeldResponse turns that into a failed write reported as too
// large.
void CurlTransfer::handOn(const uint8_t* bytes, size_t length)
{
    if (length > kMaxBodyBytes - bodyBytes_) {
        tooLarge_ = true;
        throw std::length_error("the response body is too large");
    }
    bodyBytes_ += length;
    if (onData_)
        onData_(bytes, length);
}

void CurlTransfer::askForTurn()
{
    if (needTurn_)
        needTurn_();
}

// A piece larger than kMaxPieceBytes needs only kMaxPieceBytes of room, and a zero-length piece
// always fits.
bool CurlTransfer::roomFor(size_t length) const
{
    return turnBytesLeft_ >= std::min(length, kMaxPieceBytes);
}

void CurlTransfer::charge(size_t work)
{
    // Subtracts down to zero and never wraps: with 100 left, work of 300 leaves 0. didWork_ still
    // hears the full 300.
    if (paced_)
        turnBytesLeft_ -= std::min(turnBytesLeft_, work);
    if (didWork_)
        didWork_(work);
}

void CurlTransfer::paceByTurns(size_t firstAllowance, std::function<void()> needTurn, std::function<void(size_t)> didWork)
{
    paced_ = true;
    // This allowance serves pieces that arrive before the first takeTurn.
    turnBytesLeft_ = firstAllowance;
    needTurn_ = std::move(needTurn);
    didWork_ = std::move(didWork);
}

CurlTransfer::Turn CurlTransfer::takeTurn(size_t allowance)
{
    // At least 1, so the decoder always moves forward by some bytes.
    turnBytesLeft_ = std::max<size_t>(allowance, 1);
    bool drained = true;
    try {
        // The order matters: input already in the decoder drains first, then the backlog feeds it,
        // and the end check runs last.
        drained = (!decoderHoldsInput() || drainDecoder()) && takeBacklog() && checkDecodedEnd();
    } catch (...) {
        callbackFailed_ = true;
        drained = false;
    }
    if (!drained) {
        error_ = failure(CURLE_WRITE_ERROR);
        return Turn::Failed;
    }
    // Again while the decoder or backlog still hold bytes; Resume when libcurl returned a pause
    // and must be unpaused; Done otherwise.
    if (holdsBody())
        return Turn::Again;
    return paused_ ? Turn::Resume : Turn::Done;
}

void CurlTransfer::endTurn()
{
    // A zero allowance makes any piece arriving between turns pause libcurl.
    if (paced_)
        turnBytesLeft_ = 0;
}

void CurlTransfer::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    // After CURLPAUSE_CONT, libcurl delivers the piece it kept again.
    if (handle_)
        curl_easy_pause(handle_, CURLPAUSE_CONT);
}

UrlError CurlTransfer::failure(CURLcode code) const
{
    // Too large wins over a decoding failure because a failure on the decoder's limit sets both
    // flags.
    if (tooLarge_)
        return {UrlError::Code::ResourceTooLarge, "the response body passes " + std::to_string(kMaxBodyBytes) + " bytes"};
    if (decodeFailed_)
        return {UrlError::Code::CannotDecodeContentData, "the response body could not be decoded: " + decodeError_};
    if (callbackFailed_)
        return {UrlError::Code::ResourceTooLarge, "the response could not be stored"};
    return errorForCode(code, errorText_);
}

CurlTransfer::Outcome CurlTransfer::complete(CURLcode code)
{
    // A transfer that never started keeps what stopped it.
    if (!handle_)
        return Outcome::Failed;
    if (code != CURLE_OK) {
        error_ = failure(code);
        return Outcome::Failed;
    }
    // A response without a body reaches its end here.
    try {
        commitResponse();
    } catch (...) {
        error_ = {UrlError::Code::ResourceTooLarge, "the response could not be stored"};
        return Outcome::Failed;
    }
    // Set before the end check so it can call finish. For a paced body still held back, the check
    // passes for now and the last takeTurn repeats it.
    bodyComplete_ = true;
    // bodyComplete_ is already set, so releaseHeldResponse's end check can finish the decoder
    // after the backlog drains.
    if (holding_)
        return Outcome::Challenged;
    // A paced body still held back is checked once its last turn drained it.
    if (!checkDecodedEnd()) {
        error_ = failure(CURLE_OK);
        return Outcome::Failed;
    }
    return Outcome::Finished;
}

UrlChallenge CurlTransfer::challenge(int previousFailureCount) const
{
    UrlChallenge challenge;
    challenge.previousFailureCount = previousFailureCount;
    // Without a held response, the challenge carries only the failure count.
    if (held_) {
        challenge.failureResponse = *held_;
        challenge.authenticate = held_->headerValue("WWW-Authenticate").value_or("");
        challenge.host = Url::parse(held_->url).host();
    }
    return challenge;
}

bool CurlTransfer::releaseHeldResponse()
{
    // Nothing held gives true, so it can be called on any transfer.
    if (!holding_ || !held_)
        return true;
    holding_ = false;
    UrlResponse response = std::move(*held_);
    held_.reset();
    // The stored body becomes the backlog, which is then paced and decoded like bytes from
    // libcurl.
    backlog_ = std::move(heldBody_);
    backlogTaken_ = 0;
    heldBody_.clear();
    // The owner gets the response before any of its body.
    if (onResponse_)
        onResponse_(response);
    bool taken = false;
    try {
        taken = takeBacklog() && checkDecodedEnd();
    } catch (...) {
        callbackFailed_ = true;
    }
    if (!taken)
        error_ = failure(CURLE_WRITE_ERROR);
    return taken;
}

UrlError CurlTransfer::errorForCode(CURLcode code, const char* detail)
{
    UrlError error;
    // libcurl's error-buffer text is used when it is not empty, otherwise the generic text for the
    // code. Unlisted codes map to Unknown.
    error.description = (detail && detail[0]) ? std::string(detail) : std::string(curl_easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        error.code = UrlError::Code::TimedOut;
        break;
    case CURLE_URL_MALFORMAT:
        error.code = UrlError::Code::BadUrl;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        error.code = UrlError::Code::UnsupportedUrl;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        error.code = UrlError::Code::CannotFindHost;
        break;
    case CURLE_COULDNT_CONNECT:
        error.code = UrlError::Code::CannotConnectToHost;
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        error.code = UrlError::Code::NetworkConnectionLost;
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        error.code = UrlError::Code::TooManyRedirects;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        error.code = UrlError::Code::SecureConnectionFailed;
        break;
    default:
        error.code = UrlError::Code::Unknown;
        break;
    }
    return error;
}

} // namespace platform
