#pragma once

#include <memory>

namespace platform {

class GLShareGroup;

// An OpenGL ES context (asked for as ES 2; Mesa gives 3.x, which the
// engine keeps for multisample resolve). Contexts of one share group share
// textures, programs, renderbuffers and framebuffers. Headless contexts
// live on Mesa's surfaceless EGL display; in a window they are made on the
// window's surface (GLBackend chooses).
class GLContext : public std::enable_shared_from_this<GLContext> {
public:
    // Joins the share group, or starts a new one when none is given.
    // Returns null when no context can be made.
    static std::shared_ptr<GLContext> create(std::shared_ptr<GLShareGroup> group = nullptr);
    ~GLContext();

    std::shared_ptr<GLShareGroup> shareGroup() const;

    // Makes the context current on the calling thread (none with null). The
    // current-context record holds the context until another is made current.
    static bool setCurrent(std::shared_ptr<GLContext> context);
    static GLContext* current();

    void* nativeHandle() const;

private:
    GLContext() = default;
    std::shared_ptr<GLShareGroup> group_;
    void* handle_ = nullptr;
};

} // namespace platform
