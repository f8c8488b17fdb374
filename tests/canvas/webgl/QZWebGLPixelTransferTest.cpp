#include "canvas/webgl/QZWebGLPixelTransfer.h"

#include "canvas/CanvasTestSupport.h"
#include "canvas/QZBindingImage.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/WebGLBindingFixture.h"
#include "support/GuardedBuffer.h"

#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class QZWebGLPixelTransferTest : public WebGLBindingFixture {
protected:
    void SetUp() override
    {
        WebGLBindingFixture::SetUp();
        makeWebGLView(16, 16);
        eval(kHelpers);
    }

    // A typed array right before an inaccessible page, as the global `name`.
    void guardedArray(const std::string& name, size_t bytes, JSTypedArrayType type)
    {
        buffers_.push_back(std::make_unique<GuardedBuffer>(bytes));
        JSObjectRef object = buffers_.back()->makeTypedArray(context(), type);
        ASSERT_NE(object, nullptr) << name;
        setGlobal(name.c_str(), object);
    }

    static constexpr const char* kHelpers = R"JS(
        var texture = gl.createTexture();
        gl.bindTexture(gl.TEXTURE_2D, texture);
        // Attaches the bound texture to a framebuffer of the script's own, so
        // checkRect reads what was uploaded (rows as uploaded: row 0 first).
        function showTexture(tex) {
            var fb = gl.createFramebuffer();
            gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
            gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
            return fb;
        }
        function kindOf(value) {
            if (value === undefined) return 'undefined';
            if (value === null) return 'null';
            if (value instanceof Float32Array) return 'Float32Array' + value.length;
            if (value instanceof Int32Array) return 'Int32Array' + value.length;
            if (Array.isArray(value)) return 'Array' + value.length + ':' + typeof value[0];
            return typeof value;
        }
    )JS";

    std::vector<std::unique_ptr<GuardedBuffer>> buffers_;
};

// GL walks rows padded to the alignment; the last row is not padded. Every
// array below ends at an inaccessible page, so any read or write past the
// bytes GL may touch crashes; one byte fewer than needed is refused.
struct LayoutCase {
    const char* name;
    const char* format;
    const char* type;
    int width;
    int height;
    int alignment;
    size_t required;
    JSTypedArrayType arrayType;
};

const LayoutCase kLayoutCases[] = {
    {"rgba_3x3_align8", "RGBA", "UNSIGNED_BYTE", 3, 3, 8, 44, kJSTypedArrayTypeUint8Array},
    {"rgb_3x2_align4", "RGB", "UNSIGNED_BYTE", 3, 2, 4, 21, kJSTypedArrayTypeUint8Array},
    {"luminance_5x3_align2", "LUMINANCE", "UNSIGNED_BYTE", 5, 3, 2, 17, kJSTypedArrayTypeUint8Array},
    {"alpha_3x3_align8", "ALPHA", "UNSIGNED_BYTE", 3, 3, 8, 19, kJSTypedArrayTypeUint8Array},
    {"rgb565_3x3_align8", "RGB", "UNSIGNED_SHORT_5_6_5", 3, 3, 8, 22, kJSTypedArrayTypeUint16Array},
    {"rgba_float_2x2_align8", "RGBA", "FLOAT", 2, 2, 8, 64, kJSTypedArrayTypeFloat32Array},
};

class QZWebGLPixelLayoutUploadTest : public QZWebGLPixelTransferTest,
                                     public testing::WithParamInterface<LayoutCase> {};

