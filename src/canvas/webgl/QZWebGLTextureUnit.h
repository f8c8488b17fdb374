#pragma once

#include "host/QZProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>

class QZTexture;

// One of the eight texture units of a WebGL context binding: what the
// script bound to TEXTURE_2D and TEXTURE_CUBE_MAP on it. The unit holds its
// textures itself, so a texture the script deleted while bound stays valid
// for the unit; the script objects are protected while stored.
struct QZWebGLTextureUnit {
    std::shared_ptr<QZTexture> texture;
    QZProtectedValue jsTexture;
    std::shared_ptr<QZTexture> cubeMap;
    QZProtectedValue jsCubeMap;

    // Lets go of both script objects (context null: only forgets them).
    void releaseScriptObjects(JSContextRef context)
    {
        jsTexture.release(context);
        jsCubeMap.release(context);
    }
};
