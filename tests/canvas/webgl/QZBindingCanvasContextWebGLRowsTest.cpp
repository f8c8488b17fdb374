/*
 * Checks the WebGL binding call by call. A table of rows runs one script per row and reads the GL
 * state it left behind with glGetFloatv. The remaining tests cover texture unit selection, uniform
 * arrays and null locations, and shader and program queries. They also cover deletes, the forms
 * bufferData accepts, depth-stencil attachments, the framebuffer bindings recorded in the
 * rendering context, the needsPresenting flag and the once-only warnings. Every test first builds
 * a view with makeWebGLView, and each native GL query first makes the binding's context current.
 */
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/QZBindingCanvas.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "canvas/webgl/WebGLBindingFixture.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Adds nothing to the fixture; it only gives the non-table tests their suite name.
class QZBindingCanvasContextWebGLRowsTest : public WebGLBindingFixture {};

// ---- Direct rows: the state each call leaves in GL -------------------------------

struct StateRow {
    const char* name;
    const char* script;
    GLenum pname;
    // Only the first expected.size() values are compared, so a row lists only the leading
    // components it cares about. GL enum values are small enough to be exact both as doubles and
    // as floats.
    std::vector<double> expected; // read with glGetFloatv
};

void PrintTo(const StateRow& row, std::ostream* out)
{
    *out << row.name;
}

class QZBindingCanvasContextWebGLStateTest : public WebGLBindingFixture,
                                             public ::testing::WithParamInterface<StateRow> {};