TEST_P(QZWebGLPixelLayoutUploadTest, UploadsTouchNoMoreThanTheirArrays)
{
    const LayoutCase& c = GetParam();
    const size_t element = c.arrayType == kJSTypedArrayTypeUint8Array ? 1 : c.arrayType == kJSTypedArrayTypeUint16Array ? 2 : 4;
    // Byte counts that are not whole elements round up: the array is then
    // still shorter than one more element.
    const size_t exact = (c.required + element - 1) / element * element;
    guardedArray("exact", exact, c.arrayType);
    guardedArray("short", exact - element, c.arrayType);
    const std::string args = std::to_string(c.width) + ", " + std::to_string(c.height) + ", 0, gl." + c.format +
                             ", gl." + c.type;
    expectScriptPasses("gl.getExtension('OES_texture_float'); gl.getError();"
                       "gl.pixelStorei(gl.UNPACK_ALIGNMENT, " + std::to_string(c.alignment) + ");"
                       "gl.texImage2D(gl.TEXTURE_2D, 0, gl." + c.format + ", " + args + ", exact);"
                       "expectGLError(gl.NO_ERROR, 'exact upload');"
                       "gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, " + std::to_string(c.width) + ", " +
                       std::to_string(c.height) + ", gl." + c.format + ", gl." + c.type + ", exact);"
                       "expectGLError(gl.NO_ERROR, 'exact sub-upload');"
                       "gl.texImage2D(gl.TEXTURE_2D, 0, gl." + c.format + ", " + args + ", short);"
                       "gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, " + std::to_string(c.width) + ", " +
                       std::to_string(c.height) + ", gl." + c.format + ", gl." + c.type + ", short);"
                       "gl.finish();");
}

