#include "canvas/QZSharedOpenGLContext.h"

#include "host/QZSharedInstance.h"

#include "platform/GLContext.h"
#include "platform/GLShareGroup.h"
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
    glContext2D_.reset();
    platform::GLContext::setCurrent(nullptr);
}
