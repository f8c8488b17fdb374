#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <memory>

class QZCanvasContextWebGL;
class QZTexture;

// GL objects that script-object finalizers let go of. A finalizer may run
// inside any allocation of the script engine, with whatever GL context
// current, so it never calls GL: it queues the delete here together with the
// render target whose GL context the delete needs (keeping that context
// alive). The queue is carried out at the next WebGL call and at a coming
// run-loop iteration, each entry with its own context current; the context
// current before is made current again afterwards. Main thread only.
class QZWebGLDeleteQueue {
public:
    enum class Kind { Buffer, Program, Shader, Framebuffer, Renderbuffer, VertexArray };

    static void add(std::shared_ptr<QZCanvasContextWebGL> target, Kind kind, GLuint name);
    // A texture (its GL storage goes when the last texture using it goes).
    static void addTexture(std::shared_ptr<QZCanvasContextWebGL> target, std::shared_ptr<QZTexture> texture);
    // A render target that must not be torn down inside a finalizer.
    static void addTarget(std::shared_ptr<QZCanvasContextWebGL> target);

    // Carries out everything queued; does nothing inside a finalizer.
    static void drain();
    static size_t pendingCount();

    // Deletes one object of the kind in the current GL context.
    static void deleteNow(Kind kind, GLuint name);
};
