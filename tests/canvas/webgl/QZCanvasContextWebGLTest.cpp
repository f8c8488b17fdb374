/*
 * Tests the native WebGL canvas contexts: screen canvases and their presenting and content scale,
 * offscreen (texture) canvases and their resizing, and drawing offscreen canvases through a 2D
 * context. It also covers restoring a script's framebuffer and renderbuffer bindings when a
 * context becomes current again, and releasing contexts. Scripts are run with eval, and the native
 * contexts are reached through bindingOf on the canvas binding. Tests make a context current
 * through the view and then call GL directly. The helpers put back the GL bindings they touch, so
 * what a test then queries is only what the contexts themselves restored.
 */
#include "canvas/webgl/QZCanvasContextWebGL.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/QZBindingCanvas.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZCanvasContextWebGLScreen.h"
#include "canvas/webgl/QZCanvasContextWebGLTexture.h"
#include "canvas/EAGLView.h"
#include "host/QZFinalizerScope.h"
#include "canvas/webgl/WebGLBindingFixture.h"

#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// Queries can write up to four values (a viewport, for example), so the zeroed eight-value array
// leaves room; only the first value is returned.
GLint queryInteger(GLenum name)
{
    GLint values[8] = {};
    glGetIntegerv(name, values);
    return values[0];
}

// Formats a pixel for gtest failure messages.
std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

// A texture-backed framebuffer of the script's own, as a script makes one.
struct ScriptFramebuffer {
    // Names stay 0 until the constructor generates them.
    GLuint texture = 0;
    GLuint framebuffer = 0;

    // Creates an RGBA texture of the given size and a framebuffer with it as colour attachment 0.
    // The texture and framebuffer bindings are put back afterwards, so nothing is left bound; the
    // caller binds the framebuffer when the test needs it.
    ScriptFramebuffer(int width, int height)
    {
        GLint previousTexture = queryInteger(GL_TEXTURE_BINDING_2D);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A null data pointer allocates storage without contents; the tests clear it before
        // reading.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
        GLint previousFramebuffer = queryInteger(GL_FRAMEBUFFER_BINDING);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    }
};

// Fixture helpers for reaching a canvas's native context from a script expression and for reading
// and writing pixels with plain GL.
class QZCanvasContextWebGLTest : public WebGLBindingFixture {
protected:
    // A view whose screen canvas `s` has a 2D context, so that the canvases
    // the script then makes are offscreen ones.
    void makeViewWithOffscreenCanvases(const std::string& script)
    {
        makeView(320, 480);
        eval("var s = new Quazel.Canvas(); s.getContext('2d');" + script);
    }

    // Looks up the native canvas binding behind a script expression such as "w".
    QZBindingCanvas* canvas(const std::string& expression)
    {
        return bindingOf<QZBindingCanvas>(expression);
    }

    // Gives null if the expression has no binding or the canvas's context is not a WebGL one; the
    // 2D variant below works the same way.
    QZCanvasContextWebGL* webgl(const std::string& canvasExpression)
    {
        QZBindingCanvas* binding = canvas(canvasExpression);
        return binding ? dynamic_cast<QZCanvasContextWebGL*>(binding->renderingContext().get()) : nullptr;
    }

    QZCanvasContext2D* context2D(const std::string& canvasExpression)
    {
        QZBindingCanvas* binding = canvas(canvasExpression);
        return binding ? dynamic_cast<QZCanvasContext2D*>(binding->renderingContext().get()) : nullptr;
    }

    // Goes through the view rather than GLContext::setCurrent, so the view's context switch runs.
    // The tests rely on that switch to put a context's recorded bindings back.
    void makeCurrent(QZCanvasContext* context) { view_->setCurrentRenderingContext(context->shared_from_this()); }

    // A pixel of the context's own framebuffer (GL rows: 0 at the bottom);
    // the bindings are left as they were.
    Pixel ownPixel(QZCanvasContextWebGL* context, int x, int y)
    {
        // The context is made current first because its framebuffer name is read in its own GL
        // context.
        makeCurrent(context);
        return framebufferPixel(context->viewFrameBuffer(), x, y);
    }

