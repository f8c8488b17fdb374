#include "platform/net/ContentDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace platform {

namespace {

// Decoded bytes a sink gets at once at most, and what a later stage takes
// from the one before it at once.
constexpr size_t kContentDecoderPieceBytes = 64 * 1024;

std::string_view trimCoding(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool sameCoding(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i])
            return false;
    }
    return true;
}

// The server's text, fit for a log line.
std::string shownCoding(std::string_view coding)
{
    std::string shown;
    for (char c : coding.substr(0, 40))
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    return shown;
}

} // namespace

struct ContentDecoder::Stage {
    enum class Coding { Gzip, Deflate };
    // What the stream's first bytes showed it to be.
    enum class Format { Unknown, Gzip, Zlib, Raw };

    explicit Stage(Coding kind) : coding(kind) {}
    ~Stage()
    {
        if (format != Format::Unknown)
            inflateEnd(&stream);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    size_t inputLeft() const { return input.size() - inputOffset; }
    bool started() const { return format != Format::Unknown; }

    void append(const uint8_t* bytes, size_t length)
    {
        if (inputOffset == input.size()) {
            input.clear();
            inputOffset = 0;
        } else if (inputOffset >= kContentDecoderPieceBytes) {
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(inputOffset));
            inputOffset = 0;
        }
        input.insert(input.end(), bytes, bytes + length);
    }

    // Whether the stage can make nothing more without more input: before it
    // started, and after a stream's end, it needs the two bytes that tell
    // what comes; in a stream, an inflate that filled its room may hold more
    // output.
    bool needsInput() const
    {
        if (!started() || ended)
            return inputLeft() < 2;
        return inputLeft() == 0 && !outputWasFull;
    }

    // Nothing started, or every stream ended with nothing after it.
    bool atEnd() const { return inputLeft() == 0 && (!started() || ended); }

    Coding coding;
    Format format = Format::Unknown;
    z_stream stream{};
    bool ended = false;
    bool outputWasFull = false;
    // Bytes handed on so far.
    size_t decoded = 0;
    std::vector<uint8_t> input;
    size_t inputOffset = 0;
    // Room for what the stage before hands on at once; made at the first
    // refill.
    std::vector<uint8_t> piece;
};

ContentDecoder::ContentDecoder() : output_(kContentDecoderPieceBytes) {}

ContentDecoder::~ContentDecoder() = default;

const char* ContentDecoder::acceptedCodings()
{
    return "gzip, deflate";
}

std::unique_ptr<ContentDecoder> ContentDecoder::make(std::string_view contentEncoding, std::string& error)
{
    error.clear();
    std::vector<Stage::Coding> applied;
    while (true) {
        const size_t comma = contentEncoding.find(',');
        const std::string_view coding = trimCoding(contentEncoding.substr(0, comma));
        if (coding.empty() || sameCoding(coding, "identity")) {
            // Nothing to undo.
        } else if (sameCoding(coding, "gzip") || sameCoding(coding, "x-gzip")) {
            applied.push_back(Stage::Coding::Gzip);
        } else if (sameCoding(coding, "deflate")) {
            applied.push_back(Stage::Coding::Deflate);
        } else {
            error = "the content coding \"" + shownCoding(coding) + "\" is not supported";
            return nullptr;
        }
        if (applied.size() > kMaxCodings) {
            error = "the body names more than " + std::to_string(kMaxCodings) + " content codings";
            return nullptr;
        }
        if (comma == std::string_view::npos)
            break;
        contentEncoding.remove_prefix(comma + 1);
    }
    if (applied.empty())
        return nullptr;
    std::unique_ptr<ContentDecoder> decoder(new ContentDecoder());
    // The coding applied last is undone first.
    for (auto coding = applied.rbegin(); coding != applied.rend(); ++coding)
        decoder->stages_.push_back(std::make_unique<Stage>(*coding));
    return decoder;
}

void ContentDecoder::feed(const uint8_t* bytes, size_t length)
{
    // Bytes after a stream's end are fed too: they are another member or
    // the body's fault, and either way the body must not go on unread.
    if (failed_ || length == 0)
        return;
    stages_.front()->append(bytes, length);
    mayHoldMore_ = true;
}

bool ContentDecoder::holdsInput() const
{
    return !failed_ && mayHoldMore_;
}

bool ContentDecoder::drain(size_t budget, const Sink& sink)
{
    if (failed_)
        return false;
    if (budget == 0)
        return true;
    workLeft_ = budget;
    while (workLeft_ > 0) {
        size_t produced = 0;
        if (!pull(stages_.size() - 1, output_.data(), output_.size(), produced))
            return false;
        if (produced == 0)
            break;
        sink(output_.data(), produced);
    }
    // A drain that used its budget may have left work; one that stopped
    // short ran out of input.
    mayHoldMore_ = workLeft_ == 0;
    return true;
}

bool ContentDecoder::finish()
{
    if (failed_)
        return false;
    for (const auto& stage : stages_) {
        if (stage->atEnd())
            continue;
        fail(stage->ended ? "bytes follow the end of its compressed data" : "its compressed data ends early");
        return false;
    }
    return true;
}

