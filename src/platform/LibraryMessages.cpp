/*
 * Routes GLib's structured log and SDL's log output into the engine log. Both writers hide URLs
 * through Url::redacted and run inside guardedCall, so nothing unwinds into the libraries.
 * Installation happens once per process.
 */
#include "platform/LibraryMessages.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/net/Url.h"

#include <SDL.h>
#include <glib.h>

#include <mutex>
#include <string>
#include <string_view>

namespace platform {

namespace {

const char* glibDomainOf(const GLogField* fields, gsize count)
{
    // In GLib a length of -1 marks a NUL-terminated string; other field kinds are not used as the
    // domain.
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            return static_cast<const char*>(fields[i].value);
    }
    return nullptr;
}

// GLib's own format ("GLib-GIO-WARNING **: ...") without its colours.
GLogWriterOutput glibToLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    // GLib's default filtering applies, and a dropped message still counts as handled so GLib adds
    // no output of its own.
    if (g_log_writer_default_would_drop(level, glibDomainOf(fields, count)))
        return G_LOG_WRITER_HANDLED;
    gchar* formatted = g_log_writer_format_fields(level, fields, count, FALSE);
    if (!formatted)
        return G_LOG_WRITER_UNHANDLED;
    guardedCall("GLib's log writer", [formatted] {
        std::string_view text(formatted);
        // Leading and trailing newlines are stripped because Log::line adds its own line end.
        while (!text.empty() && text.front() == '\n')
            text.remove_prefix(1);
        while (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        Log::line(Url::redacted(text));
    });
    // The formatted text is freed whether or not the log call threw.
    g_free(formatted);
    return G_LOG_WRITER_HANDLED;
}

void sdlToLog(void*, int, SDL_LogPriority, const char* message)
{
    // A null message is logged as an empty one after the "SDL: " prefix.
    guardedCall("SDL's log output", [message] { Log::line("SDL: " + Url::redacted(message ? message : "")); });
}

} // namespace

void LibraryMessages::forwardToLog()
{
    // GLib takes a writer only once per process.
    static std::once_flag once;
    // A second call installs neither writer again.
    std::call_once(once, [] {
        g_log_set_writer_func(&glibToLog, nullptr, nullptr);
        SDL_LogSetOutputFunction(&sdlToLog, nullptr);
    });
}

} // namespace platform
