/*
 * Exercises the script-facing WebGL binding of a canvas through WebGLBindingFixture. Each test
 * makes a view, runs a script with the fixture's helpers (expectScriptPasses, checkRect,
 * expectGLError, runCases, expectEq), and sometimes reads the native binding afterwards. The
 * drawing tests check read-back pixels against blend arithmetic. The other tests cover members
 * that are not GL calls, the extension table and its objects, and whether the extension classes
 * are present before and after a context exists.
 */
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureStorage.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "canvas/webgl/QZWebGLDeleteQueue.h"
#include "canvas/webgl/WebGLBindingFixture.h"

#include "platform/runloop/RunLoop.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Adds nothing to the fixture; it only gives the plain tests their own suite name.
class QZBindingCanvasContextWebGLTest : public WebGLBindingFixture {};

// ---- Drawing, read back ----------------------------------------------------------

// An 8 x 8 texture in four 4 x 4 quadrants (rows from the first uploaded):
// red, green / blue, white (the white one lies outside the triangle); sampled with the default linear filter well
// inside each quadrant, so every sample is one exact colour.
constexpr const char* kQuadrantTexture = R"JS(
function quadrantPixels() {
    var colours = [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 255, 255, 255]];
    var bytes = [];
    for (var y = 0; y < 8; ++y)
        for (var x = 0; x < 8; ++x)
            bytes = bytes.concat(colours[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)]);
    return bytes;
}
// A texture gets GL storage from framebufferTexture2D; the test helper then
// gives that storage its pixels (texture uploads are not this binding's).
function makeQuadrantTexture() {
    var texture = gl.createTexture();
    var framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    __uploadBoundTexture(8, 8, quadrantPixels());
    expectEq(gl.checkFramebufferStatus(gl.FRAMEBUFFER), gl.FRAMEBUFFER_COMPLETE, 'texture framebuffer');
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(framebuffer);
    return texture;
}
var kTexturedVertex = 'attribute vec2 a_position; attribute vec2 a_uv; varying vec2 v_uv;' +
    'void main() { v_uv = a_uv; gl_Position = vec4(a_position, 0.0, 1.0); }';
var kTexturedFragment = 'precision mediump float; uniform sampler2D u_texture; uniform float u_alpha; varying vec2 v_uv;' +
    'void main() { gl_FragColor = vec4(texture2D(u_texture, v_uv).rgb, u_alpha); }';
)JS";

// The triangle's vertices (-1,-1), (1,-1) and (-1,1) cover the canvas pixels with x + y below 64.
// Each texel spans 8 pixels, so a quadrant spans 32. Red at alpha 0.5 over the blue clear colour
// gives 0.5 * 255 = 128 in red and 128 in blue. Destination alpha is 0.5 * 0.5 + 1 * 0.5 = 0.75,
// which reads as 191.
TEST_F(QZBindingCanvasContextWebGLTest, DrawsATexturedBlendedTriangleOnTheScreenCanvas)
{
    // 64 x 64 over the 8 x 8 texture makes each texel an 8-pixel square.
    makeWebGLView(64, 64);
    // Defines the texture helpers and shader sources in the script's global scope, so the script
    // below can call them.
    eval(kQuadrantTexture);
    // Each vertex takes 16 bytes (four floats): the position at offset 0 and uv at offset 8. Unit
    // 3 is used instead of 0, so the uniform and the native state both have to follow
    // activeTexture. The sample at (48,48) lies past the diagonal and must keep the clear colour
    // exactly, with tolerance 0.
    expectScriptPasses(R"JS(
        var texture = makeQuadrantTexture();
        var program = makeProgram(kTexturedVertex, kTexturedFragment);
        gl.useProgram(program);
        // The lower-left half of the canvas, uv following position.
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 0, 0,  1, -1, 1, 0,  -1, 1, 0, 1]), gl.STATIC_DRAW);
        var uv = gl.getAttribLocation(program, 'a_uv');
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
        gl.enableVertexAttribArray(uv);
        gl.vertexAttribPointer(uv, 2, gl.FLOAT, false, 16, 8);
        gl.activeTexture(gl.TEXTURE3);
        gl.bindTexture(gl.TEXTURE_2D, texture);
        gl.uniform1i(gl.getUniformLocation(program, 'u_texture'), 3);
        gl.uniform1f(gl.getUniformLocation(program, 'u_alpha'), 0.5);
        gl.viewport(0, 0, 64, 64);
        gl.clearColor(0, 0, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.enable(gl.BLEND);
        gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        expectGLError(gl.NO_ERROR, 'draw');
        // Half the texel over the blue clear colour; alpha 0.5 * 0.5 + 1 * 0.5.
        checkRect(4, 4, 4, 4, [128, 0, 128, 191], 'red quadrant', 2);
        checkRect(38, 4, 4, 4, [0, 128, 128, 191], 'green quadrant', 2);
        checkRect(4, 38, 4, 4, [0, 0, 255, 191], 'blue quadrant', 2);
        checkRect(20, 20, 4, 4, [128, 0, 128, 191], 'red quadrant near the diagonal', 2);
        checkRect(48, 48, 8, 8, [0, 0, 255, 255], 'outside the triangle', 0);
    )JS");
    // After the script, the native side is checked: the draw marked the context for presenting.
    ASSERT_NE(binding(), nullptr);
    EXPECT_TRUE(binding()->renderingContext()->needsPresenting());
    // The state keeps the unit index 3, not the TEXTURE3 enum value.
    EXPECT_EQ(binding()->state().activeTexture, 3u);
    EXPECT_NE(binding()->state().textureUnits[3].texture, nullptr);
}

