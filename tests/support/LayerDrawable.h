#pragma once

#include <GLES2/gl2.h>

namespace platform {
class GLLayer;
}

// What a GL view makes to draw into a layer: a new renderbuffer with the
// layer's storage, attached to a new framebuffer, both left bound. False
// when the layer gives no storage or the framebuffer is not complete.
bool makeLayerDrawable(platform::GLLayer& layer, GLuint& renderbuffer, GLuint& framebuffer);
