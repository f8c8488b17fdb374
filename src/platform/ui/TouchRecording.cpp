/*
 * Reads a recording of one finger as text lines of "<refresh> <phase> <x> <y>" and plays it back
 * into the shared touch tracker under its own key, timed by display refreshes. Parsing checks each
 * line against the ones before: refreshes never go down, began comes only while the finger is up,
 * and moved or ended only while it is down. load reads a file or a pipe up to a size limit and
 * then parses it. start notes the refresh count and makes a display link, and each refresh then
 * delivers every event that has come due, counting refreshes from 1 at start.
 */
#include "platform/ui/TouchRecording.h"

#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/net/Url.h"
#include "platform/system/FileReader.h"
#include "platform/ui/TouchTracker.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace platform {

namespace {

// The recording's one finger, apart from the window's fingers and mouse.
const TouchTracker::Key kRecordedFinger{std::numeric_limits<int64_t>::min(), 1};

// Digits only, so signs and spaces are refused; overflow gives ERANGE, and zero is refused because
// refreshes count from 1.
std::optional<uint64_t> parseRefresh(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value == 0)
        return std::nullopt;
    return static_cast<uint64_t>(value);
}

// The character filter still lets through text such as "1-2"; the end check refuses it, since
// strtod stops early. A value such as "1e39" is a finite double but too large for a float, so it
// is refused.
std::optional<float> parseCoordinate(const std::string& text)
{
    // Decimal only: strtod would also take "inf", "nan" and hexadecimal.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(value)
        || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(value);
}

// Stationary and cancelled cannot be recorded.
std::optional<Touch::Phase> parsePhase(const std::string& text)
{
    if (text == "began")
        return Touch::Phase::Began;
    if (text == "moved")
        return Touch::Phase::Moved;
    if (text == "ended")
        return Touch::Phase::Ended;
    return std::nullopt;
}

// Why the line cannot be an event after `previous`, or empty.
std::string parseLine(const std::string& line, const TouchRecording::Event* previous, bool fingerDown,
                      TouchRecording::Event& event)
{
    // A line needs exactly four whitespace-separated fields; a fifth field makes the line fail.
    std::istringstream fields(line);
    std::string refresh, phase, x, y, extra;
    if (!(fields >> refresh >> phase >> x >> y) || (fields >> extra))
        return "expected \"<refresh> <began|moved|ended> <x> <y>\"";
    const auto refreshNumber = parseRefresh(refresh);
    if (!refreshNumber)
        return "the refresh must be a whole number of at least 1, not " + Url::quotedOnOneLine(refresh);
    const auto touchPhase = parsePhase(phase);
    if (!touchPhase)
        return "the phase must be began, moved or ended, not " + Url::quotedOnOneLine(phase);
    const auto xValue = parseCoordinate(x);
    const auto yValue = parseCoordinate(y);
    if (!xValue || !yValue)
        return "x and y must be finite numbers, not " + Url::quotedOnOneLine(x + " " + y);
    // Equal refreshes are allowed, and such events play in the same refresh, in file order.
    if (previous && *refreshNumber < previous->refresh)
        return "refresh " + refresh + " comes after refresh " + std::to_string(previous->refresh);
    if (*touchPhase == Touch::Phase::Began && fingerDown)
        return "began while the finger is already down";
    if (*touchPhase != Touch::Phase::Began && !fingerDown)
        return phase + " while no finger is down";
    event = {*refreshNumber, *touchPhase, *xValue, *yValue};
    return {};
}

} // namespace

// Line numbers count every line, blank lines and '#' comments included, so errors name the line in
// the file. Empty text gives no events and no error.
std::optional<std::vector<TouchRecording::Event>> TouchRecording::parse(std::string_view text, std::string& error)
{
    std::vector<Event> events;
    bool fingerDown = false;
    size_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        ++lineNumber;
        // Refused before it is copied: no event needs a line this long.
        if (end - at > kMaxLineBytes) {
            error = "line " + std::to_string(lineNumber) + ": longer than " + std::to_string(kMaxLineBytes) +
                    " bytes";
            return std::nullopt;
        }
        std::string line(text.substr(at, end - at));
        // After a last line without a newline, this goes past the end and the loop stops, so no
        // empty line is added.
        at = end + 1;
        // A trailing '\r' on a data line is whitespace to the field reader as well.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Event event;
        const std::string fault = parseLine(line, events.empty() ? nullptr : &events.back(), fingerDown, event);
        if (!fault.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + fault;
            return std::nullopt;
        }
        // A recording may end with the finger still down; that is not refused.
        fingerDown = event.phase != Touch::Phase::Ended;
        events.push_back(event);
    }
    error.clear();
    return events;
}

std::unique_ptr<TouchRecording> TouchRecording::load(const std::string& path, std::string& error)
{
    std::string text;
    // A pipe serves as well as a file ("--input <(make-taps)").
    const FileReader::Result read = FileReader::read(path, kMaxFileBytes, text, FileReader::Streams::Accept);
    if (!read.ok()) {
        error = "--input " + Url::redactedOnOneLine(path) + ": the file cannot be read: " + read.reason;
        return nullptr;
    }
    // The parse error already starts with "line N:", so it follows the path.
    auto events = parse(text, error);
    if (!events) {
        error = "--input " + Url::redactedOnOneLine(path) + " " + error;
        return nullptr;
    }
    return std::make_unique<TouchRecording>(std::move(*events));
}

TouchRecording::TouchRecording(std::vector<Event> events) : events_(std::move(events))
{
}

TouchRecording::~TouchRecording()
{
    // The link's callback holds this object, so it must stop before the object goes.
    if (link_)
        link_->invalidate();
}

void TouchRecording::start()
{
    // A second start does nothing, even after playback has ended, since link_ stays set; an empty
    // recording never makes a link.
    if (link_ || events_.empty())
        return;
    refreshesBefore_ = DisplayRefresh::shared().refreshCount();
    link_ = DisplayLink::create([this] { deliverDue(); });
    link_->addToRunLoop();
}

void TouchRecording::deliverDue()
{
    // During a refresh the count is that of the refreshes before it.
    const uint64_t refresh = DisplayRefresh::shared().refreshCount() - refreshesBefore_ + 1;
    TouchTracker& tracker = TouchTracker::shared();
    // For example, with a count of 100 at start and 102 during a later refresh, the refresh is 3,
    // so every event up to refresh 3 plays now, including any from refreshes the link missed.
    while (next_ < events_.size() && events_[next_].refresh <= refresh) {
        const Event& event = events_[next_++];
        // Parsing admits only began, moved and ended, so the last branch is ended.
        if (event.phase == Touch::Phase::Began)
            tracker.down(kRecordedFinger, event.x, event.y);
        else if (event.phase == Touch::Phase::Moved)
            tracker.move(kRecordedFinger, event.x, event.y);
        else
            tracker.up(kRecordedFinger, event.x, event.y);
    }
    // Nothing more to play: the link need not keep the refresh going.
    if (next_ == events_.size())
        link_->invalidate();
}

} // namespace platform
