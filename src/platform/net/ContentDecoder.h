#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Undoes the content codings of a response body (Content-Encoding "gzip",
// "x-gzip", "deflate", "identity", in the order the server applied them)
// while its bytes arrive, a bounded amount of work at a time. A few
// kilobytes of a compressed body can stand for a thousand times as many
// decoded ones: decoding each piece whole as it comes would hold the thread
// for as long as that takes, and a hostile server decides how long. The
// work is counted at every stage, as the bytes it takes in and the bytes it
// hands on, not only as what the last stage hands on: a stage may take in
// megabytes and hand on nothing (empty gzip members, one after another).
// A gzip stream may hold several members, one after another, as gzip tools
// write them; any other bytes after the end of a stream do not decode, and
// neither does a body that ends before its streams do (finish()).
class ContentDecoder {
public:
    using Sink = std::function<void(const uint8_t*, size_t)>;

    // Codings one body may name; more are refused.
    static constexpr size_t kMaxCodings = 4;

    // The decoder for a Content-Encoding value. None when there is nothing
    // to undo (no coding but "identity"), with error left empty; none with
    // the reason in error when a coding is not one of those above.
    static std::unique_ptr<ContentDecoder> make(std::string_view contentEncoding, std::string& error);
    // The codings the decoder undoes, for the Accept-Encoding field.
    static const char* acceptedCodings();

    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Keeps a copy of encoded bytes for the drains to come.
    void feed(const uint8_t* bytes, size_t length);
    // Bytes fed that may still decode to something (in any stage).
    bool holdsInput() const;
    // Decodes with at most `budget` bytes of work (and so hands at most
    // that many decoded bytes to the sink, in pieces); stops earlier when
    // the input runs out. False once the bytes do not decode, or a stage
    // passes the limit on what it hands on (error() says why); the decoder
    // decodes nothing more then. Whatever the sink throws goes through.
    bool drain(size_t budget, const Sink& sink);
    // Once the body came whole and drained: false (error() says why) when a
    // stream was cut short, as a body whose transfer broke off fails.
    bool finish();
    const std::string& error() const { return error_; }
    // Work done so far, in bytes: what every stage took in and handed on.
    size_t workDone() const { return work_; }
    // Fails the decoding once any stage has handed on more than `bytes`: a
    // stage between two codings decodes too, and what it hands on counts
    // as decoded body however little the next stage makes of it.
    void limitDecodedBytes(size_t bytes) { decodedLimit_ = bytes; }
    // The decoding failed on that limit.
    bool passedLimit() const { return passedLimit_; }

private:
    struct Stage;

    ContentDecoder();
    // Up to `room` bytes of stage `index`'s output into out, the count in
    // produced; false on a decoding failure.
    bool pull(size_t index, uint8_t* out, size_t room, size_t& produced);
    // Gives stage `index` more input from the stage before it; got tells
    // whether any came.
    bool refill(size_t index, bool& got);
    // Sets the stage up by the format its first two bytes show.
    bool start(Stage& stage);
    // After a stream's end: the next gzip member, or a failure.
    bool startNextMember(Stage& stage);
    void fail(std::string reason);

    // The first stage undoes the last coding applied.
    std::vector<std::unique_ptr<Stage>> stages_;
    std::vector<uint8_t> output_;
    // Bytes were fed since the last drain, or it stopped on its budget.
    bool mayHoldMore_ = false;
    bool failed_ = false;
    std::string error_;
    size_t work_ = 0;
    // What is left of the running drain's budget.
    size_t workLeft_ = 0;
    size_t decodedLimit_ = SIZE_MAX;
    bool passedLimit_ = false;
};

} // namespace platform