// The 6-byte offset skips three Uint16 indices, so only the second triangle (indices 0, 2, 3) is
// drawn. With vertices 0 at (-1,-1), 2 at (1,1) and 3 at (-1,1), that is the upper-left half.
TEST_F(QZBindingCanvasContextWebGLTest, DrawsIndexedTrianglesFromAnElementBuffer)
{
    makeWebGLView(32, 32);
    // The lower-right sample stays transparent black, the clear colour, which shows the first
    // three indices were not used.
    expectScriptPasses(R"JS(
        var program = makeProgram(kSolidVertex, kSolidFragment);
        gl.useProgram(program);
        gl.uniform4fv(gl.getUniformLocation(program, 'u_color'), [0, 1, 0, 1]);
        var vertices = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, vertices);
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, 1, 1, -1, 1]), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        var indices = gl.createBuffer();
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indices);
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 0, 2, 3]), gl.STATIC_DRAW);
        gl.clearColor(0, 0, 0, 0);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 6);
        expectGLError(gl.NO_ERROR, 'draw the second triangle');
        checkRect(2, 26, 4, 4, [0, 255, 0, 255], 'upper left (second triangle)');
        checkRect(26, 2, 4, 4, [0, 0, 0, 0], 'lower right (first triangle, not drawn)');
    )JS");
}

// ---- Members that are not GL calls ------------------------------------------------

TEST_F(QZBindingCanvasContextWebGLTest, ContextAttributesAreFixedNumbers)
{
    // A 320 x 480 view, so drawingBufferWidth and drawingBufferHeight must report those same
    // numbers.
    makeWebGLView(320, 480);
    // The attributes are compared with 1 and 0 through expectEq rather than with true and false.
    // Each call must build a fresh object, so identity with an earlier result is false.
    expectScriptPasses(R"JS(
        var attributes = gl.getContextAttributes();
        runCases([
            {name: 'alpha', value: 1}, {name: 'depth', value: 1}, {name: 'stencil', value: 0},
            {name: 'antialias', value: 0}, {name: 'premultipliedAlpha', value: 0},
            {name: 'preserveDrawingBuffer', value: 0},
        ], function (row) { expectEq(attributes[row.name], row.value, row.name); });
        expectEq(gl.getContextAttributes() === attributes, false, 'a new object per call');
        expectEq(gl.isContextLost(), false, 'isContextLost');
        expectEq(gl.drawingBufferWidth, 320, 'drawingBufferWidth');
        expectEq(gl.drawingBufferHeight, 480, 'drawingBufferHeight');
        expectEq(gl.canvas, canvas, 'canvas');
        expectEq(gl.TEXTURE_2D, 0x0DE1, 'a constant');
        expectEq(gl[1], 1, 'index 1 reads as a number');
    )JS");
}

// One row of the extension table: the exact name passed to getExtension, and extra script run with
// that extension bound to `e`.
struct ExtensionRow {
    const char* name;
    const char* script; // checks of the extension object `e`
};

// Lets gtest print a row by its extension name in failure messages instead of dumping the struct's
// bytes.
void PrintTo(const ExtensionRow& row, std::ostream* out)
{
    *out << row.name;
}

// Parameterised over ExtensionRow so each extension becomes its own named test.
class QZBindingCanvasContextWebGLExtensionTest : public WebGLBindingFixture,
                                                 public ::testing::WithParamInterface<ExtensionRow> {};

// The common checks are that the same object comes back on a second call, that the lookup is
// case-sensitive, and that the name appears in getSupportedExtensions.
TEST_P(QZBindingCanvasContextWebGLExtensionTest, IsOneObjectPerNameWithItsMembers)
{
    makeWebGLView();
    const ExtensionRow& row = GetParam();
    // `name` is declared first and the row's script is appended last, so the row script runs after
    // `e` exists.
    expectScriptPasses(std::string("var name = '") + row.name + "';" + R"JS(
        var e = gl.getExtension(name);
        expectEq(typeof e, 'object', 'getExtension');
        expectEq(gl.getExtension(name), e, 'the same object again');
        expectEq(gl.getExtension(name.toLowerCase()), null, 'the name in lower case');
        expectEq(gl.getSupportedExtensions().indexOf(name) >= 0, true, 'listed');
    )JS" + row.script);
}

