#pragma once

#include "canvas/webgl/QZWebGLTextureUnit.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <memory>

// What a WebGL context binding keeps between calls besides its registries:
// the eight texture units and the active one, the two unpack flags that
// uploads apply themselves, and the error the binding found without GL.
// The rows that need it take it explicitly.
struct QZWebGLState {
    static constexpr size_t kTextureUnitCount = 8;
    // The pixel-store names of the state the binding keeps itself.
    static constexpr GLenum kUnpackFlipY = 0x9240;
    static constexpr GLenum kUnpackPremultiplyAlpha = 0x9241;
    static constexpr GLenum kUnpackColorspaceConversion = 0x9243;

    std::array<QZWebGLTextureUnit, kTextureUnitCount> textureUnits{};
    size_t activeTexture = 0;
    bool unpackFlipY = false;
    bool premultiplyAlpha = false;
    // Reported by getError before GL's own; the first one wins, as in GL.
    GLenum syntheticError = GL_NO_ERROR;

    QZWebGLTextureUnit& activeUnit() { return textureUnits[activeTexture]; }
    // The texture that texParameter and getTexParameter address on the
    // active unit: its cube map or its 2D texture; none for other targets.
    std::shared_ptr<QZTexture> parameterTexture(GLenum target)
    {
        if (target == GL_TEXTURE_CUBE_MAP)
            return activeUnit().cubeMap;
        if (target == GL_TEXTURE_2D)
            return activeUnit().texture;
        return nullptr;
    }
    void synthesizeError(GLenum error)
    {
        if (syntheticError == GL_NO_ERROR)
            syntheticError = error;
    }
    GLenum takeSyntheticError()
    {
        const GLenum error = syntheticError;
        syntheticError = GL_NO_ERROR;
        return error;
    }
};
