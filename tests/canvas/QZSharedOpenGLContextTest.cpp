/*
 * Tests QZSharedOpenGLContext: a shared instance that holds the 2D GL context, builds its 2D
 * shader programs once on request, and owns a zeroed vertex buffer. It also draws with the flat
 * and radial gradient programs into a framebuffer and checks the resulting pixels. The fixture
 * takes the instance and makes its 2D context current for each test. TearDown drops the fixture's
 * hold and clears the current context.
 */
#include "canvas/QZSharedOpenGLContext.h"

#include "canvas/CanvasTestSupport.h"
#include "canvas/shaders/QZGLProgram2D.h"
#include "canvas/shaders/QZGLProgram2DRadialGradient.h"
#include "canvas/shaders/QZShaderSources2D.h"

#include "platform/system/Bundle.h"
#include "platform/gl/GLContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using canvastest::describe;
using canvastest::Framebuffer;
using canvastest::near;
using canvastest::Pixel;

class QZSharedOpenGLContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared_ = QZSharedOpenGLContext::instance();
        ASSERT_TRUE(shared_->glContext2D());
        ASSERT_TRUE(platform::GLContext::setCurrent(shared_->glContext2D()));
    }
    void TearDown() override
    {
        // Dropping the fixture's hold lets the instance and its context end when no other holder
        // remains.
        shared_.reset();
        platform::GLContext::setCurrent(nullptr);
    }

    LogCapture log_;
    std::shared_ptr<QZSharedOpenGLContext> shared_;
};

struct ProgramCase {
    const char* name;
    // Returns the program under test from the shared context.
    std::function<QZGLProgram2D*(QZSharedOpenGLContext&)> get;
};

void PrintTo(const ProgramCase& c, std::ostream* out)
{
    *out << c.name;
}

const ProgramCase kPrograms[] = {
    {"Flat", [](QZSharedOpenGLContext& c) { return c.glProgram2DFlat(); }},
    {"Texture", [](QZSharedOpenGLContext& c) { return c.glProgram2DTexture(); }},
    {"AlphaTexture", [](QZSharedOpenGLContext& c) { return c.glProgram2DAlphaTexture(); }},
    {"Pattern", [](QZSharedOpenGLContext& c) { return c.glProgram2DPattern(); }},
    {"RadialGradient", [](QZSharedOpenGLContext& c) -> QZGLProgram2D* { return c.glProgram2DRadialGradient(); }},
};

