/*
 * Saves one piece of GL state in each scope's constructor and puts it back in its destructor, so
 * nested scopes unwind in reverse order of creation. The scissor and write-mask scopes also open
 * their state for the enclosed work. Every query and restore acts on whichever GL context is
 * current, so the same context must be current at both ends of a scope.
 */
#include "canvas/QZGLState.h"

#include "canvas/texture/QZPixelStoreScope.h"

#include <GLES3/gl3.h>

#include <algorithm>

GLint glInteger(GLenum name)
{
    // Sixteen zeroed slots give room to names such as GL_SCISSOR_BOX that write several integers;
    // only the first is returned.
    GLint values[16] = {};
    glGetIntegerv(name, values);
    return values[0];
}

GLenum glTextureBindTarget(GLenum target)
{
    // Any other target, such as GL_TEXTURE_CUBE_MAP_POSITIVE_X, maps to GL_TEXTURE_CUBE_MAP, the
    // one binding a face can be bound through.
    return target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
}

namespace {

GLenum bindingNameFor(GLenum bindTarget)
{
    return bindTarget == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP;
}

} // namespace

QZTextureBindingScope::QZTextureBindingScope(GLenum target)
    : bindTarget_(glTextureBindTarget(target)), previous_(glInteger(bindingNameFor(bindTarget_)))
{
}

QZTextureBindingScope::~QZTextureBindingScope()
{
    glBindTexture(bindTarget_, static_cast<GLuint>(previous_));
}

QZFramebufferBindingScope::QZFramebufferBindingScope() : separate_(QZPixelStoreScope::contextIsES3())
{
    draw_ = glInteger(separate_ ? GL_DRAW_FRAMEBUFFER_BINDING : GL_FRAMEBUFFER_BINDING);
    // Under ES 2 there is a single binding, so read mirrors draw and the destructor rebinds only
    // GL_FRAMEBUFFER.
    read_ = separate_ ? glInteger(GL_READ_FRAMEBUFFER_BINDING) : draw_;
}

QZFramebufferBindingScope::~QZFramebufferBindingScope()
{
    if (!separate_) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(draw_));
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
}

QZScissorScope::QZScissorScope() : enabled_(glIsEnabled(GL_SCISSOR_TEST))
{
    GLint box[16] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    std::copy_n(box, 4, box_);
    glDisable(GL_SCISSOR_TEST);
}

QZScissorScope::~QZScissorScope()
{
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (enabled_)
        glEnable(GL_SCISSOR_TEST);
}

QZWriteMaskScope::QZWriteMaskScope()
    : stencilFront_(glInteger(GL_STENCIL_WRITEMASK)), stencilBack_(glInteger(GL_STENCIL_BACK_WRITEMASK))
{
    GLboolean color[16] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, color);
    std::copy_n(color, 4, color_);
    GLboolean depth[16] = {GL_TRUE};
    glGetBooleanv(GL_DEPTH_WRITEMASK, depth);
    depth_ = depth[0];

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    // The masks are saved per face, so differing front and back masks come back apart; opening
    // them sets both faces with one call.
    glStencilMask(~0u);
}

QZWriteMaskScope::~QZWriteMaskScope()
{
    glColorMask(color_[0], color_[1], color_[2], color_[3]);
    glDepthMask(depth_);
    glStencilMaskSeparate(GL_FRONT, static_cast<GLuint>(stencilFront_));
    glStencilMaskSeparate(GL_BACK, static_cast<GLuint>(stencilBack_));
}