bool ContentDecoder::refill(size_t index, bool& got)
{
    Stage& stage = *stages_[index];
    stage.piece.resize(kContentDecoderPieceBytes);
    size_t produced = 0;
    if (!pull(index - 1, stage.piece.data(), stage.piece.size(), produced))
        return false;
    got = produced > 0;
    if (got)
        stage.append(stage.piece.data(), produced);
    return true;
}

bool ContentDecoder::start(Stage& stage)
{
    const uint8_t first = stage.input[stage.inputOffset];
    const uint8_t second = stage.input[stage.inputOffset + 1];
    // A gzip member, a zlib stream, or (a common mistake for "deflate") a
    // raw deflate stream without either wrapper.
    Stage::Format format = Stage::Format::Unknown;
    int windowBits = 0;
    if (first == 0x1F && second == 0x8B) {
        format = Stage::Format::Gzip;
        windowBits = MAX_WBITS + 16;
    } else if ((first & 0x0F) == Z_DEFLATED && ((first << 8) | second) % 31 == 0) {
        format = Stage::Format::Zlib;
        windowBits = MAX_WBITS;
    } else if (stage.coding == Stage::Coding::Deflate) {
        format = Stage::Format::Raw;
        windowBits = -MAX_WBITS;
    }
    if (format == Stage::Format::Unknown) {
        fail("the body is not gzip data");
        return false;
    }
    if (inflateInit2(&stage.stream, windowBits) != Z_OK) {
        fail("no memory to decode the body");
        return false;
    }
    stage.format = format;
    return true;
}

bool ContentDecoder::startNextMember(Stage& stage)
{
    // A gzip file is a series of members; a zlib or raw stream is one.
    const bool member = stage.format == Stage::Format::Gzip && stage.input[stage.inputOffset] == 0x1F &&
                        stage.input[stage.inputOffset + 1] == 0x8B;
    if (!member) {
        fail("bytes follow the end of its compressed data");
        return false;
    }
    if (inflateReset(&stage.stream) != Z_OK) {
        fail("the body does not decode");
        return false;
    }
    stage.ended = false;
    return true;
}

bool ContentDecoder::pull(size_t index, uint8_t* out, size_t room, size_t& produced)
{
    Stage& stage = *stages_[index];
    produced = 0;
    while (produced < room && workLeft_ > 0) {
        if (stage.needsInput()) {
            bool got = false;
            if (index == 0)
                break;
            if (!refill(index, got))
                return false;
            if (!got)
                break;
            continue;
        }
        if (!stage.started() && !start(stage))
            return false;
        if (stage.ended && !startNextMember(stage))
            return false;
        // What one inflate may take in and hand on stays within the work
        // left (a step of one byte each at least).
        const size_t inputStep = std::min(stage.inputLeft(), std::max<size_t>(workLeft_ / 2, 1));
        const size_t roomStep = std::min(room - produced, std::max<size_t>(workLeft_ - inputStep, 1));
        // zlib counts in unsigned int; the pieces stay far below that.
        stage.stream.next_in = stage.input.data() + stage.inputOffset;
        stage.stream.avail_in = static_cast<uInt>(std::min<size_t>(inputStep, UINT_MAX));
        stage.stream.next_out = out + produced;
        stage.stream.avail_out = static_cast<uInt>(std::min<size_t>(roomStep, UINT_MAX));
        const uInt availInBefore = stage.stream.avail_in;
        const uInt availOutBefore = stage.stream.avail_out;
        const int status = inflate(&stage.stream, Z_NO_FLUSH);
        const size_t used = availInBefore - stage.stream.avail_in;
        const size_t made = availOutBefore - stage.stream.avail_out;
        stage.inputOffset += used;
        produced += made;
        work_ += used + made;
        workLeft_ -= std::min(workLeft_, used + made);
        stage.decoded += made;
        if (stage.decoded > decodedLimit_) {
            passedLimit_ = true;
            fail("it decodes to more than " + std::to_string(decodedLimit_) + " bytes");
            return false;
        }
        stage.outputWasFull = stage.stream.avail_out == 0;
        if (status == Z_STREAM_END) {
            // What follows, now or later, is another member or a fault.
            stage.ended = true;
            stage.outputWasFull = false;
            continue;
        }
        if (status == Z_NEED_DICT || status == Z_DATA_ERROR) {
            fail(stage.stream.msg ? std::string("the body does not decode: ") + stage.stream.msg
                                  : std::string("the body does not decode"));
            return false;
        }
        if (status == Z_MEM_ERROR) {
            fail("no memory to decode the body");
            return false;
        }
        // Z_BUF_ERROR: nothing more without more input. Input that made no
        // progress at all would not make any at the next call either.
        if (used == 0 && made == 0) {
            stage.outputWasFull = false;
            if (stage.inputLeft() > 0)
                break;
        }
    }
    return true;
}

void ContentDecoder::fail(std::string reason)
{
    failed_ = true;
    error_ = std::move(reason);
}

} // namespace platform
