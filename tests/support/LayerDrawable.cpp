/*
 * Builds the drawing target a GL view uses for a layer: a new renderbuffer, with storage the layer
 * supplies, attached as the colour target of a new framebuffer.
 */
#include "support/LayerDrawable.h"

#include "platform/gl/GLLayer.h"

bool makeLayerDrawable(platform::GLLayer& layer, GLuint& renderbuffer, GLuint& framebuffer)
{
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // On failure the new renderbuffer stays bound and no framebuffer is made.
    if (!layer.renderbufferStorage())
        return false;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}
