/*
 * Builds the radial gradient program the same way as its base class, then, after the base class
 * looks up screen, fetches the inner and diff uniform locations.
 */
#include "canvas/shaders/QZGLProgram2DRadialGradient.h"

std::unique_ptr<QZGLProgram2DRadialGradient> QZGLProgram2DRadialGradient::createWithVertexShaderSource(
    std::string_view vertexSource, std::string_view fragmentSource)
{
    std::unique_ptr<QZGLProgram2DRadialGradient> program(new QZGLProgram2DRadialGradient());
    program->initWithSources(vertexSource, fragmentSource);
    return program;
}

void QZGLProgram2DRadialGradient::getUniforms()
{
    QZGLProgram2D::getUniforms();
    inner_ = glGetUniformLocation(program(), "inner");
    diff_ = glGetUniformLocation(program(), "diff");
}