INSTANTIATE_TEST_SUITE_P(Layouts, QZWebGLPixelLayoutUploadTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Offsets near the ends of the 32-bit range overflow GL's own bounds checks,
// and the driver then reads and writes far outside its buffers: the binding
// checks offset + size in 64-bit arithmetic first and answers INVALID_VALUE.
// Every array ends at an inaccessible page.
TEST_F(QZWebGLPixelTransferTest, TransfersAtTheEndsOfTheIntegerRangeAreRefused)
{
    guardedArray("pixel", 4, kJSTypedArrayTypeUint8Array);
    guardedArray("level", 4 * 4 * 4, kJSTypedArrayTypeUint8Array);
    expectScriptPasses(R"JS(
        var big = 2147483647, low = -2147483648;
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, level);
        var source = new Quazel.Canvas(); source.width = 2; source.height = 2;
        source.getContext('2d').fillRect(0, 0, 2, 2);
        source = source.getContext('2d').getImageData(0, 0, 2, 2);
        function sub(x, y, w, h) { gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixel); }
        function subDrawable(x, y) { gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, gl.RGBA, gl.UNSIGNED_BYTE, source); }
        function copySub(xo, yo, x, y) { gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, xo, yo, x, y, 1, 1); }
        function read(x, y) { gl.readPixels(x, y, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel); }
        gl.getError();
        runCases([
            {name: 'texSubImage2D x', run: function () { sub(big, 0, 1, 1); }, error: gl.INVALID_VALUE},
            {name: 'texSubImage2D y', run: function () { sub(0, big, 1, 1); }, error: gl.INVALID_VALUE},
            {name: 'texSubImage2D past the level', run: function () { sub(4, 0, 1, 1); }, error: gl.INVALID_VALUE},
            {name: 'texSubImage2D negative', run: function () { sub(-1, 0, 1, 1); }, error: gl.INVALID_VALUE},
            {name: 'texSubImage2D at the corner', run: function () { sub(3, 3, 1, 1); }, error: gl.NO_ERROR},
            {name: 'texSubImage2D drawable x', run: function () { subDrawable(big, 0); }, error: gl.INVALID_VALUE},
            {name: 'texSubImage2D drawable y', run: function () { subDrawable(0, big); }, error: gl.INVALID_VALUE},
            {name: 'texSubImage2D drawable fits', run: function () { subDrawable(2, 2); }, error: gl.NO_ERROR},
            {name: 'texSubImage2D drawable past', run: function () { subDrawable(3, 0); }, error: gl.INVALID_VALUE},
            {name: 'copyTexSubImage2D x offset', run: function () { copySub(big, 0, 0, 0); }, error: gl.INVALID_VALUE},
            {name: 'copyTexSubImage2D y offset', run: function () { copySub(0, big, 0, 0); }, error: gl.INVALID_VALUE},
            {name: 'copyTexSubImage2D source x', run: function () { copySub(0, 0, big, 0); }, error: gl.INVALID_VALUE},
            {name: 'copyTexSubImage2D source y', run: function () { copySub(0, 0, 0, big); }, error: gl.INVALID_VALUE},
            {name: 'copyTexSubImage2D source far below', run: function () { copySub(0, 0, low, low); }, error: gl.NO_ERROR},
            {name: 'copyTexSubImage2D in range', run: function () { copySub(3, 3, 15, 15); }, error: gl.NO_ERROR},
            {name: 'copyTexImage2D source x',
             run: function () { gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, big, 0, 1, 1, 0); }, error: gl.INVALID_VALUE},
            {name: 'readPixels x', run: function () { read(big, 0); }, error: gl.INVALID_VALUE},
            {name: 'readPixels y', run: function () { read(0, big); }, error: gl.INVALID_VALUE},
            {name: 'readPixels far below', run: function () { read(low, low); }, error: gl.NO_ERROR},
            {name: 'readPixels outside, no overflow', run: function () { read(100000, 0); }, error: gl.NO_ERROR},
            {name: 'readPixels inside', run: function () { read(15, 15); }, error: gl.NO_ERROR},
        ], function (row) {
            row.run();
            expectGLError(row.error, row.name);
            expectGLError(gl.NO_ERROR, row.name + ', once');
        });
        gl.finish();
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, ReadPixelsCountsThePackAlignment)
{
    guardedArray("exact", 44, kJSTypedArrayTypeUint8Array);
    guardedArray("unpadded", 36, kJSTypedArrayTypeUint8Array);
    expectScriptPasses(R"JS(
        gl.clearColor(1, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        for (var i = 0; i < 36; ++i) unpadded[i] = 7;
        gl.pixelStorei(gl.PACK_ALIGNMENT, 8);
        gl.readPixels(0, 0, 3, 3, gl.RGBA, gl.UNSIGNED_BYTE, unpadded);
        expectEq(unpadded[0], 7, 'a 36-byte array for three padded rows is refused');
        gl.readPixels(0, 0, 3, 3, gl.RGBA, gl.UNSIGNED_BYTE, exact);
        expectEq(exact[0] + ',' + exact[3] + ',' + exact[40] + ',' + exact[43], '255,255,255,255', 'padded read');
        gl.pixelStorei(gl.PACK_ALIGNMENT, 4);
        gl.readPixels(0, 0, 3, 3, gl.RGBA, gl.UNSIGNED_BYTE, unpadded);
        expectEq(unpadded[0], 255, 'tight rows fit 36 bytes');
        var wrongKind = new Float32Array(36);
        gl.readPixels(0, 0, 3, 3, gl.RGBA, gl.UNSIGNED_BYTE, wrongKind);
        expectEq(wrongKind[0], 0, 'a Float32Array for bytes is refused');
        expectGLError(gl.NO_ERROR, 'reads');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, ReadPixelsGivesRowsBottomUp)
{
    expectScriptPasses(R"JS(
        gl.clearColor(0, 0, 1, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.enable(gl.SCISSOR_TEST);
        gl.scissor(0, 0, 16, 1);
        gl.clearColor(1, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.disable(gl.SCISSOR_TEST);
        var rows = new Uint8Array(8);
        gl.readPixels(0, 0, 1, 2, gl.RGBA, gl.UNSIGNED_BYTE, rows);
        expectEq(Array.prototype.join.call(rows, ','), '255,0,0,255,0,0,255,255', 'bottom row first');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, FlipAndPremultiplyLeaveTheScriptsArrayAlone)
{
    expectScriptPasses(R"JS(
        var pixels = new Uint8Array([200, 100, 0, 128,   200, 100, 0, 128,
                                     0, 0, 255, 255,     0, 0, 255, 255]);
        var before = Array.prototype.join.call(pixels, ',');
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        expectEq(Array.prototype.join.call(pixels, ','), before, 'the array is unchanged');
        showTexture(texture);
        checkRect(0, 0, 2, 1, [0, 0, 255, 255], 'the last row comes first');
        checkRect(0, 1, 2, 1, [100, 50, 0, 128], 'premultiplied');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, PixelStoreTakesOnlyTheWebGLNamesAndValues)
{
    expectScriptPasses(R"JS(
        gl.pixelStorei(0x0CF2 /* UNPACK_ROW_LENGTH */, 100);
        expectGLError(gl.INVALID_ENUM, 'row length');
        gl.pixelStorei(0x0CF3 /* UNPACK_SKIP_ROWS */, 2);
        expectGLError(gl.INVALID_ENUM, 'skip rows');
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 3);
        expectGLError(gl.INVALID_VALUE, 'alignment 3');
        gl.pixelStorei(gl.PACK_ALIGNMENT, 8);
        expectGLError(gl.NO_ERROR, 'alignment 8');
        expectEq(gl.getParameter(gl.PACK_ALIGNMENT), 8, 'pack alignment');
        expectEq(gl.getParameter(gl.UNPACK_ALIGNMENT), 4, 'unpack alignment unchanged');
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, 1);
        expectEq(gl.getParameter(gl.UNPACK_FLIP_Y_WEBGL), true, 'flip flag');
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, 256);
        expectEq(gl.getParameter(gl.UNPACK_FLIP_Y_WEBGL), false, 'low eight bits');
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, 0x9244);
        expectEq(gl.getParameter(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL), false, 'colour space');
    )JS");
    EXPECT_EQ(glInteger(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(glInteger(GL_UNPACK_SKIP_ROWS), 0);
    EXPECT_TRUE(logged("Warning: UNPACK_COLORSPACE_CONVERSION_WEBGL is unsupported")) << logText();
}

TEST_F(QZWebGLPixelTransferTest, NullPixelsGiveAZeroedLevelSizedLikeGL)
{
    expectScriptPasses(R"JS(
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 8);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB, 3, 3, 1, gl.RGB, gl.UNSIGNED_BYTE, null);
        expectGLError(gl.NO_ERROR, 'a padded zero level, border ignored');
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        showTexture(texture);
        checkRect(0, 0, 2, 2, [0, 0, 0, 0], 'zeroed');
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, -1, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        expectGLError(gl.INVALID_VALUE, 'a negative width');
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.SHORT, null);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1e9, 1e9, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Float32Array(16));
        gl.finish();
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, TypedUploadsFollowTheFormatArgument)
{
    expectScriptPasses(R"JS(
        var sixteen = new Uint8Array([10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40]);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, sixteen.subarray(0, 15));
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, sixteen);
        expectGLError(gl.NO_ERROR, 'the internal format is the format');
        showTexture(texture);
        checkRect(0, 0, 2, 2, [10, 20, 30, 40], 'an RGBA level');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, SourcesThatAreNoDrawablesAreLogged)
{
    expectScriptPasses(R"JS(
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, {});
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, 5);
        expectGLError(gl.NO_ERROR, 'nothing reached GL');
    )JS");
    EXPECT_TRUE(logged("ERROR: texImage2D image is not an Image, ImageData or Canvas element")) << logText();
    EXPECT_TRUE(logged("ERROR: texSubImage2D image is not an Image, ImageData or Canvas element")) << logText();
}

