#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The system log: one plain line per call, on standard error. Tests swap in a
// sink to read what was logged. Safe from any thread.
class Log {
public:
    using Sink = std::function<void(std::string_view)>;

    // The URLs in the text go without their user information (see
    // Url::redactedInText), whoever wrote them. A writer that names an
    // address it was given hides its user information first, whatever it
    // holds (Url::redacted).
    static void line(std::string_view text);
    // An empty sink restores standard error.
    static void setSink(Sink sink);
};

} // namespace platform
