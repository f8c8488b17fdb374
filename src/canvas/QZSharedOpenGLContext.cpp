#include "canvas/QZSharedOpenGLContext.h"

#include "canvas/shaders/QZGLProgram2D.h"
#include "canvas/shaders/QZGLProgram2DRadialGradient.h"
#include "canvas/shaders/QZShaderSources2D.h"
#include "host/QZSharedInstance.h"

#include "platform/gl/GLContext.h"
#include "platform/gl/GLShareGroup.h"
#include "platform/Log.h"

std::shared_ptr<QZSharedOpenGLContext> QZSharedOpenGLContext::instance()
{
    return QZSharedInstance<QZSharedOpenGLContext>::get([] { return std::shared_ptr<QZSharedOpenGLContext>(new QZSharedOpenGLContext()); });
}

QZSharedOpenGLContext::QZSharedOpenGLContext()
{
    glContext2D_ = platform::GLContext::create();
    if (!glContext2D_) {
        platform::Log::line("Error: no OpenGL ES context could be made; nothing will be drawn.");
        return;
    }
    glSharegroup_ = glContext2D_->shareGroup().get();
}

QZSharedOpenGLContext::~QZSharedOpenGLContext()
{
    // The programs delete their GL names under whatever context is current;
    // they belong to the share group, so any member context will do.
    glProgram2DFlat_.reset();
    glProgram2DTexture_.reset();
    glProgram2DAlphaTexture_.reset();
    glProgram2DPattern_.reset();
    glProgram2DRadialGradient_.reset();
    vertexBuffer_.reset();
    if (vertexBufferObject_)
        glDeleteBuffers(1, &vertexBufferObject_);
    glContext2D_.reset();
    platform::GLContext::setCurrent(nullptr);
}

QZVertex* QZSharedOpenGLContext::vertexBuffer()
{
    if (!vertexBuffer_)
        vertexBuffer_ = std::make_unique<QZVertex[]>(kVertexBufferCapacity);
    return vertexBuffer_.get();
}

GLuint QZSharedOpenGLContext::vertexBufferObject()
{
    if (!vertexBufferObject_)
        glGenBuffers(1, &vertexBufferObject_);
    return vertexBufferObject_;
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DFlat()
{
    if (!glProgram2DFlat_)
        glProgram2DFlat_ = QZGLProgram2D::createWithVertexShaderSource(QZShaderSources2D::kVertex, QZShaderSources2D::kFragmentFlat);
    return glProgram2DFlat_.get();
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DTexture()
{
    if (!glProgram2DTexture_)
        glProgram2DTexture_ = QZGLProgram2D::createWithVertexShaderSource(QZShaderSources2D::kVertex, QZShaderSources2D::kFragmentTexture);
    return glProgram2DTexture_.get();
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DAlphaTexture()
{
    if (!glProgram2DAlphaTexture_)
        glProgram2DAlphaTexture_ =
            QZGLProgram2D::createWithVertexShaderSource(QZShaderSources2D::kVertex, QZShaderSources2D::kFragmentAlphaTexture);
    return glProgram2DAlphaTexture_.get();
}

QZGLProgram2D* QZSharedOpenGLContext::glProgram2DPattern()
{
    if (!glProgram2DPattern_)
        glProgram2DPattern_ = QZGLProgram2D::createWithVertexShaderSource(QZShaderSources2D::kVertex, QZShaderSources2D::kFragmentPattern);
    return glProgram2DPattern_.get();
}

QZGLProgram2DRadialGradient* QZSharedOpenGLContext::glProgram2DRadialGradient()
{
    if (!glProgram2DRadialGradient_)
        glProgram2DRadialGradient_ = QZGLProgram2DRadialGradient::createWithVertexShaderSource(
            QZShaderSources2D::kVertex, QZShaderSources2D::kFragmentRadialGradient);
    return glProgram2DRadialGradient_.get();
}
