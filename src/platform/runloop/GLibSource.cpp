/*
 * Owns one GSource reference: a move hands it over and leaves the other wrapper empty, attach adds
 * it to a main context, and reset destroys it and drops the reference.
 */
#include "platform/runloop/GLibSource.h"

#include <glib.h>

#include <utility>

namespace platform {

GLibSource::GLibSource(GLibSource&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}

GLibSource& GLibSource::operator=(GLibSource&& other) noexcept
{
    if (this != &other) {
        // The source held before is destroyed first, so overwriting does not leak it.
        reset();
        source_ = std::exchange(other.source_, nullptr);
    }
    return *this;
}

void GLibSource::attach(GMainContext* context)
{
    if (source_)
        g_source_attach(source_, context ? context : g_main_context_default());
}

void GLibSource::reset()
{
    GSource* source = std::exchange(source_, nullptr);
    if (!source)
        return;
    // Destroying removes it from its context even if other references keep it alive.
    g_source_destroy(source);
    g_source_unref(source);
}

bool GLibSource::isActive() const
{
    // False once GLib has destroyed it, such as after a dispatch returns G_SOURCE_REMOVE.
    return source_ && !g_source_is_destroyed(source_);
}

} // namespace platform
