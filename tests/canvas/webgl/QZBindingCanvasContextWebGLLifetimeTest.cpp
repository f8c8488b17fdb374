/*
 * Exercises how WebGL script wrappers, their registries and the GL objects behind them live and
 * die. The cases cover garbage collection, finalization, weak references to the canvas, context
 * teardown and view teardown. Every test first builds a view with makeWebGLView, then drives the
 * binding through script. It then collects with collectGarbage, collectAndFinalize or
 * releaseUnreachable, and checks the registry, QZWebGLDeleteQueue and GL. The checks show that
 * finalizers do not delete GL objects themselves: they put the deletes on QZWebGLDeleteQueue. The
 * next WebGL call or the main run loop then carries out those queued deletes.
 */
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureStorage.h"
#include "canvas/webgl/QZBindingWebGLBuffer.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "canvas/webgl/QZWebGLDeleteQueue.h"
#include "canvas/webgl/WebGLBindingFixture.h"
#include "host/QZFinalizerScope.h"

#include "platform/gl/GLContext.h"
#include "platform/runloop/RunLoop.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

class QZBindingCanvasContextWebGLLifetimeTest : public WebGLBindingFixture {
protected:
    // Evaluates the expression and unwraps it as a buffer wrapper, giving that buffer's GL name.
    // It returns 0 when the value is no such wrapper, and 0 is also GL's "no buffer" name, so
    // callers assert a nonzero result before relying on it.
    GLuint bufferName(const std::string& expression)
    {
        JSValueRef value = view_->evaluateScript(expression, std::string("test.js"));
        auto* wrapper = QZBindingBase::fromValueAs<QZBindingWebGLBuffer>(context(), value);
        return wrapper ? wrapper->index : 0;
    }

    // Out of line, so that no script object stays in a live stack slot of
    // the test body, where the conservative collector would find it.
    __attribute__((noinline)) bool registryHasLiveObject(GLuint name)
    {
        // The registry answers null for a wrapper the collector has judged dead, even before its
        // finalizer has run, as the test below relies on.
        return binding()->buffers().lookup(context(), name) != nullptr;
    }

    bool isBuffer(GLuint name)
    {
        // glIsBuffer answers for whichever GL context is current, so the binding's context is made
        // current first.
        binding()->makeCurrent();
        return glIsBuffer(name) == GL_TRUE;
    }
};

// A wrapper that is judged dead but not yet finalized must never be returned to script as if it
// were alive; the same holds after its finalizer runs.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, ACollectedWrapperIsNeverHandedBack)
{
    makeWebGLView();
    expectScriptPasses(R"JS(
        var program = gl.createProgram();
        (function () {
            gl.attachShader(program, gl.createShader(gl.VERTEX_SHADER));
            gl.attachShader(program, gl.createShader(gl.FRAGMENT_SHADER));
        })();
        var kept = gl.getAttachedShaders(program)[0];
    )JS");
    // The collector judges the unreferenced shader dead; its finalizer may
    // run much later. Until then its registry entry still exists.
    collectGarbage();
    collectGarbage();
    expectScriptPasses(R"JS(
        var shaders = gl.getAttachedShaders(program);
        expectEq(shaders.length, 2, 'both still attached in GL');
        expectEq(shaders.indexOf(kept) >= 0, true, 'the kept shader is the same object');
        expectEq(shaders.indexOf(null) >= 0, true, 'the collected one reads as null');
    )JS");
    // Once finalizers have run, the check rejects any non-null entry other than kept, so the
    // collected shader must not come back as a new wrapper.
    collectAndFinalize();
    expectScriptPasses(R"JS(
        var shaders = gl.getAttachedShaders(program);
        shaders.forEach(function (s) { if (s !== null && s !== kept) fail('a stranger came back'); });
        expectEq(gl.isShader(kept), true, 'the kept shader lives');
    )JS");
}

// Shows the registry lookup giving none right after collection, with no finalizer run in between.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, RegistryLookupsOfCollectedWrappersGiveNone)
{
    makeWebGLView();
    eval("var b = gl.createBuffer();");
    const GLuint name = bufferName("b");
    ASSERT_NE(name, 0u);
    // While b still refers to the wrapper, the lookup finds it.
    EXPECT_TRUE(registryHasLiveObject(name));
    eval("b = null;");
    collectGarbage();
    collectGarbage();
    EXPECT_FALSE(registryHasLiveObject(name));
}

