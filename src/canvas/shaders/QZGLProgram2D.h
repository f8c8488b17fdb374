#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <string_view>

// One program of the 2D renderer: the common vertex shader joined with one
// fragment shader, the vertex attributes bound to their fixed locations and
// the uniforms looked up. Making one never fails: a program whose shaders
// did not compile or link keeps its name, says why in the log and draws
// nothing. A GL context of the shared group must be current.
class QZGLProgram2D {
public:
    static std::unique_ptr<QZGLProgram2D> createWithVertexShaderSource(std::string_view vertexSource,
                                                                       std::string_view fragmentSource);
    // The shaders come from files of the resource folder (unused by the
    // engine; kept for shader experiments).
    static std::unique_ptr<QZGLProgram2D> createWithVertexShaderFile(const std::string& vertexFile,
                                                                     const std::string& fragmentFile);
    virtual ~QZGLProgram2D();

    QZGLProgram2D(const QZGLProgram2D&) = delete;
    QZGLProgram2D& operator=(const QZGLProgram2D&) = delete;

    // The shader's name, or 0 when it did not compile (GL's log is logged).
    static GLuint compileShaderSource(std::string_view source, GLenum type);
    static GLuint compileShaderFile(const std::string& file, GLenum type);
    // Links and logs GL's report when linking failed.
    static void linkProgram(GLuint program);

    GLuint program() const { return program_; }
    // Location of the uniform `screen`; -1 when the program has none.
    GLint screen() const { return screen_; }

protected:
    QZGLProgram2D() = default;

    // Creates, attaches, binds, links and looks up; the uniform lookup goes
    // through the virtual getUniforms, so it runs after construction.
    void initWithShaders(GLuint vertexShader, GLuint fragmentShader);
    void initWithSources(std::string_view vertexSource, std::string_view fragmentSource);
    virtual void bindAttributeLocations();
    virtual void getUniforms();

private:
    GLuint program_ = 0;
    GLint screen_ = -1;
};