TEST_F(QZWebGLPixelTransferTest, ACanvasSourceIsCopiedUpright)
{
    expectScriptPasses(R"JS(
        var source = new Quazel.Canvas();
        source.width = 4; source.height = 4;
        var c2d = source.getContext('2d');
        c2d.fillStyle = '#00ff00';
        c2d.fillRect(0, 0, 4, 2);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
        expectGLError(gl.NO_ERROR, 'upload');
        showTexture(texture);
        checkRect(0, 0, 4, 2, [0, 255, 0, 255], 'canvas row 0 is texture row 0');
        checkRect(0, 2, 4, 2, [0, 0, 0, 0], 'the rest is empty');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, ImageDataUploadsUnpremultiplyUnlessAsked)
{
    expectScriptPasses(R"JS(
        var source = new Quazel.Canvas();
        source.width = 2; source.height = 2;
        var c2d = source.getContext('2d');
        c2d.fillStyle = 'rgba(255, 0, 0, 0.5)';
        c2d.fillRect(0, 0, 2, 2);
        var data = c2d.getImageData(0, 0, 2, 2);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, data);
        showTexture(texture);
        checkRect(0, 0, 2, 2, [255, 0, 0, 128], 'straight alpha', 2);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, GetParameterAnswersByKind)
{
    expectScriptPasses(R"JS(
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        var program = makeProgram(kSolidVertex, kSolidFragment);
        gl.useProgram(program);
        runCases([
            {name: 'VIEWPORT', kind: 'Int32Array4'},
            {name: 'SCISSOR_BOX', kind: 'Int32Array4'},
            {name: 'MAX_VIEWPORT_DIMS', kind: 'Int32Array2'},
            {name: 'COLOR_CLEAR_VALUE', kind: 'Float32Array4'},
            {name: 'BLEND_COLOR', kind: 'Float32Array4'},
            {name: 'DEPTH_RANGE', kind: 'Float32Array2'},
            {name: 'ALIASED_LINE_WIDTH_RANGE', kind: 'Float32Array2'},
            {name: 'COLOR_WRITEMASK', kind: 'Array4:boolean'},
            {name: 'LINE_WIDTH', kind: 'number'},
            {name: 'DEPTH_CLEAR_VALUE', kind: 'number'},
            {name: 'VENDOR', kind: 'string'},
            {name: 'SHADING_LANGUAGE_VERSION', kind: 'string'},
            {name: 'UNPACK_FLIP_Y_WEBGL', kind: 'boolean'},
            {name: 'UNPACK_COLORSPACE_CONVERSION_WEBGL', kind: 'boolean'},
            {name: 'COMPRESSED_TEXTURE_FORMATS', kind: 'Float32Array0'},
            {name: 'FRAMEBUFFER_BINDING', kind: 'undefined'},
            {name: 'RENDERBUFFER_BINDING', kind: 'undefined'},
            {name: 'ELEMENT_ARRAY_BUFFER_BINDING', kind: 'undefined'},
            {name: 'MAX_TEXTURE_SIZE', kind: 'number'},
        ], function (row) {
            expectEq(kindOf(gl.getParameter(gl[row.name])), row.kind, row.name);
        });
        expectEq(gl.getParameter(gl.MAX_COMBINED_TEXTURE_IMAGE_UNITS), 8, 'eight units');
        expectEq(gl.getParameter(gl.ARRAY_BUFFER_BINDING), buffer, 'the buffer wrapper');
        expectEq(gl.getParameter(gl.CURRENT_PROGRAM), program, 'the program wrapper');
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
        var fb = showTexture(texture);
        expectEq(gl.getParameter(gl.TEXTURE_BINDING_2D), texture, 'the texture wrapper after an upload');
        expectEq(gl.getParameter(gl.FRAMEBUFFER_BINDING), fb, 'the framebuffer wrapper');
        expectEq(gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0,
                 gl.FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), texture, 'attachment object');
        expectEq(gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0,
                 gl.FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), gl.TEXTURE, 'attachment type');
        expectEq(kindOf(gl.getParameter(gl.COLOR_WRITEMASK)[0]), 'boolean', 'write mask');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, GetUniformAnswersByType)
{
    expectScriptPasses(R"JS(
        var program = makeProgram(
            'attribute vec2 a_position; uniform float f; uniform vec3 v3; uniform mat2 m2; uniform int i;' +
            'uniform ivec2 i2; uniform bool b; uniform bvec2 b2;' +
            'void main() { gl_Position = vec4(a_position * f + v3.xy + m2[0] + float(i + i2.x)' +
            ' + (b ? 1.0 : 0.0) + (b2.x ? 1.0 : 0.0), 0.0, 1.0); }',
            'precision mediump float; uniform sampler2D s; void main() { gl_FragColor = texture2D(s, vec2(0.5)); }');
        gl.useProgram(program);
        gl.uniform1f(gl.getUniformLocation(program, 'f'), 2.5);
        gl.uniform1i(gl.getUniformLocation(program, 'i'), 7);
        gl.uniform1i(gl.getUniformLocation(program, 'b'), 1);
        runCases([
            {name: 'f', kind: 'number'}, {name: 'v3', kind: 'Float32Array3'}, {name: 'm2', kind: 'Float32Array4'},
            {name: 'i', kind: 'number'}, {name: 'i2', kind: 'Int32Array2'}, {name: 'b', kind: 'boolean'},
            {name: 'b2', kind: 'Array2:boolean'}, {name: 's', kind: 'undefined'},
        ], function (row) {
            expectEq(kindOf(gl.getUniform(program, gl.getUniformLocation(program, row.name))), row.kind, row.name);
        });
        expectEq(gl.getUniform(program, gl.getUniformLocation(program, 'f')), 2.5, 'float value');
        expectEq(gl.getUniform(program, gl.getUniformLocation(program, 'i')), 7, 'int value');
        expectEq(gl.getUniform(program, gl.getUniformLocation(program, 'b')), true, 'bool value');
        expectEq(gl.getUniform(gl.createProgram(), null), undefined, 'a program without uniforms');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, VertexAttribAndPrecisionQueries)
{
    expectScriptPasses(R"JS(
        gl.vertexAttrib4f(1, 1, 2, 3, 4);
        expectEq(Array.prototype.join.call(gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB), ','), '1,2,3,4', 'current');
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.vertexAttribPointer(2, 2, gl.FLOAT, false, 0, 0);
        expectEq(gl.getVertexAttrib(2, gl.VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), buffer, 'buffer wrapper');
        expectEq(gl.getVertexAttrib(2, gl.VERTEX_ATTRIB_ARRAY_ENABLED), 0, 'enabled as a number');
        runCases([
            {name: 'vertex medium int', shader: gl.VERTEX_SHADER, precision: gl.MEDIUM_INT, want: '31,30,0'},
            {name: 'fragment high float', shader: gl.FRAGMENT_SHADER, precision: gl.HIGH_FLOAT, want: '127,127,23'},
            {name: 'vertex low float', shader: gl.VERTEX_SHADER, precision: gl.LOW_FLOAT, want: '127,127,23'},
            {name: 'other shader type', shader: gl.FRAGMENT_SHADER + 2, precision: gl.LOW_INT, want: 'undefined'},
            {name: 'beyond HIGH_INT', shader: gl.VERTEX_SHADER, precision: gl.HIGH_INT + 1, want: 'undefined'},
        ], function (row) {
            var format = gl.getShaderPrecisionFormat(row.shader, row.precision);
            var text = format ? [format.rangeMin, format.rangeMax, format.precision].join(',') : String(format);
            expectEq(text, row.want, row.name);
        });
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, TextureParametersAreKeptByTheTexture)
{
    expectScriptPasses(R"JS(
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        expectEq(gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER), gl.NEAREST, 'min filter');
        gl.texParameterf(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT + 0.75);
        expectEq(gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S), gl.REPEAT, 'truncated float');
        gl.texParameterf(gl.TEXTURE_2D, 0x84FE /* TEXTURE_MAX_ANISOTROPY_EXT */, 4);
        expectEq(gl.getTexParameter(gl.TEXTURE_2D, 0x84FE), 0, 'anisotropy is not kept');
        expectEq(gl.getTexParameter(gl.TEXTURE_CUBE_MAP, gl.TEXTURE_MIN_FILTER), 0, 'no cube map bound');
        expectEq(gl.getTexParameter(0x1234, gl.TEXTURE_MIN_FILTER), 0, 'another target');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, CopiesLandInTheBoundTexture)
{
    expectScriptPasses(R"JS(
        gl.clearColor(0, 1, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 4, 4, 0);
        gl.clearColor(1, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 0, 0, 2, 4);
        expectGLError(gl.NO_ERROR, 'copies');
        showTexture(texture);
        checkRect(0, 0, 2, 4, [255, 0, 0, 255], 'the sub-copy');
        checkRect(2, 0, 2, 4, [0, 255, 0, 255], 'the rest kept');
    )JS");
}