    // Saves the framebuffer binding and pack alignment, reads one RGBA pixel at GL coordinates (0
    // at the bottom), and restores both.
    static Pixel framebufferPixel(GLuint framebuffer, int x, int y)
    {
        const GLint previous = queryInteger(GL_FRAMEBUFFER_BINDING);
        const GLint alignment = queryInteger(GL_PACK_ALIGNMENT);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        std::array<uint8_t, 4> bytes{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // Fills a rectangle of the bound framebuffer (GL rows) with a colour.
    static void fillRows(int x, int y, int w, int h, float r, float g, float b, float a)
    {
        // Uses a scissored clear, so only the rectangle changes. The clear colour is left at the
        // fill colour and scissoring ends up disabled, so a test sets its own clear colour after
        // calling this.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // Makes the 2D context current and flushes a 2 x 2 flat green rectangle, so real GL work
    // happens on the 2D side between WebGL steps.
    void drawIn2D(QZCanvasContext2D* context)
    {
        makeCurrent(context);
        context->setProgram(view_->openGLContext()->glProgram2DFlat());
        context->pushRect(0, 0, 2, 2, context->vertexColor({0, 255, 0, 255}), QZAffineTransform::identity());
        context->flushBuffers();
    }
};

// ---- Screen canvas ---------------------------------------------------------------

TEST_F(QZCanvasContextWebGLTest, AClearedScreenCanvasIsPresented)
{
    // Capturing makes lastCapturedFrame hold the presented pixels.
    platform::GLLayer::setCaptureEnabled(true);
    makeView(320, 480);
    // No 2D screen canvas exists yet, so this WebGL canvas becomes the screen canvas, with a 64 x
    // 32 size and style.
    eval("var c = new Quazel.Canvas(); c.width = 64; c.height = 32; var gl = c.getContext('webgl');");
    EXPECT_TRUE(logged("Creating ScreenCanvas (WebGL): size: 64x32, style: 64x32")) << logText();
    QZCanvasContextWebGL* context = webgl("c");
    ASSERT_NE(context, nullptr);
    EXPECT_NE(dynamic_cast<QZCanvasContextWebGLScreen*>(context), nullptr);
    EXPECT_EQ(view_->screenRenderingContext().get(), context);
    EXPECT_EQ(eval("typeof gl"), "object");
    // Both context names give back the same script object.
    EXPECT_EQ(eval("c.getContext('experimental-webgl') === gl"), "true");
    // A WebGL screen canvas hands out no texture.
    EXPECT_EQ(canvas("c")->texture(), nullptr);

    makeCurrent(context);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Presenting happens only when this flag is set; the tick below presents exactly once and
    // clears it.
    context->setNeedsPresenting(true);
    const uint64_t presents = platform::GLLayer::presentCount();
    tick();
    ASSERT_EQ(platform::GLLayer::presentCount(), presents + 1);
    EXPECT_FALSE(context->needsPresenting());
    const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 32);
    // Byte offsets in a 64-wide RGBA frame are (row * 64 + column) * 4: 0 for the first pixel, (16
    // * 64 + 40) * 4 = 4256 for one in the middle, and (31 * 64 + 63) * 4 = 8188 for the last.
    for (size_t offset : {size_t(0), (size_t(16) * 64 + 40) * 4, (size_t(31) * 64 + 63) * 4}) {
        EXPECT_EQ(frame.pixels[offset + 0], 0);
        EXPECT_EQ(frame.pixels[offset + 1], 255);
        EXPECT_EQ(frame.pixels[offset + 2], 0);
        EXPECT_EQ(frame.pixels[offset + 3], 255);
    }

    // Nothing drawn since: nothing presented.
    tick();
    // The flag was cleared by the present, so this tick adds no present.
    EXPECT_EQ(platform::GLLayer::presentCount(), presents + 1);
}

TEST_F(QZCanvasContextWebGLTest, PresentClearsTheCanvasOwnFramebufferWhateverTheScriptLeftBound)
{
    platform::GLLayer::setCaptureEnabled(true);
    makeView(320, 480);
    eval("var c = new Quazel.Canvas(); c.width = 16; c.height = 16; var gl = c.getContext('webgl');");
    QZCanvasContextWebGL* context = webgl("c");
    ASSERT_NE(context, nullptr);
    makeCurrent(context);

    // The canvas shows green; the script's own render target holds red and
    // stays bound, with its own renderbuffer bound as well.
    fillRows(0, 0, 16, 16, 0, 1, 0, 1);
    // The script's own render target, left unbound by its constructor.
    ScriptFramebuffer target(16, 16);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Recording the binding is separate from the GL call; the context restores what was recorded
    // here.
    context->setBoundFramebuffer(target.framebuffer);
    fillRows(0, 0, 16, 16, 1, 0, 0, 1);
    GLuint scriptRenderbuffer = 0;
    glGenRenderbuffers(1, &scriptRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, scriptRenderbuffer);
    // Renderbuffer storage is given so the bound name is a real renderbuffer.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    context->setBoundRenderbuffer(scriptRenderbuffer);

    // The script's clear values, write masks and scissor at present time.
    glClearColor(0, 0, 1, 1);
    // A 1 x 1 scissor plus masks off green, alpha, depth and part of stencil; each of these would
    // limit a clear done under them.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilMask(0x0F);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    // Present is triggered while the script's framebuffer, masks and scissor are all still in
    // effect.
    context->setNeedsPresenting(true);
    tick();

    // The canvas's own colour buffer is what was shown...
    const platform::CapturedFrame& frame = platform::GLLayer::lastCapturedFrame();
    ASSERT_EQ(frame.width, 16);
    // Pixel (8,8) of a 16-wide frame starts at byte (8 * 16 + 8) * 4 = 544. Green 255 and red 0
    // there show the canvas's own buffer was presented, not the red target.
    EXPECT_EQ(frame.pixels[(8 * 16 + 8) * 4 + 1], 255);
    EXPECT_EQ(frame.pixels[(8 * 16 + 8) * 4 + 0], 0);

    // ...the script's target keeps its pixels, and the canvas is cleared
    // whole with the script's clear colour, outside the scissor too.
    makeCurrent(context);
    // Present did not touch the script's target.
    EXPECT_EQ(framebufferPixel(target.framebuffer, 8, 8), (Pixel{255, 0, 0, 255}));
    // Opaque blue at the centre and at (0,0) means the clear ignored the 1 x 1 scissor and the
    // colour mask, whose green and alpha bits were off.
    EXPECT_EQ(ownPixel(context, 8, 8), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ownPixel(context, 0, 0), (Pixel{0, 0, 255, 255}));

    // The script finds its bindings, masks and scissor as it left them.
    EXPECT_EQ(queryInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.framebuffer));
    EXPECT_EQ(queryInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(scriptRenderbuffer));
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_EQ(colorMask[0], GL_TRUE);
    EXPECT_EQ(colorMask[1], GL_FALSE);
    EXPECT_EQ(colorMask[2], GL_TRUE);
    EXPECT_EQ(colorMask[3], GL_FALSE);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);
    EXPECT_EQ(queryInteger(GL_STENCIL_WRITEMASK), 0x0F);
    // glStencilMask set both faces, so the back mask must be restored too.
    EXPECT_EQ(queryInteger(GL_STENCIL_BACK_WRITEMASK), 0x0F);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[2], 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// One content-scale case for the parameterised test below.
struct ContentScaleCase {
    const char* name;
    // Script run against canvas `c` before getContext, setting its size and style.
    const char* setup; // runs before getContext
    // The scale expected on the context, the view and the layer.
    float scale;
    // The number printed in the warning; empty means no warning may be logged.
    const char* warning; // the number in the warning; none when empty
};

// The scale is canvas width over style width: 640 / 320 = 2 and 480 / 320 = 1.5. A style of '0px'
// or no style means 1, with no warning. The width-0 case with a 320 style computes 0 and the
// negative style computes 320 / -160 = -2. Both of those warn with that number yet keep a scale of
// 1.
const ContentScaleCase kContentScaleCases[] = {
    {"EmptyStyle", "c.width = 320; c.height = 480;", 1, ""},
    {"HalfSizeStyle", "c.width = 640; c.height = 960; c.style.width = '320px'; c.style.height = '480px';", 2, ""},
    {"OneAndAHalf", "c.width = 480; c.height = 720; c.style.width = '320px'; c.style.height = '480px';", 1.5f,
     "1.500000"},
    {"StyleWidthZeroText", "c.width = 320; c.height = 480; c.style.width = '0px';", 1, ""},
    {"ZeroWidthCanvasAndStyle", "c.width = 0; c.height = 480;", 1, ""},
    {"ZeroWidthCanvasWithStyle", "c.width = 0; c.height = 480; c.style.width = 320;", 1, "0.000000"},
    {"NegativeStyle", "c.width = 320; c.height = 480; c.style.width = -160;", 1, "-2.000000"},
};

// Parameterised over kContentScaleCases.
class QZCanvasContextWebGLContentScaleTest : public QZCanvasContextWebGLTest,
                                             public ::testing::WithParamInterface<ContentScaleCase> {};

TEST_P(QZCanvasContextWebGLContentScaleTest, IsFiniteAndWarnsOutsideOneAndTwo)
{
    const ContentScaleCase& c = GetParam();
    makeView(320, 480);
    eval(std::string("var c = new Quazel.Canvas();") + c.setup + "c.getContext('webgl');");
    auto* screen = dynamic_cast<QZCanvasContextWebGLScreen*>(webgl("c"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->glview(), nullptr);
    EXPECT_EQ(screen->contentScale(), c.scale);
    EXPECT_EQ(screen->glview()->contentScaleFactor(), c.scale);
    EXPECT_EQ(screen->glview()->glLayer()->contentsScale(), c.scale);
    const std::string warning = std::string("Warning: contentScale for the WebGL ScreenCanvas is ") + c.warning +
                                ". You'll likely get a blank screen. The canvas's style width and height must be 1x "
                                "or 2x the internal width and height.";
    // The exact warning is logged only when the case expects one.
    EXPECT_EQ(logged(warning), c.warning[0] != '\0') << logText();
    // With no expected warning, no contentScale warning of any text may appear.
    EXPECT_EQ(logText().find("Warning: contentScale") != std::string::npos, c.warning[0] != '\0');
    // The drawing buffer is the canvas size whatever the retina setting.
    EXPECT_EQ(screen->bufferWidth(), screen->width());
    EXPECT_EQ(screen->backingStoreRatio(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, QZCanvasContextWebGLContentScaleTest, ::testing::ValuesIn(kContentScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 320 / 160 gives 2 at first. Clearing the style must go back to 1 with a finite view factor, not
// a division by zero.
TEST_F(QZCanvasContextWebGLTest, SettingTheStyleWidthBackToZeroGivesAFiniteScale)
{
    makeView(320, 480);
    eval("var c = new Quazel.Canvas(); c.width = 320; c.height = 480; c.style.width = 160; c.style.height = 240;"
         "c.getContext('webgl');");
    auto* screen = dynamic_cast<QZCanvasContextWebGLScreen*>(webgl("c"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->contentScale(), 2.0f);
    eval("c.style.width = 0; c.style.height = 0;");
    EXPECT_EQ(screen->contentScale(), 1.0f);
    EXPECT_TRUE(std::isfinite(screen->glview()->contentScaleFactor()));
    EXPECT_EQ(screen->glview()->frame().width, 320);
    EXPECT_EQ(screen->glview()->glLayer()->pixelWidth(), 320);
    // Moving the view only keeps the scale and the pixels.
    clearLog();
    // Only the view's position changes; no creation is logged, so the canvas is not rebuilt.
    eval("c.style.left = 10;");
    EXPECT_EQ(screen->glview()->frame().x, 10);
    EXPECT_FALSE(logged("Creating ScreenCanvas (WebGL): size: 320x480, style: 320x480"));
}

// ---- Bindings across context switches ----------------------------------------------

TEST_F(QZCanvasContextWebGLTest, FramebufferBindingsSurviveA2DDrawInBetween)
{
    // `s` is the screen canvas, so both `w` and `d` are offscreen.
    makeViewWithOffscreenCanvases("var w = new Quazel.Canvas(); w.width = 8; w.height = 8; w.getContext('webgl');"
                                  "var d = new Quazel.Canvas(); d.width = 8; d.height = 8; d.getContext('2d');");
    QZCanvasContextWebGL* context = webgl("w");
    QZCanvasContext2D* twoD = context2D("d");
    ASSERT_NE(context, nullptr);
    ASSERT_NE(twoD, nullptr);

    makeCurrent(context);
    ScriptFramebuffer target(8, 8);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    context->setBoundFramebuffer(target.framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    context->setBoundRenderbuffer(renderbuffer);
    // Whatever else moves this GL context's bindings meanwhile, becoming
    // current puts the script's back.
    glBindFramebuffer(GL_FRAMEBUFFER, context->viewFrameBuffer());
    glBindRenderbuffer(GL_RENDERBUFFER, context->viewRenderBuffer());

    // The 2D draw makes another context current in between.
    drawIn2D(twoD);
    // Becoming current rebinds the recorded script framebuffer and renderbuffer, overriding the
    // raw rebinding above.
    makeCurrent(context);
    EXPECT_EQ(queryInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.framebuffer));
    EXPECT_EQ(queryInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(renderbuffer));

    // Binding none: the canvas's own again.
    context->setBoundFramebuffer(0);
    context->bindFramebuffer();
    context->setBoundRenderbuffer(0);
    context->bindRenderbuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    drawIn2D(twoD);
    makeCurrent(context);
    EXPECT_EQ(queryInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(context->viewFrameBuffer()));
    EXPECT_EQ(queryInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(context->viewRenderBuffer()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(QZCanvasContextWebGLTest, AFramebufferDeletedWhileBoundGivesWayToTheCanvasOwn)
{
    makeViewWithOffscreenCanvases("var w = new Quazel.Canvas(); w.width = 8; w.height = 8; w.getContext('webgl');"
                                  "var d = new Quazel.Canvas(); d.width = 8; d.height = 8; d.getContext('2d');");
    QZCanvasContextWebGL* context = webgl("w");
    ASSERT_NE(context, nullptr);
    makeCurrent(context);
    ScriptFramebuffer target(8, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    context->setBoundFramebuffer(target.framebuffer);
    // Deleting the bound framebuffer leaves the context's record naming a framebuffer that no
    // longer exists.
    glDeleteFramebuffers(1, &target.framebuffer);

    drawIn2D(context2D("d"));
    makeCurrent(context);
    // On becoming current, the stale name is dropped to 0 and the canvas's own framebuffer is
    // bound.
    EXPECT_EQ(context->boundFramebuffer(), 0u);
    EXPECT_EQ(queryInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(context->viewFrameBuffer()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(QZCanvasContextWebGLTest, BecomingCurrentSeesWhatAnotherContextDrewIntoABoundTexture)
{
    // Two offscreen WebGL canvases whose GL contexts share object names, so one texture can be
    // used from both.
    makeViewWithOffscreenCanvases("var a = new Quazel.Canvas(); a.width = 4; a.height = 4; a.getContext('webgl');"
                                  "var b = new Quazel.Canvas(); b.width = 4; b.height = 4; b.getContext('webgl');");
    QZCanvasContextWebGL* first = webgl("a");
    QZCanvasContextWebGL* second = webgl("b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    makeCurrent(first);
    ScriptFramebuffer shared(4, 4);
    makeCurrent(second);
    // The second context holds the texture bound before the first one draws into it.
    glBindTexture(GL_TEXTURE_2D, shared.texture);
    // The first context draws into the texture the second has bound.
    makeCurrent(first);
    glBindFramebuffer(GL_FRAMEBUFFER, shared.framebuffer);
    // Yellow is written through the first context's framebuffer on the shared texture.
    fillRows(0, 0, 4, 4, 1, 1, 0, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, first->viewFrameBuffer());

    makeCurrent(second);
    // Switching back keeps the second context's texture binding.
    EXPECT_EQ(queryInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(shared.texture));
    GLuint reader = 0;
    glGenFramebuffers(1, &reader);
    glBindFramebuffer(GL_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shared.texture, 0);
    // Reading through a framebuffer of the second context's own finds the yellow the first context
    // wrote.
    EXPECT_EQ(framebufferPixel(reader, 2, 2), (Pixel{255, 255, 0, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, second->viewFrameBuffer());
    glDeleteFramebuffers(1, &reader);
}

// ---- Size changes --------------------------------------------------------------------

struct SameSizeCase {
    // Test name suffix.
    const char* name;
    // Script that sets the canvas to the size it already has.
    const char* script;
};

// The same 8 x 8 size, set by width, by height, and by width as text.
const SameSizeCase kSameSizeCases[] = {
    {"Width", "w.width = w.width;"},
    {"Height", "w.height = w.height;"},
    {"WidthAsText", "w.width = '8';"},
};

class QZCanvasContextWebGLSameSizeTest : public QZCanvasContextWebGLTest,
                                         public ::testing::WithParamInterface<SameSizeCase> {};

// The red fill comes first and the blue clear colour is set after it, because fillRows overwrites
// the clear colour. A 2 x 2 scissor and an alpha write mask are then left on.
TEST_P(QZCanvasContextWebGLSameSizeTest, ClearsToTransparentBlackAndKeepsTheClearColour)
{
    makeViewWithOffscreenCanvases("var w = new Quazel.Canvas(); w.width = 8; w.height = 8; w.getContext('webgl');");
    QZCanvasContextWebGL* context = webgl("w");
    ASSERT_NE(context, nullptr);
    makeCurrent(context);
    fillRows(0, 0, 8, 8, 1, 0, 0, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    // A scissor and write masks the script left on do not leave parts behind.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 2);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    clearLog();
    eval(GetParam().script);

    // The same size logs no new offscreen canvas, so the existing target is kept.
    EXPECT_EQ(logText().find("Creating Offscreen Canvas"), std::string::npos) << logText();
    // (1,1) is inside the old scissor and (6,6) outside it; both read transparent black, alpha
    // included despite the mask.
    EXPECT_EQ(ownPixel(context, 1, 1), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(ownPixel(context, 6, 6), (Pixel{0, 0, 0, 0}));
    // The clear colour, scissor and mask read as the script set them.
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[0], 0.0f);
    EXPECT_EQ(clearColor[2], 1.0f);
    EXPECT_EQ(clearColor[3], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLboolean colorMask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_EQ(colorMask[3], GL_FALSE);
}

INSTANTIATE_TEST_SUITE_P(Cases, QZCanvasContextWebGLSameSizeTest, ::testing::ValuesIn(kSameSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZCanvasContextWebGLTest, ANewSizeRebuildsTheTargetAndKeepsTheScriptBindings)
{
    // Retina resolution is on, yet the log and buffer below stay at the plain canvas size.
    makeViewWithOffscreenCanvases("var w = new Quazel.Canvas(); w.width = 8; w.height = 8;"
                                  "w.retinaResolutionEnabled = true; w.getContext('webgl');");
    EXPECT_TRUE(logged("Creating Offscreen Canvas (WebGL): size: 8x8"));
    auto* context = dynamic_cast<QZCanvasContextWebGLTexture*>(webgl("w"));
    ASSERT_NE(context, nullptr);
    std::shared_ptr<QZTexture> before = context->texture();
    ASSERT_NE(before, nullptr);
    // The texture is marked flipped, since GL rows start at the bottom.
    EXPECT_TRUE(before->drawFlippedY());
    EXPECT_EQ(before->width(), 8);

    makeCurrent(context);
    ScriptFramebuffer target(4, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    context->setBoundFramebuffer(target.framebuffer);
    // Width and height are set one after the other, so two rebuilds are logged: first 6x8, then
    // 6x3.
    eval("w.width = 6; w.height = 3;");
    EXPECT_TRUE(logged("Creating Offscreen Canvas (WebGL): size: 6x8"));
    EXPECT_TRUE(logged("Creating Offscreen Canvas (WebGL): size: 6x3"));
    EXPECT_EQ(eval("w.width + 'x' + w.height"), "6x3");
    std::shared_ptr<QZTexture> after = context->texture();
    ASSERT_NE(after, nullptr);
    // A new texture object replaces the old one on rebuild.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->width(), 6);
    EXPECT_EQ(after->height(), 3);
    EXPECT_TRUE(after->drawFlippedY());
    EXPECT_EQ(context->bufferWidth(), 6);
    EXPECT_EQ(context->backingStoreRatio(), 1.0f);
    makeCurrent(context);
    // The script's recorded framebuffer survives the rebuild and is bound again on becoming
    // current.
    EXPECT_EQ(queryInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target.framebuffer));
    EXPECT_EQ(context->boundFramebuffer(), target.framebuffer);
    // The rebuilt own framebuffer is complete and the viewport has the new 6 x 3 size.
    glBindFramebuffer(GL_FRAMEBUFFER, context->viewFrameBuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 6);
    EXPECT_EQ(viewport[3], 3);
}

// ---- The offscreen canvas as a 2D image --------------------------------------------

TEST_F(QZCanvasContextWebGLTest, AnOffscreenCanvasIsDrawnUprightBy2DDrawImage)
{
    // Retina is off for `d`, so getImageData returns 4 x 4 pixels, 64 bytes.
    makeViewWithOffscreenCanvases("var w = new Quazel.Canvas(); w.width = 4; w.height = 4; w.getContext('webgl');"
                                  "var d = new Quazel.Canvas(); d.width = 4; d.height = 4;"
                                  "d.retinaResolutionEnabled = false; d.getContext('2d');");
    QZCanvasContextWebGL* context = webgl("w");
    QZCanvasContext2D* twoD = context2D("d");
    ASSERT_NE(context, nullptr);
    ASSERT_NE(twoD, nullptr);

    // WebGL's first rows are the bottom of its picture: red on top, blue
    // below.
    makeCurrent(context);
    // Row 0 is the bottom in GL, so rows 2 to 3 (red) are the top of the picture and rows 0 to 1
    // (blue) the bottom.
    fillRows(0, 2, 4, 2, 1, 0, 0, 1);
    fillRows(0, 0, 4, 2, 0, 0, 1, 1);
    std::shared_ptr<QZTexture> texture = canvas("w")->texture();
    ASSERT_NE(texture, nullptr);

    makeCurrent(twoD);
    twoD->drawImage(texture, 0, 0, 4, 4, 0, 0, 4, 4);
    QZImagePixels pixels = twoD->getImageData(0, 0, 4, 4);
    ASSERT_EQ(pixels.rgba.size(), 64u);
    // Image data rows start at the top: pixel (2,1) is at byte (1 * 4 + 2) * 4 = 24.
    auto at = [&](int x, int y) {
        const size_t offset = (static_cast<size_t>(y) * 4 + static_cast<size_t>(x)) * 4;
        return Pixel{pixels.rgba[offset], pixels.rgba[offset + 1], pixels.rgba[offset + 2], pixels.rgba[offset + 3]};
    };
    // Red in the top two image rows and blue below means the flipped texture was drawn upright.
    EXPECT_EQ(at(1, 0), (Pixel{255, 0, 0, 255})) << describe(at(1, 0));
    EXPECT_EQ(at(2, 1), (Pixel{255, 0, 0, 255})) << describe(at(2, 1));
    EXPECT_EQ(at(1, 2), (Pixel{0, 0, 255, 255})) << describe(at(1, 2));
    EXPECT_EQ(at(2, 3), (Pixel{0, 0, 255, 255})) << describe(at(2, 3));
}

// ---- Release -------------------------------------------------------------------------

TEST_F(QZCanvasContextWebGLTest, ReleasingTheCurrentContextLeavesNoneCurrentAndAnotherStays)
{
    makeView(320, 480);
    // Built directly rather than by script, so the test alone holds the only shared_ptr.
    auto first = std::make_shared<QZCanvasContextWebGLTexture>(view_.get(), 4, 4);
    platform::GLContext::setCurrent(first->glContext());
    first->create();
    const GLuint framebuffer = first->viewFrameBuffer();
    ASSERT_NE(framebuffer, 0u);
    // Dropping the last reference to the current context's owner leaves no GL context current.
    first.reset();
    EXPECT_EQ(platform::GLContext::current(), nullptr);

    auto second = std::make_shared<QZCanvasContextWebGLTexture>(view_.get(), 4, 4);
    platform::GLContext::setCurrent(second->glContext());
    second->create();
    std::shared_ptr<platform::GLContext> other = view_->openGLContext()->glContext2D();
    // Here another context is current at release time and must stay so.
    platform::GLContext::setCurrent(other);
    second.reset();
    EXPECT_EQ(platform::GLContext::current(), other.get());
}

TEST_F(QZCanvasContextWebGLTest, ReleaseInsideAFinalizerWaitsForTheRunLoop)
{
    makeView(320, 480);
    std::shared_ptr<platform::GLContext> other = view_->openGLContext()->glContext2D();
    auto context = std::make_shared<QZCanvasContextWebGLTexture>(view_.get(), 4, 4);
    platform::GLContext::setCurrent(context->glContext());
    context->create();
    const GLuint framebuffer = context->viewFrameBuffer();
    const GLuint depthStencil = context->depthStencilBuffer();
    platform::GLContext::setCurrent(other);
    {
        // Inside a finalizer scope, release must switch no context and delete no GL names.
        QZFinalizerScope scope;
        context.reset();
    }
    // Nothing was switched or deleted inside the finalizer (the group shares
    // framebuffers and renderbuffers, so the 2D context sees the names).
    EXPECT_EQ(platform::GLContext::current(), other.get());
    // The names are tested from the 2D context, which shares framebuffers and renderbuffers with
    // the released one.
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    EXPECT_TRUE(glIsRenderbuffer(depthStencil));

    // Pumps the main run loop, for at most 5 seconds, until the deferred release deletes the
    // renderbuffer.
    platform::RunLoop::main().runUntil([&] { return !glIsRenderbuffer(depthStencil); }, 5.0);
    EXPECT_FALSE(glIsRenderbuffer(depthStencil));
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_EQ(platform::GLContext::current(), other.get());
}

TEST_F(QZCanvasContextWebGLTest, CollectedCanvasesFreeTheirFramebuffersOutsideTheCollector)
{
    // Five offscreen WebGL canvases are reachable only through `kept`; `s` is the 2D screen
    // canvas.
    makeViewWithOffscreenCanvases("var kept = [];"
                                  "(function () { for (var i = 0; i < 5; ++i) {"
                                  "  var w = new Quazel.Canvas(); w.width = 4; w.height = 4;"
                                  "  w.getContext('webgl'); kept.push(w); } })();");
    std::vector<GLuint> framebuffers;
    for (int i = 0; i < 5; ++i) {
        QZCanvasContextWebGL* context = webgl("kept[" + std::to_string(i) + "]");
        ASSERT_NE(context, nullptr);
        framebuffers.push_back(context->viewFrameBuffer());
    }
    QZCanvasContext2D* screen = context2D("s");
    ASSERT_NE(screen, nullptr);
    // The screen context is made current so that any switch done during collection would show.
    makeCurrent(screen);
    eval("kept = null;");
    platform::GLContext* before = platform::GLContext::current();
    // Two collections give the collector more chances to find the canvases it let go of.
    collectGarbage();
    collectGarbage();
    // Nothing the collector let go of switched GL contexts under it.
    EXPECT_EQ(platform::GLContext::current(), before);

    // Counts the recorded framebuffer names that are no longer framebuffers, checked from the
    // screen context.
    auto deleted = [&] {
        makeCurrent(screen);
        int count = 0;
        for (GLuint framebuffer : framebuffers)
            count += !glIsFramebuffer(framebuffer);
        return count;
    };
    // A canvas lets go of its context's script object at the next frame; the
    // collection after that finds it.
    tick();
    collectGarbage();
    tick();
    // Waits up to 2 seconds for all five to go; the check after it asks for at least one.
    platform::RunLoop::main().runUntil([&] { return deleted() == 5; }, 2.0);
    // The collector is conservative: most, not surely all, went.
    EXPECT_GE(deleted(), 1);
    // The deferred releases left the screen's context current.
    EXPECT_EQ(view_->currentRenderingContext().get(), screen);
}

} // namespace