class QZSharedOpenGLContextProgramTest : public QZSharedOpenGLContextTest,
                                         public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(QZSharedOpenGLContextProgramTest, CompilesLinksAndBindsTheAttributes)
{
    // The first call builds the program; the check at the end shows a second call returns the same
    // object.
    QZGLProgram2D* program = GetParam().get(*shared_);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->program(), 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(program->program(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << log_.text();
    // The screen uniform must be found, because every draw sets the canvas size through it.
    EXPECT_GE(program->screen(), 0);
    // The programs bind pos to location 0 and color to location 2. uv is location 1 when a shader
    // reads it.
    EXPECT_EQ(glGetAttribLocation(program->program(), "pos"), 0);
    EXPECT_EQ(glGetAttribLocation(program->program(), "color"), 2);
    // GL drops attributes nothing reads (uv in the flat program).
    const GLint uv = glGetAttribLocation(program->program(), "uv");
    EXPECT_TRUE(uv == 1 || uv == -1) << uv;
    // The shader objects are gone once linked.
    GLint attached = -1;
    glGetProgramiv(program->program(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    // A clean build writes no compile or link log.
    EXPECT_FALSE(log_.contains("log:")) << log_.text();
    // Asked again: the same object, not compiled twice.
    EXPECT_EQ(GetParam().get(*shared_), program);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, QZSharedOpenGLContextProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZSharedOpenGLContextTest, RadialProgramFindsItsUniforms)
{
    QZGLProgram2DRadialGradient* program = shared_->glProgram2DRadialGradient();
    EXPECT_GE(program->inner(), 0);
    EXPECT_GE(program->diff(), 0);
}

TEST_F(QZSharedOpenGLContextTest, AFragmentShaderThatDoesNotCompileIsLoggedAndTheProgramStays)
{
    // A broken fragment shader still gives a program object with a nonzero name. Both the compile
    // log and the failed link's log are written out.
    auto program = QZGLProgram2D::createWithVertexShaderSource(QZShaderSources2D::kVertex, "void main() { nonsense; }");
    ASSERT_TRUE(program);
    EXPECT_NE(program->program(), 0u);
    EXPECT_TRUE(log_.contains("Shader compile log:\n")) << log_.text();
    EXPECT_TRUE(log_.contains("Program link log:\n")) << log_.text();
}

TEST_F(QZSharedOpenGLContextTest, AMissingShaderFileIsLogged)
{
    TemporaryFolder folder;
    // Shader files are read from the main bundle's resource path, here the temporary folder.
    platform::Bundle::main().setResourcePath(folder.path());
    folder.write("flat.vsh", std::vector<uint8_t>(QZShaderSources2D::kVertex.begin(), QZShaderSources2D::kVertex.end()));
    auto program = QZGLProgram2D::createWithVertexShaderFile("flat.vsh", "missing.fsh");
    ASSERT_TRUE(program);
    EXPECT_TRUE(log_.contains("Failed to load shader file missing.fsh")) << log_.text();
    // Only the file that could not be found is named in the log.
    EXPECT_FALSE(log_.contains("Failed to load shader file flat.vsh"));
}

TEST_F(QZSharedOpenGLContextTest, ShaderFilesBuildAWorkingProgram)
{
    TemporaryFolder folder;
    platform::Bundle::main().setResourcePath(folder.path());
    folder.write("a.vsh", std::vector<uint8_t>(QZShaderSources2D::kVertex.begin(), QZShaderSources2D::kVertex.end()));
    folder.write("a.fsh",
                 std::vector<uint8_t>(QZShaderSources2D::kFragmentFlat.begin(), QZShaderSources2D::kFragmentFlat.end()));
    auto program = QZGLProgram2D::createWithVertexShaderFile("a.vsh", "a.fsh");
    GLint linked = GL_FALSE;
    glGetProgramiv(program->program(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE) << log_.text();
}

TEST_F(QZSharedOpenGLContextTest, VertexBufferIsZeroedStableAndHoldsWholeVertices)
{
    // The buffer holds 1638 whole vertices.
    EXPECT_EQ(QZSharedOpenGLContext::kVertexBufferCapacity, 1638);
    QZVertex* buffer = shared_->vertexBuffer();
    ASSERT_NE(buffer, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < QZSharedOpenGLContext::kVertexBufferCapacity * sizeof(QZVertex); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // Index 1637 is the last vertex in the buffer, so this write stays within it. The pointer is
    // the same afterwards.
    buffer[1637].color = RGBAColor{1, 2, 3, 4};
    EXPECT_EQ(shared_->vertexBuffer(), buffer);
}

TEST_F(QZSharedOpenGLContextTest, InstanceIsSharedWhileHeldAndNewAfterTheLastHolderGoes)
{
    EXPECT_EQ(QZSharedOpenGLContext::instance(), shared_);
    // Watched, not held: a new context may well get the old one's address.
    std::weak_ptr<platform::GLContext> before = shared_->glContext2D();
    EXPECT_EQ(shared_->glSharegroup(), shared_->glContext2D()->shareGroup().get());
    shared_.reset();
    // Once the last holder is gone, the 2D context is freed. It is also no longer current, even
    // before TearDown runs.
    EXPECT_TRUE(before.expired());
    EXPECT_EQ(platform::GLContext::current(), nullptr);
    auto again = QZSharedOpenGLContext::instance();
    ASSERT_TRUE(again->glContext2D());
    // Making a new instance builds a new context but does not make it current.
    EXPECT_EQ(platform::GLContext::current(), nullptr);
}

// Canvas rows 0..7 of a 32 x 32 canvas: at the bottom of the framebuffer
// with screen = (w, h), at the top with screen = (w, -h).
struct OrientationCase {
    const char* name;
    float screenHeightSign;
    int paintedRowsStart;
};

void PrintTo(const OrientationCase& c, std::ostream* out)
{
    *out << c.name;
}

class QZSharedOpenGLContextOrientationTest : public QZSharedOpenGLContextTest,
                                             public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(QZSharedOpenGLContextOrientationTest, FlatTriangleLandsOnTheExpectedRows)
{
    Framebuffer target(32, 32);
    ASSERT_TRUE(target.complete());
    QZGLProgram2D* flat = shared_->glProgram2DFlat();
    const RGBAColor red{255, 0, 0, 255};
    // A negative screen height flips the canvas, so canvas rows 0 to 7 land in framebuffer rows 24
    // to 31 (32 - 8 = 24).
    canvastest::drawTriangles(flat->program(), flat->screen(), 32, 32 * GetParam().screenHeightSign,
                              canvastest::rectangle(0, 0, 32, 8, red));
    for (int row = 0; row < 32; ++row) {
        const bool painted = row >= GetParam().paintedRowsStart && row < GetParam().paintedRowsStart + 8;
        const Pixel expected = painted ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 0, 0};
        for (int x : {0, 16, 31})
            EXPECT_EQ(target.read(x, row), expected) << "row " << row << " x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, QZSharedOpenGLContextOrientationTest,
                         ::testing::Values(OrientationCase{"RowZeroAtTheBottom", 1, 0},
                                           OrientationCase{"RowZeroAtTheTop", -1, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QZSharedOpenGLContextTest, FlatTriangleCoversOnlyItsHalfOfTheCanvas)
{
    Framebuffer target(32, 32);
    QZGLProgram2D* flat = shared_->glProgram2DFlat();
    const RGBAColor green{0, 255, 0, 255};
    // Lower-left half of the canvas (below the diagonal from (0, 0) to (32, 32)), upside down.
    canvastest::drawTriangles(flat->program(), flat->screen(), 32, -32,
                              {QZVertex{{0, 0}, {}, green}, QZVertex{{0, 32}, {}, green}, QZVertex{{32, 32}, {}, green}});
    // Canvas (2, 28) is inside (framebuffer row 3); canvas (28, 2) is outside (row 29).
    EXPECT_EQ(target.read(2, 3), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(target.read(28, 29), (Pixel{0, 0, 0, 0}));
}

TEST_F(QZSharedOpenGLContextTest, RadialGradientColourAtMidRadius)
{
    // Starts with every pixel 0, 0, 0, 0, so unpainted pixels read as transparent black.
    Framebuffer target(64, 64);
    // The colour ramp: texel i has red i.
    std::vector<uint8_t> ramp(256 * 4);
    for (int i = 0; i < 256; ++i) {
        ramp[i * 4] = static_cast<uint8_t>(i);
        ramp[i * 4 + 1] = 0;
        ramp[i * 4 + 2] = 0;
        ramp[i * 4 + 3] = 255;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
    // Linear filtering with no mipmaps keeps the texture complete, and lets the shade between
    // texels be predicted. Clamping stops the ends of the ramp from wrapping.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    QZGLProgram2DRadialGradient* radial = shared_->glProgram2DRadialGradient();
    glUseProgram(radial->program());
    // From the point (32, 32) to the circle of radius 32 around it.
    glUniform3f(radial->inner(), 32, 32, 0);
    glUniform3f(radial->diff(), 0, 0, 32);
    canvastest::drawTriangles(radial->program(), radial->screen(), 64, 64,
                              canvastest::rectangle(0, 0, 64, 64, RGBAColor{255, 255, 255, 255}));

    // Pixel centre (48.5, 32.5) lies 16.5 from the centre: t = 0.516.
    const double t = std::hypot(16.5, 0.5) / 32.0;
    // Texel i's centre sits at (i + 0.5) / 256, so linear filtering at t reads red t x 256 - 0.5.
    // Here 0.5159 x 256 - 0.5 = 131.56, rounded to 132.
    const int red = static_cast<int>(std::lround(t * 256 - 0.5));
    const Pixel sampled = target.read(48, 32);
    EXPECT_TRUE(near(sampled, Pixel{static_cast<uint8_t>(red), 0, 0, 255}, 2)) << describe(sampled) << " wanted red " << red;
    // At the centre t is 0, and beyond the outer circle the ramp clamps at its end.
    EXPECT_TRUE(near(target.read(32, 32), Pixel{4, 0, 0, 255}, 4)) << describe(target.read(32, 32));
    EXPECT_TRUE(near(target.read(0, 0), Pixel{255, 0, 0, 255}, 1)) << describe(target.read(0, 0));
    glDeleteTextures(1, &texture);
}

TEST_F(QZSharedOpenGLContextTest, RadialGradientIsTransparentWhereBothRootsHaveANegativeRadius)
{
    Framebuffer target(16, 16);
    std::vector<uint8_t> white(4 * 4, 255);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    // Nearest filtering needs no mipmaps, so the four-texel ramp is complete and samples as plain
    // white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    QZGLProgram2DRadialGradient* radial = shared_->glProgram2DRadialGradient();
    glUseProgram(radial->program());
    // A cone from (2, 8, r 2) whose radius reaches 0 at (10, 8): beyond the
    // apex both circles through a point have a negative radius, and nothing
    // is painted; inside the start circle the ramp is.
    glUniform3f(radial->inner(), 2, 8, 2);
    glUniform3f(radial->diff(), 8, 0, -2);
    canvastest::drawTriangles(radial->program(), radial->screen(), 16, 16,
                              canvastest::rectangle(0, 0, 16, 16, RGBAColor{255, 255, 255, 255}));
    const Pixel beyond = target.read(14, 8);
    EXPECT_EQ(beyond[3], 0) << describe(beyond);
    const Pixel inside = target.read(2, 8);
    EXPECT_EQ(inside[3], 255) << describe(inside);
    glDeleteTextures(1, &texture);
}

} // namespace