TEST_F(QZWebGLPixelTransferTest, ImageUploadsShareStorageUnlessFlipped)
{
    const std::vector<uint8_t> png = canvastest::pngBytes(4, 4, {0, 0, 255, 255});
    writeResource("App/img/blue.png", std::string(png.begin(), png.end()));
    eval("var img = new Quazel.Image(); var loaded = false;"
         "img.onload = function () { loaded = true; }; img.src = 'img/blue.png';");
    for (int i = 0; i < 100 && !evalBool("loaded"); ++i) {
        tick();
        platform::RunLoop::main().iterate(false);
    }
    ASSERT_TRUE(evalBool("loaded")) << logText();
    auto* image = bindingOf<QZBindingImage>("img");
    ASSERT_NE(image, nullptr);
    binding()->makeCurrent();
    const GLuint imageName = image->texture()->textureId();
    ASSERT_NE(imageName, 0u);
    // Held here, so GL cannot hand the image's name to a new storage.
    const auto imageStorage = image->texture()->textureStorage();

    expectScriptPasses("gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);"
                       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);"
                       "expectGLError(gl.NO_ERROR, 'shared upload');"
                       "expectEq(gl.getParameter(gl.TEXTURE_BINDING_2D), texture, 'registered under the image name');");
    EXPECT_EQ(binding()->state().activeUnit().texture->textureId(), imageName);
    EXPECT_EQ(binding()->state().activeUnit().texture->textureStorage(), imageStorage);

    expectScriptPasses("gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);"
                       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);"
                       "expectEq(gl.getParameter(gl.TEXTURE_BINDING_2D), texture, 'registered under its own name');"
                       "showTexture(texture);"
                       "checkRect(0, 0, 4, 4, [0, 0, 255, 255], 'a copy of the pixels');");
    EXPECT_NE(binding()->state().activeUnit().texture->textureId(), imageName);
    EXPECT_NE(binding()->state().activeUnit().texture->textureStorage(), imageStorage);
}

