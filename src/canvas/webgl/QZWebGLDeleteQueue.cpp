/*
 * Defers GL deletes and releases of render targets and textures to the main run loop. Each add
 * function wraps its request in a pending entry, and enqueue appends it and schedules at most one
 * drain at a time, guarded by a shared flag. drain takes the whole list and, for each entry, makes
 * the entry's context current, deletes the named object and drops the entry's references.
 * Afterwards it makes the earlier context current again.
 */
#include "canvas/webgl/QZWebGLDeleteQueue.h"

#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "host/QZFinalizerScope.h"
#include "platform/gl/GLContext.h"
#include "platform/runloop/RunLoop.h"

#include <GLES3/gl3.h>

#include <utility>
#include <vector>

namespace {

// One request: target keeps its GL context alive, and name 0 means there is no GL object to
// delete, only references to drop.
struct PendingDelete {
    std::shared_ptr<QZCanvasContextWebGL> target;
    QZWebGLDeleteQueue::Kind kind = QZWebGLDeleteQueue::Kind::Buffer;
    GLuint name = 0;
    std::shared_ptr<QZTexture> texture;
};

// Never destroyed: entries left at exit would otherwise tear down GL
// contexts after the display connection is gone.
std::vector<PendingDelete>& pending()
{
    static auto* list = new std::vector<PendingDelete>();
    return *list;
}

bool& drainScheduled()
{
    static bool scheduled = false;
    return scheduled;
}

void enqueue(PendingDelete entry)
{
    pending().push_back(std::move(entry));
    if (drainScheduled())
        return;
    // Several adds before the run loop comes round lead to one drain; the flag is cleared before
    // draining, so an add made during the drain schedules another.
    drainScheduled() = true;
    platform::RunLoop::main().invoke([] {
        drainScheduled() = false;
        QZWebGLDeleteQueue::drain();
    });
}

} // namespace

void QZWebGLDeleteQueue::add(std::shared_ptr<QZCanvasContextWebGL> target, Kind kind, GLuint name)
{
    if (!target || name == 0)
        return;
    enqueue({std::move(target), kind, name, nullptr});
}

void QZWebGLDeleteQueue::addTexture(std::shared_ptr<QZCanvasContextWebGL> target, std::shared_ptr<QZTexture> texture)
{
    if (!texture)
        return;
    // Kind means nothing when name is 0; the entry only carries the texture and its target.
    enqueue({std::move(target), Kind::Buffer, 0, std::move(texture)});
}

void QZWebGLDeleteQueue::addTarget(std::shared_ptr<QZCanvasContextWebGL> target)
{
    if (!target)
        return;
    enqueue({std::move(target), Kind::Buffer, 0, nullptr});
}

size_t QZWebGLDeleteQueue::pendingCount()
{
    return pending().size();
}

void QZWebGLDeleteQueue::deleteNow(Kind kind, GLuint name)
{
    switch (kind) {
    case Kind::Buffer:
        glDeleteBuffers(1, &name);
        break;
    case Kind::Program:
        glDeleteProgram(name);
        break;
    case Kind::Shader:
        glDeleteShader(name);
        break;
    case Kind::Framebuffer:
        glDeleteFramebuffers(1, &name);
        break;
    case Kind::Renderbuffer:
        glDeleteRenderbuffers(1, &name);
        break;
    case Kind::VertexArray:
        glDeleteVertexArrays(1, &name);
        break;
    }
}

void QZWebGLDeleteQueue::drain()
{
    if (QZFinalizerScope::isActive() || pending().empty())
        return;
    // Releasing a render target or texture below may finalize nothing, but it
    // runs GL teardown code: take the list first so that nothing it queues
    // is lost or met twice.
    std::vector<PendingDelete> work;
    work.swap(pending());
    // The earlier context is held by a shared pointer, so releasing the last target below cannot
    // destroy it before it is made current again.
    platform::GLContext* before = platform::GLContext::current();
    std::shared_ptr<platform::GLContext> remembered = before ? before->shared_from_this() : nullptr;
    for (PendingDelete& entry : work) {
        std::shared_ptr<platform::GLContext> gl = entry.target ? entry.target->glContext() : nullptr;
        if (gl && platform::GLContext::current() != gl.get())
            platform::GLContext::setCurrent(gl);
        // Without a context nothing is deleted, but the texture and target are still released.
        if (entry.name != 0 && gl)
            deleteNow(entry.kind, entry.name);
        entry.texture.reset();
        entry.target.reset();
    }
    work.clear();
    if (platform::GLContext::current() != remembered.get())
        platform::GLContext::setCurrent(remembered);
}