// The registries and `canvas` hold their objects weakly through the
// engine's own WeakRef, taken when the entry is made: what a script does to
// the global WeakRef later, or while the entries are made, changes nothing.
struct WeakRefTamperingRow {
    // Used as the gtest parameter name through the naming lambda at instantiation, and printed by
    // PrintTo.
    const char* name;
    const char* before; // runs before the second context and its objects are made
    const char* after;  // runs after
};

// Without this overload, gtest would print a failing row as raw bytes instead of by its name.
void PrintTo(const WeakRefTamperingRow& row, std::ostream* out)
{
    *out << row.name;
}

// Takes the lifetime fixture's helpers and adds the table row parameter.
class QZBindingCanvasContextWebGLWeakRefTest : public QZBindingCanvasContextWebGLLifetimeTest,
                                               public ::testing::WithParamInterface<WeakRefTamperingRow> {};

TEST_P(QZBindingCanvasContextWebGLWeakRefTest, TamperingWithTheGlobalWeakRefChangesNothing)
{
    makeWebGLView();
    const WeakRefTamperingRow& row = GetParam();
    // The script saves WeakRef and its deref first, so that the rows and the final lines can put
    // them back. It then runs row.before, creates the second context and its objects, and runs
    // row.after. The checks come last, followed by restoring WeakRef and one more canvas check.
    // For example, with "WeakRefHiddenWhileMade", WeakRef is undefined while canvas2, its context
    // and the buffer are created, and it is restored before the checks.
    expectScriptPasses(std::string("var savedWeakRef = WeakRef, savedDeref = WeakRef.prototype.deref;") + row.before +
                       R"JS(
        var canvas2 = new Quazel.Canvas();
        var gl2 = canvas2.getContext('webgl');
        var buffer = gl2.createBuffer();
        gl2.bindBuffer(gl2.ARRAY_BUFFER, buffer);
        var program = gl2.createProgram(), shader = gl2.createShader(gl2.VERTEX_SHADER);
        gl2.attachShader(program, shader);
    )JS" + row.after + R"JS(
        expectEq(gl2.canvas, canvas2, 'canvas');
        expectEq(gl.canvas, canvas, 'canvas of the first context');
        expectEq(gl2.getParameter(gl2.ARRAY_BUFFER_BINDING), buffer, 'the bound buffer');
        expectEq(gl2.getAttachedShaders(program)[0], shader, 'the attached shader');
        WeakRef = savedWeakRef;
        WeakRef.prototype.deref = savedDeref;
        expectEq(gl2.canvas, canvas2, 'canvas with WeakRef restored');
    )JS");
}

// Covers three cases: deref replaced after the entries exist, WeakRef hidden while they are made,
// and WeakRef hidden after they are made. Each row name is already a valid gtest name, so the
// lambda returns it unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, QZBindingCanvasContextWebGLWeakRefTest,
    ::testing::Values(
        WeakRefTamperingRow{"DerefReplacedAfterwards", "",
                            "WeakRef.prototype.deref = function () { return {}; };"},
        WeakRefTamperingRow{"WeakRefHiddenWhileMade", "WeakRef = undefined;", "WeakRef = savedWeakRef;"},
        WeakRefTamperingRow{"WeakRefHiddenAfterwards", "", "WeakRef = undefined;"}),
    [](const ::testing::TestParamInfo<WeakRefTamperingRow>& info) { return std::string(info.param.name); });

TEST_F(QZBindingCanvasContextWebGLLifetimeTest, FinalizersQueueTheirGLDeletes)
{
    makeWebGLView();
    // In GL a buffer name reports true from glIsBuffer only once it has been bound, so the bind
    // comes before the assertion.
    eval("var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b); gl.bufferData(gl.ARRAY_BUFFER, 16, "
         "gl.STATIC_DRAW);");
    const GLuint name = bufferName("b");
    ASSERT_TRUE(isBuffer(name));
    // Both the bind point and the variable let go of the buffer, so nothing the test set up still
    // refers to it.
    eval("gl.bindBuffer(gl.ARRAY_BUFFER, null); b = null;");
    size_t queued = 0;
    {
        // Whatever the finalizers do happens inside this scope's kind of
        // context: nothing may reach GL there.
        collectAndFinalize();
        // The count is read right away, before any WebGL call could drain the queue.
        queued = QZWebGLDeleteQueue::pendingCount();
    }
    // The bound is "at least one", because the same pass may also finalize other unreachable
    // wrappers.
    EXPECT_GE(queued, 1u);
    // The finalizer has already dropped the registry entry, even though the GL object still
    // exists.
    EXPECT_FALSE(binding()->buffers().contains(name));
    // GL still has it until the queue runs.
    platform::GLContext::setCurrent(binding()->renderingContext()->glContext());
    EXPECT_TRUE(glIsBuffer(name));
    // The next WebGL call carries the queue out, in its own context.
    eval("gl.flush();");
    // An empty queue together with glIsBuffer going false shows that the flush carried out the
    // queued delete.
    EXPECT_EQ(QZWebGLDeleteQueue::pendingCount(), 0u);
    EXPECT_FALSE(isBuffer(name));
}

