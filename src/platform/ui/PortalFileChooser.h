#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Asks the desktop's file chooser (the XDG desktop portal over the session
// bus, through GIO) for one image file. The answer comes on the main loop:
// the chosen path, or none when the user cancelled; `answered` is false
// when no portal answered at all (no session bus, no portal service), so
// the caller can fall back. Letting go of the chooser closes the request
// and drops the answer. Main thread only.
class PortalFileChooser {
public:
    using Completion = std::function<void(bool answered, std::optional<std::string> path)>;

    static std::unique_ptr<PortalFileChooser> open(const std::string& title, const std::string& folder,
                                                   Completion completion);
    ~PortalFileChooser();
    PortalFileChooser(const PortalFileChooser&) = delete;
    PortalFileChooser& operator=(const PortalFileChooser&) = delete;

    struct State;

private:
    PortalFileChooser() = default;
    std::shared_ptr<State> state_;
};

} // namespace platform
