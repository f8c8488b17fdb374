/*
 * Drives QZWebGLPixelTransfer through script calls on a WebGL view: uploads with texImage2D and
 * texSubImage2D from typed arrays, ImageData, canvases and images, copies from the framebuffer,
 * readPixels and pixelStorei. Each test runs a script through expectScriptPasses, checks it with
 * expectGLError, expectEq and checkRect, and then may look at GL state, the log or the binding's
 * texture units from C++. Typed arrays that must not be overrun come from guardedArray, which
 * backs them with GuardedBuffer memory ending at an inaccessible page, so a transfer touching a
 * byte past its array crashes instead of passing unnoticed.
 */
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
    // Each test starts from a 16x16 WebGL view with kBoundTexture already evaluated; the scripts
    // below rely on gl and texture being defined before they run.
    void SetUp() override
    {
        WebGLBindingFixture::SetUp();
        makeWebGLView(16, 16);
        eval(kBoundTexture);
    }

    // A typed array right before an inaccessible page, as the global `name`.
    void guardedArray(const std::string& name, size_t bytes, JSTypedArrayType type)
    {
        // The buffer stays in buffers_ for the rest of the test, because the typed array lives in
        // its memory; unique_ptr keeps each GuardedBuffer at a fixed address when the vector
        // grows.
        buffers_.push_back(std::make_unique<GuardedBuffer>(bytes));
        JSObjectRef object = buffers_.back()->makeTypedArray(context(), type);
        // ASSERT in this void helper leaves only the helper, not the test.
        ASSERT_NE(object, nullptr) << name;
        setGlobal(name.c_str(), object);
    }


    // Owns the memory behind the guarded arrays for as long as the test runs.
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

// required follows the row rule: LUMINANCE 5x3 at alignment 2 has 5-byte rows padded to 6, giving
// 2 * 6 + 5 = 17; RGB 5_6_5 3x3 at alignment 8 has 6-byte rows padded to 8, giving 2 * 8 + 6 = 22.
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
    // Element size in bytes: 1 for Uint8Array, 2 for Uint16Array, and 4 for anything else, which
    // covers the Float32Array case.
    const size_t element = c.arrayType == kJSTypedArrayTypeUint8Array ? 1 : c.arrayType == kJSTypedArrayTypeUint16Array ? 2 : 4;
    // Byte counts that are not whole elements round up: the array is then
    // still shorter than one more element.
    const size_t exact = (c.required + element - 1) / element * element;
    guardedArray("exact", exact, c.arrayType);
    // short is one element below exact and so always under required: 21 and 20 bytes for
    // rgb_3x2_align4, 22 and 20 for rgb565.
    guardedArray("short", exact - element, c.arrayType);
    const std::string args = std::to_string(c.width) + ", " + std::to_string(c.height) + ", 0, gl." + c.format +
                             ", gl." + c.type;
    // OES_texture_float is requested for the FLOAT case, and getError clears anything pending
    // first. Only the exact uploads must give NO_ERROR; the short ones carry no error check and
    // must just not read past their array, and gl.finish makes the driver complete the work before
    // the test ends.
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

