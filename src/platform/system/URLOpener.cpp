/*
 * Decides which URLs may go to the desktop and starts xdg-open as a child process for them. open()
 * first refuses what Url::refusesAddress rejects. It then checks the scheme with isOpenable and
 * logs a refusal. In record-only mode it stores the URL instead of spawning. shared() returns one
 * instance for the whole process, so its mode and recorded list persist between callers.
 */
#include "platform/system/URLOpener.h"

#include "platform/Log.h"
#include "platform/net/Url.h"

#include <glib.h>
#include <spawn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

const char* const kOpenableSchemes[] = {"http", "https", "mailto"};

// Folds only ASCII capitals, so "HTTPS" matches "https"; the second argument must already be
// lowercase.
bool sameLetters(const std::string& text, const char* lowercase)
{
    if (text.size() != std::strlen(lowercase))
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowercase[i])
            return false;
    }
    return true;
}

// The exit status is ignored; only the child's pid is released.
void reapChild(GPid pid, gint, gpointer)
{
    g_spawn_close_pid(pid);
}

} // namespace

URLOpener& URLOpener::shared()
{
    static URLOpener opener;
    return opener;
}

bool URLOpener::isOpenable(const std::string& url)
{
    size_t colon = url.find(':');
    // The scheme is the text before the first colon; no colon, or nothing after it (a bare
    // "mailto:"), is refused.
    if (colon == std::string::npos || colon + 1 == url.size())
        return false;
    if (Url::refusedCharacter(url))
        return false;
    std::string scheme = url.substr(0, colon);
    for (const char* openable : kOpenableSchemes) {
        if (sameLetters(scheme, openable))
            return true;
    }
    return false;
}

bool URLOpener::open(const std::string& url)
{
    // Not openable either, but the line says why rather than blame the
    // scheme.
    if (Url::refusesAddress(url))
        return false;
    if (!isOpenable(url)) {
        Log::line("Error: Not opening the URL " + Url::redactedOnOneLine(url) +
                  ": only http, https and mailto URLs are opened.");
        return false;
    }
    if (recordOnly_) {
        recorded_.push_back(url);
        return true;
    }
    return spawn(url);
}

bool URLOpener::spawn(const std::string& url)
{
    std::string program = "xdg-open";
    std::string argument = url;
    // posix_spawnp wants non-const strings, so local copies supply writable buffers; the URL stays
    // a single argument.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Searches PATH for xdg-open and returns an error number instead of setting errno, hence
    // strerror(error).
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::line("Error: Could not open the URL " + Url::redactedOnOneLine(url) + ": " + std::strerror(error));
        return false;
    }
    // Reaped from the main run loop when it exits.
    g_child_watch_add(pid, reapChild, nullptr);
    return true;
}

} // namespace platform
