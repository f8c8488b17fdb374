#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The system log: one plain line per call, on standard error. Tests swap in a
// sink to read what was logged. Safe from any thread, and at exit. The one
// road to the standard streams: nothing else in the engine writes to them.
class Log {
public:
    using Sink = std::function<void(std::string_view)>;

    // The URLs in the text go without their user information (see
    // Url::redactedInText), whoever wrote them; the rest shows as written,
    // line breaks and all, as a script's own lines do. A writer that names
    // something it was given (a path, an address, an identifier) shows it
    // through Url::redactedOnOneLine: its whole user information hidden,
    // whatever it holds, and its control characters as "?".
    static void line(std::string_view text);
    // The same line straight to standard error, never to a sink: for a
    // report at exit, when whatever a sink reaches may be gone.
    static void lineAtExit(std::string_view text);
    // The program's own text (the usage --help asks for) on standard
    // output, as written but for the user information of its URLs, with
    // no line break added.
    static void output(std::string_view text);
    // An empty sink restores standard error.
    static void setSink(Sink sink);
};

} // namespace platform