// Test names are the case names, such as rgba_3x3_align8.
INSTANTIATE_TEST_SUITE_P(Layouts, QZWebGLPixelLayoutUploadTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Offsets near the ends of the 32-bit range overflow GL's own bounds checks,
// and the driver then reads and writes far outside its buffers: the binding
// checks offset + size in 64-bit arithmetic first and answers INVALID_VALUE.
// Every array ends at an inaccessible page.
TEST_F(QZWebGLPixelTransferTest, TransfersAtTheEndsOfTheIntegerRangeAreRefused)
{
    // pixel holds one RGBA pixel for the 1x1 sub-uploads and reads; level holds a 4x4 RGBA level,
    // 64 bytes, for the first texImage2D.
    guardedArray("pixel", 4, kJSTypedArrayTypeUint8Array);
    guardedArray("level", 4 * 4 * 4, kJSTypedArrayTypeUint8Array);
    // big is 2^31 - 1 and low -2^31. The 4x4 level bounds sub-uploads: offset 3 with size 1 fits,
    // offset 4 does not, and the 2x2 ImageData fits at 2, 2 but not at 3, 0. Sources wholly
    // outside the 16x16 view, read(low, low) or read(100000, 0), give NO_ERROR; only the
    // overflowing ones are refused. Each row checks its error and then NO_ERROR, so every call
    // leaves exactly one error.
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
    // exact is 44 bytes, what 3x3 RGBA needs at pack alignment 8 (rows of 12 padded to 16, 2 * 16
    // + 12); unpadded is 36 bytes, which fits only tight rows.
    guardedArray("exact", 44, kJSTypedArrayTypeUint8Array);
    guardedArray("unpadded", 36, kJSTypedArrayTypeUint8Array);
    // Refused reads leave their arrays as they were: unpadded keeps its 7s and wrongKind its
    // zeros. In exact, bytes 40 and 43 are the red and alpha of the last pixel, which starts at 2
    // * 16 + 8 = 40. The closing check expects no GL error after all the reads, refused ones
    // included.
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
    // A scissored clear paints only the row at y = 0 red over a blue view; reading 1x2 from y = 0
    // puts that red pixel first, so readPixels rows run from the bottom of the view up.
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
    // With both flags set, the texture's first row is the array's last, opaque blue, and the
    // array's first row comes second, premultiplied: 200 * 128 / 255 and 100 * 128 / 255 round to
    // 100 and 50, with alpha kept at 128. The array still equals its saved join, so the flip and
    // premultiply work on a copy.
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
    // Names outside WebGL's pixelStorei set, here row length and skip rows given by number, give
    // INVALID_ENUM, and alignment 3 gives INVALID_VALUE and leaves unpack at 4. Flags keep only
    // the low eight bits, so 256 reads back false. 0x9244, the value the constants test gives
    // BROWSER_DEFAULT_WEBGL, is not kept for colour-space conversion: it reads back false and logs
    // a warning.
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
    // GL's own state is read after the script: both refused names are still 0, so neither reached
    // GL.
    EXPECT_EQ(glInteger(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(glInteger(GL_UNPACK_SKIP_ROWS), 0);
    EXPECT_TRUE(logged("Warning: UNPACK_COLORSPACE_CONVERSION_WEBGL is unsupported")) << logText();
}

TEST_F(QZWebGLPixelTransferTest, NullPixelsGiveAZeroedLevelSizedLikeGL)
{
    // A null source asks for a zero-filled level: RGB 3x3 at alignment 8 with border 1 still gives
    // NO_ERROR, and a 2x2 RGBA level reads back all zero. A negative width gives INVALID_VALUE.
    // The SHORT type, a 1e9 by 1e9 level and a Float32Array for byte data carry no error check;
    // they must just finish without a crash.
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
    // A 15-byte view is one byte short of a 2x2 RGBA level and carries no error check. The next
    // upload passes LUMINANCE as internal format with RGBA as format, still gives NO_ERROR, and
    // reads back 10, 20, 30, 40 for each pixel, so the level is built from the format argument.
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
    // Neither an empty object nor a number is an upload source: both calls are only logged, as the
    // checks after the script show, and GL records no error.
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
    // The canvas has green in its top two rows; with no flip, texture rows 0 and 1 are green and
    // rows 2 and 3 stay transparent, so canvas row 0 becomes texture row 0. Premultiplying opaque
    // green changes nothing.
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
    // Red at alpha 0.5 is read back as ImageData and uploaded without
    // UNPACK_PREMULTIPLY_ALPHA_WEBGL, so the texture must hold straight colour 255, 0, 0 with
    // alpha 128, within 2 for rounding.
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

TEST_F(QZWebGLPixelTransferTest, TextureParametersAreKeptByTheTexture)
{
    // Parameters read back what the texture kept: REPEAT + 0.75 through texParameterf is truncated
    // to REPEAT, the anisotropy parameter given by number reads back 0, and so do a cube-map
    // target with nothing bound and an unknown target.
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
    // copyTexImage2D takes a 4x4 green level from the view; after a red clear, copyTexSubImage2D
    // overwrites only its left 2x4, so the right half must still be green.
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
    // A 4x4 opaque blue PNG is written as an app resource and loaded through a script Image.
    const std::vector<uint8_t> png = canvastest::pngBytes(4, 4, {0, 0, 255, 255});
    writeResource("App/img/blue.png", std::string(png.begin(), png.end()));
    eval("var img = new Quazel.Image(); var loaded = false;"
         "img.onload = function () { loaded = true; }; img.src = 'img/blue.png';");
    // Loading completes on later turns of the run loop, so up to 100 ticks and run-loop passes are
    // allowed before the ASSERT below.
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

    // Without flip, uploading the image shares its storage: the script's texture object stays
    // bound, but the active unit's texture now has the image's GL name and the same storage.
    expectScriptPasses("gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);"
                       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);"
                       "expectGLError(gl.NO_ERROR, 'shared upload');"
                       "expectEq(gl.getParameter(gl.TEXTURE_BINDING_2D), texture, 'registered under the image name');");
    EXPECT_EQ(binding()->state().activeUnit().texture->textureId(), imageName);
    EXPECT_EQ(binding()->state().activeUnit().texture->textureStorage(), imageStorage);

    // With UNPACK_FLIP_Y_WEBGL the pixels go into a texture with its own name and storage; a
    // uniform blue image looks the same flipped, so checkRect only shows that the copy holds the
    // pixels.
    expectScriptPasses("gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);"
                       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);"
                       "expectEq(gl.getParameter(gl.TEXTURE_BINDING_2D), texture, 'registered under its own name');"
                       "showTexture(texture);"
                       "checkRect(0, 0, 4, 4, [0, 0, 255, 255], 'a copy of the pixels');");
    EXPECT_NE(binding()->state().activeUnit().texture->textureId(), imageName);
    EXPECT_NE(binding()->state().activeUnit().texture->textureStorage(), imageStorage);
}

// Both alignments are set to 8 before the upload, yet the three 12-byte rows must land as they
// are, with red only at (2, 2) and zero tolerance. Both alignments must also read back as 8
// afterwards, so the copy does not follow them and leaves them as the script set them.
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
