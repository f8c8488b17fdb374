#pragma once

#include "canvas/shaders/QZGLProgram2D.h"

// The radial gradient program: the 2D program plus the two circles' uniforms.
class QZGLProgram2DRadialGradient : public QZGLProgram2D {
public:
    static std::unique_ptr<QZGLProgram2DRadialGradient> createWithVertexShaderSource(std::string_view vertexSource,
                                                                                     std::string_view fragmentSource);

    // Locations of `inner` (x0, y0, r0) and `diff` (x1 - x0, y1 - y0, r1 - r0).
    GLint inner() const { return inner_; }
    GLint diff() const { return diff_; }

protected:
    QZGLProgram2DRadialGradient() = default;
    void getUniforms() override;

private:
    GLint inner_ = -1;
    GLint diff_ = -1;
};
