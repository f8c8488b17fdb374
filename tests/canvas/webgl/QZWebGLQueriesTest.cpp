/*
 * Checks what the WebGL binding's query methods return to script. It checks getParameter,
 * getUniform, getFramebufferAttachmentParameter, getVertexAttrib and getShaderPrecisionFormat.
 * Each test runs one script through the fixture's harness. There, runCases and kindOf reduce a
 * result to a kind such as 'Int32Array4' (an Int32Array of length 4) or 'Array2:boolean' (a
 * two-element array whose first element is a boolean). expectEq compares with !==, so a wrapper
 * must be the very object the script created, and 0 differs from false. Failures are collected as
 * text, so one run reports every mismatching row.
 */
#include "canvas/webgl/QZWebGLQueries.h"

#include "canvas/webgl/WebGLBindingFixture.h"

#include <gtest/gtest.h>

namespace {

class QZWebGLQueriesTest : public WebGLBindingFixture {
protected:
    // The order matters: the harness and `gl` must exist before kBoundTexture runs, because that
    // script calls gl.createTexture.
    void SetUp() override
    {
        WebGLBindingFixture::SetUp();
        makeWebGLView(16, 16);
        // Leaves the script variable `texture` bound to TEXTURE_2D of unit 0. The first test
        // relies on it for TEXTURE_BINDING_2D and showTexture.
        eval(kBoundTexture);
    }
};

// Each row names a WebGL constant and the kind its getParameter answer must have. The binding
// cases then check that the same wrapper objects come back. For the framebuffer, showTexture
// returns the new framebuffer, which stays bound for FRAMEBUFFER_BINDING and the attachment
// queries.
TEST_F(QZWebGLQueriesTest, GetParameterAnswersByKind)
{
    // expectScriptPasses appends 'done'. A script that throws therefore fails on the result and
    // prints the log, while mismatches fail through failures().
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

// Sets f, i and b, then expects each value back in the JavaScript type of its GLSL type. Unset
// vectors and matrices must still have the right array kind. A bool uniform set with uniform1i(…,
// 1) must read back as true, not 1.
TEST_F(QZWebGLQueriesTest, GetUniformAnswersByType)
{
    // The vertex shader folds every uniform into gl_Position, so each one stays active and
    // getUniformLocation finds it.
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

// vertexAttribPointer records the bound ARRAY_BUFFER on attribute 2, so the query returns that
// wrapper. VERTEX_ATTRIB_ARRAY_ENABLED is expected as the number 0, not false.
TEST_F(QZWebGLQueriesTest, VertexAttribAndPrecisionQueries)
{
    // A precision format joins as rangeMin,rangeMax,precision, e.g. 31, 30, 0 gives '31,30,0'. A
    // missing format becomes String(undefined), which is 'undefined'. That is what an unknown
    // shader type or a precision past HIGH_INT must give.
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

} // namespace
