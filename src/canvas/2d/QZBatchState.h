#pragma once

#include <GLES2/gl2.h>

#include <array>

class QZGLProgram2D;
class QZTexture;

// Everything that must stay the same for vertices to share one draw call.
// The 2D context compares the wanted state with the batch's in one place and
// draws the batch when they differ; the push calls themselves check nothing.
struct QZBatchState {
    const QZTexture* texture = nullptr;
    const QZGLProgram2D* program = nullptr;
    GLenum blendSource = GL_ONE;
    GLenum blendDestination = GL_ONE_MINUS_SRC_ALPHA;
    // The radial gradient's inner circle and difference (x, y, r each);
    // meaningful only once set for the program in use.
    bool uniformsSet = false;
    std::array<float, 6> uniforms{};

    friend bool operator==(const QZBatchState&, const QZBatchState&) = default;
};