TEST_P(QZBindingCanvasContextWebGLStateTest, ReachesGL)
{
    makeWebGLView();
    const StateRow& row = GetParam();
    // The appended check also catches a row whose call quietly set an error, including the rows
    // that expect nothing to change.
    expectScriptPasses(std::string(row.script) + "; expectGLError(gl.NO_ERROR, 'the call');");
    binding()->makeCurrent();
    // The array has room for 16 values and starts zero-filled, which is more than any row here
    // reads.
    GLfloat values[16] = {};
    // glGetFloatv converts boolean and integer state to float, so a boolean reads as 1 or 0 and an
    // enum reads as its numeric value.
    glGetFloatv(row.pname, values);
    for (size_t i = 0; i < row.expected.size(); ++i)
        EXPECT_FLOAT_EQ(values[i], static_cast<float>(row.expected[i])) << row.name << " value " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, QZBindingCanvasContextWebGLStateTest,
    ::testing::Values(
        StateRow{"blendColor", "gl.blendColor(0.25, 0.5, 0.75, 1)", GL_BLEND_COLOR, {0.25, 0.5, 0.75, 1}},
        StateRow{"blendEquation", "gl.blendEquation(gl.FUNC_SUBTRACT)", GL_BLEND_EQUATION_RGB, {GL_FUNC_SUBTRACT}},
        StateRow{"blendEquationSeparate", "gl.blendEquationSeparate(gl.FUNC_ADD, gl.FUNC_REVERSE_SUBTRACT)",
                 GL_BLEND_EQUATION_ALPHA, {GL_FUNC_REVERSE_SUBTRACT}},
        StateRow{"blendFunc", "gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA)", GL_BLEND_DST_RGB,
                 {GL_ONE_MINUS_SRC_ALPHA}},
        StateRow{"blendFuncSeparate", "gl.blendFuncSeparate(gl.ONE, gl.ZERO, gl.DST_ALPHA, gl.SRC_COLOR)",
                 GL_BLEND_DST_ALPHA, {GL_SRC_COLOR}},
        StateRow{"clearColor", "gl.clearColor(1, 0.5, '0.25', null)", GL_COLOR_CLEAR_VALUE, {1, 0.5, 0.25, 0}},
        StateRow{"clearDepth", "gl.clearDepth(0.5)", GL_DEPTH_CLEAR_VALUE, {0.5}},
        StateRow{"clearStencil", "gl.clearStencil(7.9)", GL_STENCIL_CLEAR_VALUE, {7}},
        StateRow{"colorMask", "gl.colorMask(true, false, 1, 0)", GL_COLOR_WRITEMASK, {1, 0, 1, 0}},
        StateRow{"cullFace", "gl.cullFace(gl.FRONT)", GL_CULL_FACE_MODE, {GL_FRONT}},
        StateRow{"depthFunc", "gl.depthFunc(gl.GREATER)", GL_DEPTH_FUNC, {GL_GREATER}},
        StateRow{"depthMask", "gl.depthMask(false)", GL_DEPTH_WRITEMASK, {0}},
        StateRow{"depthRange", "gl.depthRange(0.25, 0.75)", GL_DEPTH_RANGE, {0.25, 0.75}},
        StateRow{"enable", "gl.enable(gl.CULL_FACE)", GL_CULL_FACE, {1}},
        StateRow{"disable", "gl.enable(gl.DITHER); gl.disable(gl.DITHER)", GL_DITHER, {0}},
        StateRow{"frontFace", "gl.frontFace(gl.CW)", GL_FRONT_FACE, {GL_CW}},
        StateRow{"hint", "gl.hint(gl.GENERATE_MIPMAP_HINT, gl.NICEST)", GL_GENERATE_MIPMAP_HINT, {GL_NICEST}},
        StateRow{"lineWidth", "gl.lineWidth(1)", GL_LINE_WIDTH, {1}},
        StateRow{"polygonOffset", "gl.polygonOffset(2, 3)", GL_POLYGON_OFFSET_UNITS, {3}},
        StateRow{"sampleCoverage", "gl.sampleCoverage(0.5, true)", GL_SAMPLE_COVERAGE_INVERT, {1}},
        StateRow{"scissor converts numbers", "gl.scissor(1.9, -2.7, 1e12, NaN)", GL_SCISSOR_BOX,
                 {1, -2, 2147483647.0, 0}},
        StateRow{"stencilFunc", "gl.stencilFunc(gl.LESS, 3, -1)", GL_STENCIL_FUNC, {GL_LESS}},
        StateRow{"stencilFuncSeparate", "gl.stencilFuncSeparate(gl.BACK, gl.EQUAL, 5, 255)", GL_STENCIL_BACK_REF, {5}},
        StateRow{"stencilMask", "gl.stencilMask(0x0f)", GL_STENCIL_WRITEMASK, {15}},
        StateRow{"stencilMaskSeparate", "gl.stencilMaskSeparate(gl.BACK, 3)", GL_STENCIL_BACK_WRITEMASK, {3}},
        StateRow{"stencilOp", "gl.stencilOp(gl.KEEP, gl.INCR, gl.INVERT)", GL_STENCIL_PASS_DEPTH_PASS, {GL_INVERT}},
        StateRow{"stencilOpSeparate", "gl.stencilOpSeparate(gl.BACK, gl.ZERO, gl.DECR, gl.REPLACE)",
                 GL_STENCIL_BACK_FAIL, {GL_ZERO}},
        StateRow{"viewport", "gl.viewport(1, 2, 30.9, 40)", GL_VIEWPORT, {1, 2, 30, 40}},
        StateRow{"activeTexture unit 7", "gl.activeTexture(gl.TEXTURE7)", GL_ACTIVE_TEXTURE, {GL_TEXTURE0 + 7}},
        StateRow{"activeTexture unit 8 changes nothing", "gl.activeTexture(gl.TEXTURE2); gl.activeTexture(gl.TEXTURE8)",
                 GL_ACTIVE_TEXTURE, {GL_TEXTURE0 + 2}},
        StateRow{"activeTexture NaN changes nothing", "gl.activeTexture(gl.TEXTURE1); gl.activeTexture(NaN)",
                 GL_ACTIVE_TEXTURE, {GL_TEXTURE0 + 1}},
        StateRow{"too few arguments call nothing", "gl.clearColor(1, 1, 1); gl.viewport(1, 2, 3)",
                 GL_COLOR_CLEAR_VALUE, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<StateRow>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so "scissor
        // converts numbers" becomes "scissor_converts_numbers".
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(QZBindingCanvasContextWebGLRowsTest, ActiveTextureSelectsOneOfEightUnits)
{
    makeWebGLView();
    eval("gl.activeTexture(gl.TEXTURE7);");
    // The binding stores the unit as an index: TEXTURE7 is stored as 7.
    EXPECT_EQ(binding()->state().activeTexture, 7u);
    // Both TEXTURE8, one past the eight units, and TEXTURE0 - 1, one below them, are rejected, and
    // the stored unit stays at 7.
    eval("gl.activeTexture(gl.TEXTURE8); gl.activeTexture(gl.TEXTURE0 - 1);");
    EXPECT_EQ(binding()->state().activeTexture, 7u);
}

// ---- Uniforms --------------------------------------------------------------------

TEST_F(QZBindingCanvasContextWebGLRowsTest, UniformArraysCountWholeVectorsAndMatrices)
{
    makeWebGLView();
    // u_v is three vec2s, so uniform2fv through again sets 1 to 6. The call with five 9s is not a
    // whole number of vec2s and changes nothing; the empty array and the string change nothing
    // too. Writing through again reaches the same uniform as vectors, because each call returns a
    // new location object for the same place. The 32 floats fill both mat4s.
    expectScriptPasses(R"JS(
        var program = makeProgram(
            'attribute vec2 a_position; uniform vec2 u_v[3]; uniform mat4 u_m[2];' +
            'void main() { gl_Position = u_m[0] * u_m[1] * vec4(a_position + u_v[0] + u_v[1] + u_v[2], 0.0, 1.0); }',
            'precision mediump float; uniform float u_zero; void main() { gl_FragColor = vec4(u_zero); }');
        gl.useProgram(program);
        var vectors = gl.getUniformLocation(program, 'u_v');
        var matrices = gl.getUniformLocation(program, 'u_m');
        var again = gl.getUniformLocation(program, 'u_v');
        expectEq(again === vectors, false, 'a new location object per call');
        expectEq(gl.getUniformLocation(program, 'no_such_uniform'), null, 'absent');
        gl.uniform2fv(again, [1, 2, 3, 4, 5, 6]);
        gl.uniform2fv(vectors, [9, 9, 9, 9, 9]);
        gl.uniform2fv(vectors, []);
        gl.uniform2fv(vectors, 'not an array');
        var two = new Float32Array(32);
        for (var i = 0; i < 32; ++i) two[i] = i;
        gl.uniformMatrix4fv(matrices, false, two);
        expectGLError(gl.NO_ERROR, 'uniform arrays');
    )JS");
    binding()->makeCurrent();
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLfloat v[2] = {};
    // The third vec2 holds the last pair of the six-value call, 5 and 6; if the five-value call
    // had gone through, it would hold 9s.
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "u_v[2]"), v);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 6);
    GLfloat m[16] = {};
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "u_m[1]"), m);
    // u_m[1] takes floats 16 to 31 of the 32, so its first element is 16 and its last is 31.
    EXPECT_EQ(m[0], 16);
    EXPECT_EQ(m[15], 31);
}

