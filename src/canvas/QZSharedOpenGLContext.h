#pragma once

#include <memory>

namespace platform {
class GLContext;
class GLShareGroup;
} // namespace platform

// What all 2D drawing shares: the 2D GL context and its share group (every
// WebGL context joins that group). One object at a time, made on the first
// request and not held by the class: it lives while someone holds it.
class QZSharedOpenGLContext {
public:
    static std::shared_ptr<QZSharedOpenGLContext> instance();
    ~QZSharedOpenGLContext();

    const std::shared_ptr<platform::GLContext>& glContext2D() const { return glContext2D_; }
    platform::GLShareGroup* glSharegroup() const { return glSharegroup_; }

private:
    QZSharedOpenGLContext();

    std::shared_ptr<platform::GLContext> glContext2D_;
    platform::GLShareGroup* glSharegroup_ = nullptr; // not held: the context holds its group
};