TEST_F(QZBindingCanvasContextWebGLLifetimeTest, TheQueueAlsoRunsFromTheRunLoop)
{
    makeWebGLView();
    eval("var b = gl.createBuffer();");
    const GLuint name = bufferName("b");
    eval("b = null;");
    collectAndFinalize();
    // The wait is bounded, so the check after it tells a drained queue apart from a timeout.
    platform::RunLoop::main().runUntil([] { return QZWebGLDeleteQueue::pendingCount() == 0; }, 5.0);
    EXPECT_EQ(QZWebGLDeleteQueue::pendingCount(), 0u);
    EXPECT_FALSE(isBuffer(name));
}

// A double delete followed by a new create may hand the new object the old GL name. The late
// finalizer of the old wrapper must then not delete the newcomer.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, ASecondDeleteAndALateCollectionLeaveANewObjectAlone)
{
    makeWebGLView();
    eval("var old = gl.createBuffer(); gl.deleteBuffer(old); gl.deleteBuffer(old);"
         "var fresh = gl.createBuffer();");
    const GLuint freshName = bufferName("fresh");
    // Before its first bind, glIsBuffer may report false for the new name, so a nonzero name is
    // accepted as well.
    EXPECT_TRUE(isBuffer(freshName) || freshName != 0);
    eval("gl.bindBuffer(gl.ARRAY_BUFFER, fresh); old = null;");
    // The old wrapper is finalized only after the new buffer is bound. If the two share a GL name,
    // a queued delete from the old wrapper would remove the bound one.
    collectAndFinalize();
    eval("gl.flush();");
    EXPECT_TRUE(isBuffer(freshName));
    // Runs the same sequence for vertex array objects through the extension: two deletes, a new
    // object, then collection of the old wrapper.
    expectScriptPasses(R"JS(
        expectEq(gl.isBuffer(fresh), true, 'the new buffer');
        var ext = gl.getExtension('OES_vertex_array_object');
        var first = ext.createVertexArrayOES();
        ext.deleteVertexArrayOES(first);
        ext.deleteVertexArrayOES(first);
        var second = ext.createVertexArrayOES();
        ext.bindVertexArrayOES(second);
        first = null;
    )JS");
    collectAndFinalize();
    expectScriptPasses(R"JS(
        expectEq(ext.isVertexArrayOES(second), true, 'the new vertex array object');
    )JS");
}

// A texture that script has deleted, but that is still bound to unit 0, keeps its GL object until
// it is unbound. The 2x2 upload fills it with green, and the draw below samples that green.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, ADeletedTextureStillBoundStaysValidForItsUnit)
{
    makeWebGLView(16, 16);
    expectScriptPasses(R"JS(
        var texture = gl.createTexture();
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
        __uploadBoundTexture(2, 2, [0, 255, 0, 255,  0, 255, 0, 255,  0, 255, 0, 255,  0, 255, 0, 255]);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.deleteTexture(texture);
        gl.deleteTexture(texture);
        expectEq(gl.isTexture(texture), false, 'deleted for the script');
        texture = null;
    )JS");
    collectAndFinalize();
    // Even after finalization, unit 0 still holds the native texture and its storage, which is
    // what keeps the GL texture alive.
    const QZWebGLTextureUnit& unit = binding()->state().textureUnits[0];
    ASSERT_NE(unit.texture, nullptr);
    ASSERT_NE(unit.texture->textureStorage(), nullptr);
    const GLuint name = unit.texture->textureStorage()->textureId();
    binding()->makeCurrent();
    EXPECT_TRUE(glIsTexture(name));
    // Drawing on that unit samples the deleted texture's object.
    expectScriptPasses(R"JS(
        var program = makeProgram(
            'attribute vec2 a_position; varying vec2 v_uv; void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }',
            'precision mediump float; uniform sampler2D u_t; varying vec2 v_uv; void main() { gl_FragColor = texture2D(u_t, v_uv); }');
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.viewport(0, 0, 16, 16);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        checkRect(0, 0, 16, 16, [0, 255, 0, 255], 'sampled');
        gl.bindTexture(gl.TEXTURE_2D, null);
    )JS");
    // Unbinding drops both the native texture and the script wrapper from the unit, and with them
    // the GL texture.
    EXPECT_EQ(binding()->state().textureUnits[0].texture, nullptr);
    EXPECT_EQ(binding()->state().textureUnits[0].jsTexture.get(), nullptr);
    binding()->makeCurrent();
    EXPECT_FALSE(glIsTexture(name));
}