// The test names come from the extension names, which hold only letters and underscores, as gtest
// names require. In the vertex-array row, a created object counts as a vertex array only once it
// has been bound, and again not after deletion.
INSTANTIATE_TEST_SUITE_P(
    Table, QZBindingCanvasContextWebGLExtensionTest,
    ::testing::Values(
        ExtensionRow{"EXT_texture_filter_anisotropic",
                     "expectEq(e.MAX_TEXTURE_MAX_ANISOTROPY_EXT, 0x84FF, 'max');"
                     "expectEq(e.TEXTURE_MAX_ANISOTROPY_EXT, 0x84FE, 'parameter');"},
        ExtensionRow{"OES_texture_float", ""},
        ExtensionRow{"OES_texture_half_float", "expectEq(e.HALF_FLOAT_OES, 0x8D61, 'HALF_FLOAT_OES');"},
        ExtensionRow{"OES_texture_half_float_linear", ""},
        ExtensionRow{"OES_standard_derivatives", ""},
        ExtensionRow{"OES_vertex_array_object",
                     "expectEq(e.VERTEX_ARRAY_BINDING_OES, 0x85B5, 'binding');"
                     "var vao = e.createVertexArrayOES();"
                     "expectEq(e.isVertexArrayOES(vao), false, 'not yet bound');"
                     "e.bindVertexArrayOES(vao);"
                     "expectEq(e.isVertexArrayOES(vao), true, 'bound once');"
                     "e.bindVertexArrayOES(null);"
                     "e.deleteVertexArrayOES(vao);"
                     "expectEq(e.isVertexArrayOES(vao), false, 'deleted');"
                     "expectGLError(gl.NO_ERROR, 'vertex arrays');"}),
    [](const ::testing::TestParamInfo<ExtensionRow>& info) { return std::string(info.param.name); });

// The extension classes are engine classes like every other: the class
// loader knows them before any WebGL context exists.
TEST_F(QZBindingCanvasContextWebGLTest, ExtensionClassesAnswerTheSameBeforeAndAfterAContextExists)
{
    // makeView rather than makeWebGLView, so no WebGL context exists when the probe first runs.
    makeView(320, 480);
    // Evaluates to one string of "name:type" pairs for each extension class on Quazel.
    const std::string probe = R"JS(
        ['WebGLExtension', 'WebGLExtensionEXT_texture_filter_anisotropic', 'WebGLExtensionOES_texture_float',
         'WebGLExtensionOES_texture_half_float', 'WebGLExtensionOES_texture_half_float_linear',
         'WebGLExtensionOES_standard_derivatives', 'WebGLExtensionOES_vertex_array_object'
        ].map(function (name) { return name + ':' + typeof Quazel[name]; }).join(' ')
    )JS";
    const std::string before = eval(probe);
    // No class may read as undefined before any context exists.
    EXPECT_EQ(before.find("undefined"), std::string::npos) << before;
    // Creates a context and one extension object, so the second probe runs with both in place.
    eval("var canvas = new Quazel.Canvas(); var gl = canvas.getContext('webgl'); gl.getExtension('OES_texture_float')");
    ASSERT_NE(binding(), nullptr);
    // An identical string means no class appeared, vanished or changed type once a context
    // existed.
    EXPECT_EQ(eval(probe), before);
}

// Libraries test `getExtension(name) !== null`: anything the host does not
// offer answers null; only a call without a name answers undefined.
TEST_F(QZBindingCanvasContextWebGLTest, SupportedExtensionsComeInTableOrderAndOthersAreNull)
{
    // The supported list must match the table's order exactly, joined by commas.
    makeWebGLView();
    // Unsupported names, wrong case, a GL_ prefix, the empty string, undefined and null all answer
    // null. Only a call with no argument at all answers undefined.
    expectScriptPasses(R"JS(
        // Mesa offers every GL extension of the table.
        expectEq(gl.getSupportedExtensions().join(','),
                 'EXT_texture_filter_anisotropic,OES_texture_float,OES_texture_half_float,' +
                 'OES_texture_half_float_linear,OES_standard_derivatives,OES_vertex_array_object', 'order');
        runCases([
            {name: 'NOT_AN_EXTENSION'}, {name: 'WEBGL_lose_context'}, {name: 'OES_element_index_uint'},
            {name: ''}, {name: 'oes_vertex_array_object'}, {name: 'GL_OES_vertex_array_object'},
            {name: undefined}, {name: null},
        ], function (row) { expectEq(gl.getExtension(row.name), null, String(row.name)); });
        expectEq(gl.getExtension(), undefined, 'no argument');
    )JS");
    // The script only listed the names and asked for unsupported ones, so no extension object was
    // made and the count stays 0.
    EXPECT_EQ(binding()->extensionCount(), 0u);
}

} // namespace
