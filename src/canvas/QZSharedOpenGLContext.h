#pragma once

#include "canvas/QZVertex.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
class GLContext;
class GLShareGroup;
} // namespace platform

class QZGLProgram2D;
class QZGLProgram2DRadialGradient;

// What all 2D drawing shares: the 2D GL context and its share group (every
// WebGL context joins that group), the one client-side vertex buffer the
// current 2D context batches into, and the five 2D programs, each compiled
// on its first request. One object at a time, made on the first request and
// not held by the class: it lives while someone holds it. Main thread only.
class QZSharedOpenGLContext {
public:
    static constexpr size_t kVertexBufferBytes = 32768;
    // Whole vertices that fit; the buffer's last 8 bytes are never used.
    static constexpr int32_t kVertexBufferCapacity = static_cast<int32_t>(kVertexBufferBytes / sizeof(QZVertex));

    static std::shared_ptr<QZSharedOpenGLContext> instance();
    ~QZSharedOpenGLContext();

    QZSharedOpenGLContext(const QZSharedOpenGLContext&) = delete;
    QZSharedOpenGLContext& operator=(const QZSharedOpenGLContext&) = delete;

    const std::shared_ptr<platform::GLContext>& glContext2D() const { return glContext2D_; }
    platform::GLShareGroup* glSharegroup() const { return glSharegroup_; }

    // Zero-filled on the first request; the memory stays where it is while
    // this object lives, so 2D contexts may keep the pointer.
    QZVertex* vertexBuffer();
    // The buffer object each draw of the 2D batch hands the vertex buffer's
    // bytes to; made on the first request under the current GL context,
    // which must be of the shared group.
    GLuint vertexBufferObject();

    // Compiled on the first request under the current GL context, which must
    // be of the shared group. Never null; a program that failed to build
    // draws nothing.
    QZGLProgram2D* glProgram2DFlat();
    QZGLProgram2D* glProgram2DTexture();
    QZGLProgram2D* glProgram2DAlphaTexture();
    QZGLProgram2D* glProgram2DPattern();
    QZGLProgram2DRadialGradient* glProgram2DRadialGradient();

private:
    QZSharedOpenGLContext();

    std::unique_ptr<QZGLProgram2D> glProgram2DFlat_;
    std::unique_ptr<QZGLProgram2D> glProgram2DTexture_;
    std::unique_ptr<QZGLProgram2D> glProgram2DAlphaTexture_;
    std::unique_ptr<QZGLProgram2D> glProgram2DPattern_;
    std::unique_ptr<QZGLProgram2DRadialGradient> glProgram2DRadialGradient_;
    std::shared_ptr<platform::GLContext> glContext2D_;
    platform::GLShareGroup* glSharegroup_ = nullptr; // not held: the context holds its group
    std::unique_ptr<QZVertex[]> vertexBuffer_;
    GLuint vertexBufferObject_ = 0;
};
