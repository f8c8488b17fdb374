#include "platform/runloop/FileDescriptorSource.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/GLibSource.h"

#include <glib-unix.h>
#include <glib.h>
#include <poll.h>

#include <exception>
#include <string>

namespace platform {

namespace {

struct PollBit {
    short poll;
    GIOCondition glib;
};

// GLib's condition bits are poll's on Linux, but the mapping is spelled out
// rather than assumed.
constexpr PollBit pollBits[] = {
    {POLLIN, G_IO_IN},
    {POLLOUT, G_IO_OUT},
    {POLLPRI, G_IO_PRI},
    {POLLERR, G_IO_ERR},
    {POLLHUP, G_IO_HUP},
    {POLLNVAL, G_IO_NVAL},
};

GIOCondition toCondition(short events)
{
    int condition = 0;
    for (const PollBit& bit : pollBits) {
        if (events & bit.poll)
            condition |= bit.glib;
    }
    return static_cast<GIOCondition>(condition);
}

short toPollBits(GIOCondition condition)
{
    short events = 0;
    for (const PollBit& bit : pollBits) {
        if (condition & bit.glib)
            events = static_cast<short>(events | bit.poll);
    }
    return events;
}

// Owned by the GLib source, freed when it is destroyed; GLib holds it during
// a dispatch, so a callback may release its own FileDescriptorSource.
struct WatchCallback {
    std::function<bool(short)> fn;
    int fd = -1;
};

struct FdSource {
    GSource base;
    gpointer tag;
};

gboolean dispatchFd(GSource* source, GSourceFunc, gpointer data)
{
    auto* self = reinterpret_cast<FdSource*>(source);
    auto* callback = static_cast<WatchCallback*>(data);
    const short revents = toPollBits(g_source_query_unix_fd(source, self->tag));
    bool keep = false;
    guardedCall("FileDescriptorSource: the callback", [&] { keep = callback->fn && callback->fn(revents); });
    // A closed descriptor stays "ready" for ever: watching it further would
    // spin the loop.
    if (keep && (revents & POLLNVAL)) {
        Log::line("FileDescriptorSource: descriptor " + std::to_string(callback->fd) + " is not open; stopped watching it");
        keep = false;
    }
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean unusedCallback(gpointer)
{
    return G_SOURCE_REMOVE;
}

void freeWatchCallback(gpointer data)
{
    delete static_cast<WatchCallback*>(data);
}

GSourceFuncs fdFuncs = {nullptr, nullptr, &dispatchFd, nullptr, nullptr, nullptr};

} // namespace

struct FileDescriptorSource::State {
    GLibSource source;
};

std::unique_ptr<FileDescriptorSource> FileDescriptorSource::watch(int fd, short events, std::function<bool(short revents)> callback)
{
    std::unique_ptr<FileDescriptorSource> watcher(new FileDescriptorSource());
    watcher->state_ = std::make_unique<State>();
    if (fd < 0) {
        Log::line("FileDescriptorSource: cannot watch descriptor " + std::to_string(fd));
        return watcher;
    }
    GSource* source = g_source_new(&fdFuncs, sizeof(FdSource));
    reinterpret_cast<FdSource*>(source)->tag = g_source_add_unix_fd(source, fd, toCondition(events));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // The dispatch function reads the data itself; GLib only needs a function
    // to hold alongside it.
    g_source_set_callback(source, &unusedCallback, new WatchCallback{std::move(callback), fd}, &freeWatchCallback);
    watcher->state_->source = GLibSource(source);
    watcher->state_->source.attach();
    return watcher;
}

FileDescriptorSource::~FileDescriptorSource()
{
    remove();
}

void FileDescriptorSource::setEvents(short events)
{
    if (!state_ || !state_->source.isActive())
        return;
    GSource* source = state_->source.get();
    g_source_modify_unix_fd(source, reinterpret_cast<FdSource*>(source)->tag, toCondition(events));
}

void FileDescriptorSource::remove()
{
    if (state_)
        state_->source.reset();
}

} // namespace platform