TEST_F(QZWebGLPixelTransferTest, CopiesFromSourcesIgnoreTheScriptsAlignments)
{
    // Three RGBA pixels make 12-byte rows: under the script's alignment of 8
    // GL would read and write them 16 bytes apart.
    expectScriptPasses(R"JS(
        var source = new Quazel.Canvas();
        source.width = 3; source.height = 3;
        var c2d = source.getContext('2d');
        c2d.fillStyle = '#00ff00';
        c2d.fillRect(0, 0, 3, 3);
        c2d.fillStyle = '#ff0000';
        c2d.fillRect(2, 2, 1, 1);
        gl.pixelStorei(gl.PACK_ALIGNMENT, 8);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 8);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
        expectGLError(gl.NO_ERROR, 'upload');
        showTexture(texture);
        checkRect(0, 0, 3, 2, [0, 255, 0, 255], 'rows 0 and 1', 0);
        checkRect(0, 2, 2, 1, [0, 255, 0, 255], 'row 2', 0);
        checkRect(2, 2, 1, 1, [255, 0, 0, 255], 'the last pixel', 0);
        expectEq(gl.getParameter(gl.PACK_ALIGNMENT), 8, 'pack alignment given back');
        expectEq(gl.getParameter(gl.UNPACK_ALIGNMENT), 8, 'unpack alignment given back');
    )JS");
}

} // namespace
