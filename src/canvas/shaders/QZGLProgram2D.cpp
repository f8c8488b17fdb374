/*
 * Builds the 2D GL programs from shader text or from resource files. Each path creates the program
 * name and compiles both shaders. Then initWithShaders attaches them, binds the attribute
 * locations, links, looks up the uniforms and drops the shader objects. Compile and link failures
 * are logged from GL's info log and leave a program name that exists but is not linked. Subclasses
 * change the lookup through the virtual getUniforms, which is why this work runs in init methods
 * called only after the object is fully built.
 */
#include "canvas/shaders/QZGLProgram2D.h"

#include "canvas/QZVertex.h"
#include "host/QZTextFile.h"

#include "platform/system/Bundle.h"
#include "platform/Log.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

std::string infoLog(GLint length, void (*get)(GLuint, GLsizei, GLsizei*, GLchar*), GLuint object)
{
    // The buffer gets one extra zeroed byte, so the text stays terminated whatever the driver
    // writes within length.
    std::vector<GLchar> buffer(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    get(object, length, &written, buffer.data());
    // A negative count from the driver is treated as an empty log.
    if (written < 0)
        written = 0;
    // The terminator is excluded: a log reported as 12 bytes, with 11 written, gives an
    // 11-character string.
    return std::string(buffer.data(), static_cast<size_t>(std::min<GLsizei>(written, length)));
}

} // namespace

std::unique_ptr<QZGLProgram2D> QZGLProgram2D::createWithVertexShaderSource(std::string_view vertexSource,
                                                                           std::string_view fragmentSource)
{
    std::unique_ptr<QZGLProgram2D> program(new QZGLProgram2D());
    // The program is returned even when compiling or linking failed; its name then draws nothing.
    program->initWithSources(vertexSource, fragmentSource);
    return program;
}

std::unique_ptr<QZGLProgram2D> QZGLProgram2D::createWithVertexShaderFile(const std::string& vertexFile,
                                                                         const std::string& fragmentFile)
{
    std::unique_ptr<QZGLProgram2D> program(new QZGLProgram2D());
    // The file path creates the program name itself, then shares the attach, bind and link step
    // with initWithSources.
    program->program_ = glCreateProgram();
    const GLuint vertexShader = compileShaderFile(vertexFile, GL_VERTEX_SHADER);
    const GLuint fragmentShader = compileShaderFile(fragmentFile, GL_FRAGMENT_SHADER);
    program->initWithShaders(vertexShader, fragmentShader);
    return program;
}

QZGLProgram2D::~QZGLProgram2D()
{
    // 0 means glCreateProgram failed.
    if (program_)
        glDeleteProgram(program_);
}

void QZGLProgram2D::initWithSources(std::string_view vertexSource, std::string_view fragmentSource)
{
    program_ = glCreateProgram();
    // The program name exists before compiling, so a failed compile still leaves a name to attach
    // to and link.
    const GLuint vertexShader = compileShaderSource(vertexSource, GL_VERTEX_SHADER);
    const GLuint fragmentShader = compileShaderSource(fragmentSource, GL_FRAGMENT_SHADER);
    initWithShaders(vertexShader, fragmentShader);
}

void QZGLProgram2D::initWithShaders(GLuint vertexShader, GLuint fragmentShader)
{
    // A shader of 0 is attached as it is: GL reports that error and the link
    // fails, which is logged.
    glAttachShader(program_, vertexShader);
    glAttachShader(program_, fragmentShader);

    // Attribute locations only take effect at link time, so they must be bound before linkProgram.
    bindAttributeLocations();
    linkProgram(program_);
    // Uniform lookup needs a linked program; after a failed link the locations stay at -1.
    getUniforms();

    // The program keeps what it needs once linked.
    if (vertexShader) {
        // Detaching and deleting right after the link frees the shader objects now, rather than
        // when the program is deleted.
        glDetachShader(program_, vertexShader);
        glDeleteShader(vertexShader);
    }
    if (fragmentShader) {
        glDetachShader(program_, fragmentShader);
        glDeleteShader(fragmentShader);
    }
}

void QZGLProgram2D::bindAttributeLocations()
{
    glBindAttribLocation(program_, kQZVertexAttributePos, "pos");
    glBindAttribLocation(program_, kQZVertexAttributeUv, "uv");
    glBindAttribLocation(program_, kQZVertexAttributeColor, "color");
}

void QZGLProgram2D::getUniforms()
{
    screen_ = glGetUniformLocation(program_, "screen");
}

GLuint QZGLProgram2D::compileShaderSource(std::string_view source, GLenum type)
{
    // glShaderSource takes the length as a GLint, so a longer text cannot be passed; it returns 0,
    // the same result as a failed compile.
    if (source.size() > static_cast<size_t>(std::numeric_limits<GLint>::max())) {
        platform::Log::line("Shader compile log:\nthe shader text is too long");
        return 0;
    }
    const GLuint shader = glCreateShader(type);
    if (!shader)
        return 0;
    const GLchar* text = source.data();
    // Passing an explicit length means the text need not be null-terminated, which a string_view
    // does not promise.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);

    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;

    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    // A log length of 0 means the driver has no log, so nothing is logged, but the shader is still
    // deleted.
    if (logLength >= 1)
        platform::Log::line("Shader compile log:\n" + infoLog(logLength, glGetShaderInfoLog, shader));
    glDeleteShader(shader);
    return 0;
}

GLuint QZGLProgram2D::compileShaderFile(const std::string& file, GLenum type)
{
    // Shader files are looked up relative to the main bundle's resource folder.
    const std::string path = platform::Bundle::main().resourcePath() + "/" + file;
    std::optional<std::string> source = QZTextFile::readUTF8(path);
    // An unreadable file returns 0 like a failed compile; the caller still attaches it, and the
    // link then fails and is logged.
    if (!source) {
        platform::Log::line("Failed to load shader file " + file);
        return 0;
    }
    return compileShaderSource(*source, type);
}

void QZGLProgram2D::linkProgram(GLuint program)
{
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    // A failed link does not delete the program; the caller keeps the name.
    if (status == GL_TRUE)
        return;
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength >= 1)
        platform::Log::line("Program link log:\n" + infoLog(logLength, glGetProgramInfoLog, program));
}
