#pragma once

namespace platform {

// The messages GLib and SDL write themselves (a warning of GLib's D-Bus
// code, an SDL error): each goes through the log as a line of its own, as
// FFmpeg's do, rather than straight to standard error, with the whole user
// information of every address in it hidden (Url::redacted), as a library
// names addresses with their passwords. What each library would leave out by
// default (GLib's debug messages unless G_MESSAGES_DEBUG asks for them,
// SDL's below its priority) is left out still. Call once at process start;
// later calls change nothing.
class LibraryMessages {
public:
    static void forwardToLog();
};

} // namespace platform