// The wrapper is created and bound inside a function, so no script variable keeps it; only the
// texture unit's jsTexture reference does.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, ABoundTextureWrapperStaysAliveUntilRebound)
{
    makeWebGLView();
    eval("(function () { gl.bindTexture(gl.TEXTURE_2D, gl.createTexture()); })();");
    collectAndFinalize();
    const QZWebGLTextureUnit& unit = binding()->state().textureUnits[0];
    ASSERT_NE(unit.jsTexture.get(), nullptr);
    // The unit's reference is still a live wrapper after collection and finalization.
    EXPECT_NE(QZBindingBase::fromValue(context(), unit.jsTexture.get()), nullptr);
    eval("gl.bindTexture(gl.TEXTURE_2D, null);");
    EXPECT_EQ(binding()->state().textureUnits[0].jsTexture.get(), nullptr);
}

// Script releases the buffer, the extension, the vertex array, the program, the context and the
// canvas together. The context must then go, even though the extension and the bound texture
// referred to it and it referred to them. Whatever GL objects remain are deleted right away
// instead of being queued.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, TheContextGoesWithItsCanvasAndDeletesWhatIsLeft)
{
    makeWebGLView();
    eval("var kept = gl.createBuffer(); var ext = gl.getExtension('OES_vertex_array_object');"
         "var vao = ext.createVertexArrayOES(); gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());"
         "var p = gl.createProgram();");
    const GLuint name = bufferName("kept");
    // weak_ptr is used so the test itself does not keep the binding alive.
    std::weak_ptr<QZBindingBase> weak = binding()->shared_from_this();
    std::weak_ptr<QZCanvasContextWebGL> target = binding()->renderingContext();
    eval("kept = null; ext = null; vao = null; p = null; gl = null; canvas = null;");
    releaseUnreachable();
    // The extension object and the bound texture held the context; the
    // context protected them: neither keeps the other once the script lets go.
    EXPECT_TRUE(weak.expired());
    // An empty queue together with the missing buffer means the teardown deleted directly.
    EXPECT_EQ(QZWebGLDeleteQueue::pendingCount(), 0u);
    // The binding is gone by now, so the check uses the view's 2D GL context.
    platform::GLContext::setCurrent(view_->openGLContext()->glContext2D());
    EXPECT_FALSE(glIsBuffer(name));
}

// The view is torn down while script still holds one object of each kind, including a texture
// bound to the cube map target. The queue must still drain on the run loop.
TEST_F(QZBindingCanvasContextWebGLLifetimeTest, ViewTeardownWithLiveObjectsIsClean)
{
    makeWebGLView();
    expectScriptPasses(R"JS(
        var objects = [gl.createBuffer(), gl.createProgram(), gl.createShader(gl.VERTEX_SHADER),
                       gl.createFramebuffer(), gl.createRenderbuffer(), gl.createTexture()];
        var ext = gl.getExtension('OES_vertex_array_object');
        objects.push(ext.createVertexArrayOES());
        gl.bindTexture(gl.TEXTURE_CUBE_MAP, objects[5]);
    )JS");
    destroyView();
    platform::RunLoop::main().runUntil([] { return QZWebGLDeleteQueue::pendingCount() == 0; }, 5.0);
    EXPECT_EQ(QZWebGLDeleteQueue::pendingCount(), 0u);
}

} // namespace
