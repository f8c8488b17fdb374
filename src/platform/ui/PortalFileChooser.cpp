/*
 * Asks the desktop file chooser portal, over the session D-Bus, for one PNG or JPEG file and
 * reports the outcome once through a completion. open builds a shared State and requests the bus;
 * onBus works out the request path, subscribes to its Response signal, then calls OpenFile;
 * onResponse turns the first returned URI into a local file name. The asynchronous GIO calls carry
 * only a weak_ptr, so dropping the chooser frees the State. The State's destructor then cancels
 * pending calls, unsubscribes and closes a dialog still open.
 */
#include "platform/ui/PortalFileChooser.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"

#include <gio/gio.h>

#include <atomic>
#include <string>

namespace platform {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr int kCallTimeoutMs = 5000;

} // namespace

struct PortalFileChooser::State {
    Completion completion;
    std::string title;
    std::string folder;
    std::string token;
    // One cancellable serves both the bus lookup and the OpenFile call, so cancelling it in the
    // destructor stops whichever is pending.
    GCancellable* cancellable = g_cancellable_new();
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::string requestPath;
    bool finished = false;

    ~State()
    {
        g_cancellable_cancel(cancellable);
        if (bus && subscription)
            g_dbus_connection_signal_unsubscribe(bus, subscription);
        // Close is sent only when a request was made and no answer has come yet.
        if (bus && !finished && !requestPath.empty()) {
            // Close the dialog the portal may still show.
            g_dbus_connection_call(bus, kPortalName, requestPath.c_str(), "org.freedesktop.portal.Request", "Close",
                                   nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        }
        if (bus)
            g_object_unref(bus);
        g_object_unref(cancellable);
    }

    // The finished flag keeps the completion to one call. answered false means no portal could be
    // reached; answered true with no path means the user gave no usable file.
    void finish(bool answered, std::optional<std::string> path)
    {
        if (finished)
            return;
        finished = true;
        Completion done = std::move(completion);
        if (done)
            guardedCall("the file chooser's completion", [&] { done(answered, std::move(path)); });
    }
};

namespace {

// The user data of one pending GIO call: the state, unless it went.
using Pending = std::weak_ptr<PortalFileChooser::State>;

void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data)
{
    // The signal gets the raw State pointer, not a Pending; the subscription lasts until the
    // State's destructor removes it.
    auto* state = static_cast<PortalFileChooser::State*>(data);
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    std::optional<std::string> path;
    // Only response 0 with a uris entry can yield a path; any other response still counts as
    // answered, with no path.
    if (response == 0 && results) {
        const gchar** uris = nullptr;
        if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris && uris[0]) {
            // Only the first URI is used, and one that is not a local file gives no path.
            if (gchar* file = g_filename_from_uri(uris[0], nullptr, nullptr)) {
                path = file;
                g_free(file);
            }
        }
        g_free(uris);
    }
    if (results)
        g_variant_unref(results);
    state->finish(true, std::move(path));
}

void onOpened(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes ownership of the Pending allocated for this call, so it is freed on every return path.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    std::shared_ptr<PortalFileChooser::State> state = pending->lock();
    // On success the reply, the request's object path, is dropped; the answer arrives through the
    // Response signal subscribed before the call.
    if (!reply) {
        if (state) {
            Log::line(std::string("PortalFileChooser: no file chooser answered: ") + error->message);
            state->finish(false, std::nullopt);
        }
        g_error_free(error);
        return;
    }
    g_variant_unref(reply);
}

void onBus(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    std::shared_ptr<PortalFileChooser::State> state = pending->lock();
    // With the chooser already gone, a bus that did arrive is still released and nothing is
    // reported.
    if (!bus || !state) {
        if (state) {
            Log::line(std::string("PortalFileChooser: no session bus: ") + (error ? error->message : "?"));
            state->finish(false, std::nullopt);
        }
        if (error)
            g_error_free(error);
        if (bus)
            g_object_unref(bus);
        return;
    }
    // The State now owns this bus reference and releases it in its destructor.
    state->bus = bus;
    // The request's object path follows from our bus name and the token;
    // listen before asking, so that no answer is missed.
    std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) + 1 : "";
    for (char& c : sender) {
        if (c == '.')
            c = '_';
    }
    state->requestPath = std::string(kPortalPath) + "/request/" + sender + "/" + state->token;
    state->subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, "org.freedesktop.portal.Request", "Response", state->requestPath.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, &onResponse, state.get(), nullptr);

    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(state->token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    g_variant_builder_add(&options, "{sv}", "filters",
                          g_variant_new_parsed("[('Images', [(uint32 1, 'image/png'), (uint32 1, 'image/jpeg')])]"));
    // The folder is sent as a nul-terminated byte string.
    if (!state->folder.empty()) {
        g_variant_builder_add(&options, "{sv}", "current_folder",
                              g_variant_new_bytestring(state->folder.c_str()));
    }
    // The empty first argument is the parent window; the Pending allocated here is freed by
    // onOpened.
    g_dbus_connection_call(bus, kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
                           g_variant_new("(ssa{sv})", "", state->title.c_str(), &options), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, state->cancellable, &onOpened,
                           new Pending(state));
}

} // namespace

std::unique_ptr<PortalFileChooser> PortalFileChooser::open(const std::string& title, const std::string& folder,
                                                           Completion completion)
{
    // Atomic, so tokens stay distinct across concurrent opens in one process.
    static std::atomic<unsigned> serial{0};
    std::unique_ptr<PortalFileChooser> chooser(new PortalFileChooser());
    chooser->state_ = std::make_shared<State>();
    chooser->state_->completion = std::move(completion);
    chooser->state_->title = title;
    chooser->state_->folder = folder;
    chooser->state_->token = "tiku" + std::to_string(++serial);
    // The Pending is freed by onBus, which finishes with an error when no session bus can be had.
    g_bus_get(G_BUS_TYPE_SESSION, chooser->state_->cancellable, &onBus, new Pending(chooser->state_));
    return chooser;
}

// Releasing state_ frees the State unless a callback holds it at that moment, and its destructor
// cancels and cleans up.
PortalFileChooser::~PortalFileChooser() = default;

} // namespace platform
