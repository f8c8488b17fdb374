#pragma once

typedef struct _GSource GSource;
typedef struct _GMainContext GMainContext;

namespace platform {

// Our reference to a GLib source. Letting go (reset, or destruction) takes
// the source out of its loop and drops the reference, so a source never
// outlives its owner and never fires after it. Move-only. Main thread.
class GLibSource {
public:
    GLibSource() = default;
    // Takes over the reference a g_*_source_new call returned.
    explicit GLibSource(GSource* adopted) : source_(adopted) {}
    ~GLibSource() { reset(); }
    GLibSource(GLibSource&& other) noexcept;
    GLibSource& operator=(GLibSource&& other) noexcept;
    GLibSource(const GLibSource&) = delete;
    GLibSource& operator=(const GLibSource&) = delete;

    // Attaches to the context (null: the default one).
    void attach(GMainContext* context = nullptr);
    // Safe when the source's own callback is running, and re-entrant: the
    // field is cleared before the source's data is freed.
    void reset();

    GSource* get() const { return source_; }
    explicit operator bool() const { return source_ != nullptr; }
    // Held and still in a loop (a one-shot source leaves by itself).
    bool isActive() const;

private:
    GSource* source_ = nullptr;
};

} // namespace platform