// A call whose array argument fails to convert returns before making the WebGL context current, so
// the 2D context created last stays current.
TEST_F(QZBindingCanvasContextWebGLRowsTest, ArrayRowsThatDoNotConvertLeaveTheCurrentContextAlone)
{
    makeWebGLView();
    eval("var loc = gl.getUniformLocation(gl.createProgram(), 'x'); var other = new Quazel.Canvas();"
         "other.width = 4; other.height = 4; other.getContext('2d');");
    const std::shared_ptr<QZCanvasContext> current = view_->currentRenderingContext();
    ASSERT_NE(current, binding()->renderingContext());
    // None of these arrays holds a whole number of elements: none at all, 3 floats for vec2, 3
    // floats for mat2 and length 0 for vec4.
    eval("gl.uniform2fv(null, []); gl.uniform2fv(null, [1, 2, 3]); gl.uniformMatrix2fv(null, false, new Float32Array(3));"
         "gl.vertexAttrib4fv(0, {length: 0});");
    EXPECT_EQ(view_->currentRenderingContext(), current);
    // Two floats are a whole vec2 and the null location converts, so this call does switch the
    // current context.
    eval("gl.uniform2fv(null, [1, 2]);");
    EXPECT_EQ(view_->currentRenderingContext(), binding()->renderingContext());
}

// Both null and a plain object convert to location 0. In this program that is u_color, so the
// calls set it.
TEST_F(QZBindingCanvasContextWebGLRowsTest, ANullLocationIsLocationZero)
{
    makeWebGLView();
    expectScriptPasses(R"JS(
        var program = makeProgram(kSolidVertex, kSolidFragment);
        gl.useProgram(program);
        var only = gl.getUniformLocation(program, 'u_color');
        gl.uniform4f(null, 0.25, 0.5, 0.75, 1);
        gl.uniform4f({}, 0.25, 0.5, 0.75, 1);
        expectGLError(gl.NO_ERROR, 'location 0 of the program in use');
    )JS");
    binding()->makeCurrent();
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_EQ(glGetUniformLocation(static_cast<GLuint>(program), "u_color"), 0);
    GLfloat colour[4] = {};
    glGetUniformfv(static_cast<GLuint>(program), 0, colour);
    EXPECT_EQ(colour[1], 0.5f);
}

