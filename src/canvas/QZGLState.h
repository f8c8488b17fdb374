#pragma once

#include <GLES2/gl2.h>

// The canvas shares GL contexts with scripts (a WebGL context, the shared 2D
// context other canvases draw through), so a routine that changes state for
// its own work gives it back when it is done. These scopes borrow one piece
// of state each; the pixel-store scope sits with the texture code.

// One integer state value. Some names answer with several integers (and ES 3
// adds more), so the query writes into zeroed room to spare.
GLint glInteger(GLenum name);

// Cube-map faces upload through their face target but bind as a cube map.
GLenum glTextureBindTarget(GLenum target);

// The binding of a texture target (2D, or a cube map for any of its faces),
// given back when the scope ends.
class QZTextureBindingScope {
public:
    explicit QZTextureBindingScope(GLenum target);
    ~QZTextureBindingScope();
    QZTextureBindingScope(const QZTextureBindingScope&) = delete;
    QZTextureBindingScope& operator=(const QZTextureBindingScope&) = delete;

private:
    GLenum bindTarget_;
    GLint previous_;
};

// The framebuffer bindings; under ES 3 the read and draw bindings may
// differ (a multisample resolve in progress) and are given back apart.
class QZFramebufferBindingScope {
public:
    QZFramebufferBindingScope();
    ~QZFramebufferBindingScope();
    QZFramebufferBindingScope(const QZFramebufferBindingScope&) = delete;
    QZFramebufferBindingScope& operator=(const QZFramebufferBindingScope&) = delete;

private:
    bool separate_;
    GLint draw_ = 0;
    GLint read_ = 0;
};

// The scissor test and box; the test is off inside the scope, since a blit
// or clear of a whole buffer must not obey a script's scissor.
class QZScissorScope {
public:
    QZScissorScope();
    ~QZScissorScope();
    QZScissorScope(const QZScissorScope&) = delete;
    QZScissorScope& operator=(const QZScissorScope&) = delete;

private:
    GLboolean enabled_;
    GLint box_[4] = {};
};

// The colour, depth and stencil write masks; all open inside the scope,
// since a clear obeys them and a clip or a script may have left them shut.
class QZWriteMaskScope {
public:
    QZWriteMaskScope();
    ~QZWriteMaskScope();
    QZWriteMaskScope(const QZWriteMaskScope&) = delete;
    QZWriteMaskScope& operator=(const QZWriteMaskScope&) = delete;

private:
    GLboolean color_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean depth_ = GL_TRUE;
    GLint stencilFront_ = 0;
    GLint stencilBack_ = 0;
};
