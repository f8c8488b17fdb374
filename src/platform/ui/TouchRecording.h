#pragma once

#include "platform/ui/Touch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DisplayLink;

// Touches read from a text file (--input) and played back as one finger
// through the same road as a real one (the touch tracker), each at its
// display refresh; with fixed steps a run is then repeatable. One event a
// line: "<refresh> <began|moved|ended> <x> <y>", refresh 1 being the run's
// first, x and y in screen points. Blank lines and lines starting with "#"
// are skipped. Refreshes may not go back, and the finger must be down for
// moved and ended and up for began. A line may hold at most kMaxLineBytes
// bytes and the file at most kMaxFileBytes. Main thread only.
class TouchRecording {
public:
    // An hour of a finger moving at every refresh takes under 8 MiB.
    static constexpr uint64_t kMaxFileBytes = uint64_t(16) * 1024 * 1024;
    // Room for any event with comments or spaces around it.
    static constexpr size_t kMaxLineBytes = 4096;

    struct Event {
        uint64_t refresh = 0;
        Touch::Phase phase = Touch::Phase::Began;
        float x = 0;
        float y = 0;
    };

    // The events of a text, or none with the first fault and its line
    // number in `error`.
    static std::optional<std::vector<Event>> parse(std::string_view text, std::string& error);
    // The recording of a file, or none with what is wrong in `error`.
    static std::unique_ptr<TouchRecording> load(const std::string& path, std::string& error);

    explicit TouchRecording(std::vector<Event> events);
    ~TouchRecording();
    TouchRecording(const TouchRecording&) = delete;
    TouchRecording& operator=(const TouchRecording&) = delete;

    // Plays the events from the next display refresh on, which counts as
    // refresh 1. Started before the views' links, so the touches of a
    // refresh arrive before the views draw it.
    void start();
    // Events handed on so far.
    size_t delivered() const { return next_; }

private:
    void deliverDue();

    std::vector<Event> events_;
    size_t next_ = 0;
    uint64_t refreshesBefore_ = 0;
    std::shared_ptr<DisplayLink> link_;
};

} // namespace platform