// ---- Shaders and programs ----------------------------------------------------------

TEST_F(QZBindingCanvasContextWebGLRowsTest, ShaderAndProgramQueriesAnswerByTheirKinds)
{
    makeWebGLView();
    // The shader source includes a non-ASCII character, and getShaderSource must return it
    // unchanged. getShaderParameter returns booleans for its statuses, while getProgramParameter
    // returns the numbers 1 and 0. An out-of-range getActiveUniform returns an object with an
    // empty name, size 0 and type 0, and raises INVALID_VALUE. The getError call clears the error
    // from the null-program query before validation.
    expectScriptPasses(R"JS(
        var source = '// caf\u00e9\n' + kSolidVertex;
        var vertex = gl.createShader(gl.VERTEX_SHADER);
        gl.shaderSource(vertex, source);
        gl.compileShader(vertex);
        expectEq(gl.getShaderParameter(vertex, gl.COMPILE_STATUS), true, 'COMPILE_STATUS is a boolean');
        expectEq(gl.getShaderParameter(vertex, gl.DELETE_STATUS), false, 'DELETE_STATUS is a boolean');
        expectEq(gl.getShaderParameter(vertex, gl.SHADER_TYPE), gl.VERTEX_SHADER, 'SHADER_TYPE is a number');
        expectEq(gl.getShaderInfoLog(vertex), '', 'a clean compile has an empty log');
        expectEq(gl.getShaderSource(vertex), source, 'the source comes back as given');
        var broken = gl.createShader(gl.FRAGMENT_SHADER);
        gl.shaderSource(broken, 'void main() { nonsense; }');
        gl.compileShader(broken);
        expectEq(gl.getShaderParameter(broken, gl.COMPILE_STATUS), false, 'a failed compile');
        expectEq(gl.getShaderInfoLog(broken).length > 0, true, 'with a log');
        var fragment = makeShader(gl.FRAGMENT_SHADER, kSolidFragment);
        var program = gl.createProgram();
        gl.attachShader(program, vertex);
        gl.attachShader(program, fragment);
        gl.bindAttribLocation(program, 3, 'a_position');
        gl.linkProgram(program);
        expectEq(gl.getProgramParameter(program, gl.LINK_STATUS), 1, 'LINK_STATUS is the number 1');
        expectEq(gl.getProgramParameter(program, gl.DELETE_STATUS), 0, 'DELETE_STATUS is a number');
        expectEq(gl.getAttribLocation(program, 'a_position'), 3, 'bindAttribLocation');
        expectEq(gl.getAttribLocation(program, 'absent'), -1, 'absent attribute');
        expectEq(gl.getProgramInfoLog(program), '', 'clean link log');
        var shaders = gl.getAttachedShaders(program);
        expectEq(shaders.length, 2, 'two attached');
        expectEq(shaders.indexOf(vertex) >= 0 && shaders.indexOf(fragment) >= 0, true, 'the same wrappers');
        gl.detachShader(program, fragment);
        expectEq(gl.getAttachedShaders(program).length, 1, 'one detached');
        var attribute = gl.getActiveAttrib(program, 0);
        expectEq(attribute.name, 'a_position', 'active attribute name');
        expectEq(attribute.type, gl.FLOAT_VEC2, 'active attribute type');
        expectEq(attribute.size, 1, 'active attribute size');
        var uniform = gl.getActiveUniform(program, 0);
        expectEq(uniform.name, 'u_color', 'active uniform');
        expectEq(uniform.type, gl.FLOAT_VEC4, 'active uniform type');
        var none = gl.getActiveUniform(program, 9);
        expectEq(none.name + ':' + none.size + ':' + none.type, ':0:0', 'an index outside the list');
        expectGLError(gl.INVALID_VALUE, 'an index outside the list');
        var noProgram = gl.getActiveAttrib(null, 0);
        expectEq(noProgram.name + ':' + noProgram.size, ':0', 'no program');
        gl.getError();
        gl.validateProgram(program);
        expectEq(gl.getProgramParameter(program, gl.VALIDATE_STATUS), 1, 'validated');
        expectEq(gl.isProgram(program) && gl.isShader(vertex), true, 'is*');
        expectEq(gl.isProgram(vertex), false, 'a shader is no program');
        expectEq(gl.isBuffer({}), false, 'a plain object');
    )JS");
}

// ---- Objects -----------------------------------------------------------------------

TEST_F(QZBindingCanvasContextWebGLRowsTest, DeleteMembersTakeAnyWrapper)
{
    makeWebGLView();
    // A delete member deletes any WebGL wrapper whatever its kind, so deleteTexture removes a
    // buffer and deleteShader removes a program. Non-wrapper values delete nothing. A texture that
    // has never been given storage already reports false from isTexture.
    expectScriptPasses(R"JS(
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.deleteTexture(buffer);
        expectEq(gl.isBuffer(buffer), false, 'deleteTexture deleted the buffer');
        var program = gl.createProgram();
        gl.deleteBuffer({});
        gl.deleteBuffer(null);
        gl.deleteBuffer(7);
        expectEq(gl.isProgram(program), true, 'plain values delete nothing');
        gl.deleteShader(program);
        expectEq(gl.isProgram(program), false, 'deleteShader deleted the program');
        var renderbuffer = gl.createRenderbuffer();
        gl.bindRenderbuffer(gl.RENDERBUFFER, renderbuffer);
        gl.deleteFramebuffer(renderbuffer);
        expectEq(gl.isRenderbuffer(renderbuffer), false, 'renderbuffer');
        var texture = gl.createTexture();
        expectEq(gl.isTexture(texture), false, 'a texture without storage');
        gl.deleteProgram(texture);
        expectGLError(gl.NO_ERROR, 'deletes');
    )JS");
}

TEST_F(QZBindingCanvasContextWebGLRowsTest, BufferDataTakesASizeOrBytes)
{
    makeWebGLView();
    // A number reserves that many bytes, 1024 here, and a string calls nothing, so the usage stays
    // STATIC_DRAW. An ArrayBuffer gives its own size, 10. A DataView at offset 4 into 12 bytes
    // gives 8. The negative size raises INVALID_VALUE and leaves the 8 bytes in place, so an
    // update of 2 bytes at offset 2 fits inside them.
    expectScriptPasses(R"JS(
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, 1024, gl.STATIC_DRAW);
        expectEq(gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE), 1024, 'reserved');
        gl.bufferData(gl.ARRAY_BUFFER, 'text', gl.DYNAMIC_DRAW);
        expectEq(gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_USAGE), gl.STATIC_DRAW, 'a string calls nothing');
        gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(10).buffer, gl.DYNAMIC_DRAW);
        expectEq(gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE), 10, 'an ArrayBuffer');
        gl.bufferData(gl.ARRAY_BUFFER, new DataView(new ArrayBuffer(12), 4), gl.DYNAMIC_DRAW);
        expectEq(gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE), 8, 'a DataView');
        gl.bufferData(gl.ARRAY_BUFFER, -1, gl.STATIC_DRAW);
        expectGLError(gl.INVALID_VALUE, 'a negative size');
        gl.bufferSubData(gl.ARRAY_BUFFER, 2, new Uint8Array([1, 2]));
        expectGLError(gl.NO_ERROR, 'an update inside');
        gl.bufferSubData(gl.ARRAY_BUFFER, 2, 'text');
        expectGLError(gl.NO_ERROR, 'a string calls nothing');
        gl.bufferData(0x1234, 16, gl.STATIC_DRAW);
        expectGLError(gl.INVALID_ENUM, 'an unknown target');
    )JS");
}

TEST_F(QZBindingCanvasContextWebGLRowsTest, DepthStencilRenderbuffersAttachAsBoth)
{
    makeWebGLView();
    // A DEPTH_STENCIL renderbuffer reports 24 depth bits and 8 stencil bits. Attaching it at
    // DEPTH_STENCIL_ATTACHMENT completes the framebuffer.
    expectScriptPasses(R"JS(
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        var colour = gl.createRenderbuffer();
        gl.bindRenderbuffer(gl.RENDERBUFFER, colour);
        gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA4, 8, 8);
        gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, colour);
        var depthStencil = gl.createRenderbuffer();
        gl.bindRenderbuffer(gl.RENDERBUFFER, depthStencil);
        gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_STENCIL, 8, 8);
        expectEq(gl.getRenderbufferParameter(gl.RENDERBUFFER, gl.RENDERBUFFER_DEPTH_SIZE), 24, 'depth bits');
        expectEq(gl.getRenderbufferParameter(gl.RENDERBUFFER, gl.RENDERBUFFER_STENCIL_SIZE), 8, 'stencil bits');
        gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_STENCIL_ATTACHMENT, gl.RENDERBUFFER, depthStencil);
        expectEq(gl.checkFramebufferStatus(gl.FRAMEBUFFER), gl.FRAMEBUFFER_COMPLETE, 'complete');
        expectGLError(gl.NO_ERROR, 'attachments');
    )JS");
    binding()->makeCurrent();
    GLint depth = 0;
    GLint stencil = 0;
    // The native query reads the depth and stencil attachment points separately. Both must name
    // the same nonzero renderbuffer.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencil);
    EXPECT_NE(depth, 0);
    EXPECT_EQ(depth, stencil);
}

TEST_F(QZBindingCanvasContextWebGLRowsTest, FramebufferBindingsAreRecordedInTheRenderTarget)
{
    makeWebGLView();
    // The rendering context records the script's framebuffer and renderbuffer bindings, and they
    // must match GL.
    eval("var fb = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, fb);"
         "var rb = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, rb);");
    const std::shared_ptr<QZCanvasContextWebGL>& target = binding()->renderingContext();
    EXPECT_NE(target->boundFramebuffer(), 0u);
    EXPECT_NE(target->boundRenderbuffer(), 0u);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target->boundFramebuffer()));
    // Passing null, or a plain object for the renderbuffer, clears the record. GL then falls back
    // to the view's own framebuffer and renderbuffer rather than to 0.
    eval("gl.bindFramebuffer(gl.FRAMEBUFFER, null); gl.bindRenderbuffer(gl.RENDERBUFFER, {});");
    EXPECT_EQ(target->boundFramebuffer(), 0u);
    EXPECT_EQ(target->boundRenderbuffer(), 0u);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(target->viewFrameBuffer()));
    EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), static_cast<GLint>(target->viewRenderBuffer()));
}

TEST_F(QZBindingCanvasContextWebGLRowsTest, DrawingIntoAScriptFramebufferNeedsPresentingToo)
{
    makeWebGLView(8, 8);
    // The vertex buffer holds three zeroed vec2s, and the index buffer holds 3 one-byte indices.
    expectScriptPasses(R"JS(
        var framebuffer = gl.createFramebuffer();
        gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
        var colour = gl.createRenderbuffer();
        gl.bindRenderbuffer(gl.RENDERBUFFER, colour);
        gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA4, 8, 8);
        gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, colour);
        gl.useProgram(makeProgram(kSolidVertex, kSolidFragment));
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(6), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint8Array([0, 1, 2]), gl.STATIC_DRAW);
    )JS");
    // The flag is cleared before each call, so each expectation reflects only that call.
    binding()->renderingContext()->setNeedsPresenting(false);
    eval("gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_BYTE, 0);");
    EXPECT_TRUE(binding()->renderingContext()->needsPresenting());
    binding()->renderingContext()->setNeedsPresenting(false);
    // Offset 1 with 3 one-byte indices needs bytes 1 to 3, but the index buffer holds only bytes 0
    // to 2.
    eval("gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_BYTE, 1);"); // refused: past the indices
    EXPECT_FALSE(binding()->renderingContext()->needsPresenting());
    eval("gl.clear(gl.COLOR_BUFFER_BIT);");
    EXPECT_TRUE(binding()->renderingContext()->needsPresenting());
}

TEST_F(QZBindingCanvasContextWebGLRowsTest, CompressedTextureMembersWarnOncePerProcess)
{
    makeWebGLView();
    // The compressed texture members are called on two contexts and with different argument
    // counts.
    eval("gl.compressedTexImage2D(); gl.compressedTexImage2D(1, 2, 3);"
         "var second = new Quazel.Canvas(); second.width = 4; second.height = 4;"
         "var gl2 = second.getContext('webgl'); gl2.compressedTexImage2D(); gl2.compressedTexSubImage2D();"
         "gl.compressedTexSubImage2D();");
    // Each member warns once in total across both contexts and all calls.
    EXPECT_EQ(loggedCount("Warning: method compressedTexImage2D is not yet implemented!"), 1u);
    EXPECT_EQ(loggedCount("Warning: method compressedTexSubImage2D is not yet implemented!"), 1u);
}

} // namespace
