/*
 * Tests that the WebGL binding of the canvas context refuses faulty calls instead of passing them
 * on to GL. Each test runs a script in a fixture that holds a 16 by 16 WebGL view and a set of
 * script helpers, and checks the GL error each call leaves behind. The cases cover offsets without
 * a bound buffer, draws that would read past their vertex or index buffers, vertex array objects,
 * typed arrays that end at an inaccessible page, and array-likes whose claimed length is huge.
 * They also cover queries that must yield zero when refused, shader types other than vertex and
 * fragment, and argument conversions that run script which changes state before the GL call.
 */
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

#include "canvas/webgl/WebGLBindingFixture.h"
#include "support/GuardedBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every test relies on the globals that SetUp defines by evaluating kDrawHelpers: program, colour,
// fresh, positions, indices and runErrorCases.
class QZBindingCanvasContextWebGLFaultTest : public WebGLBindingFixture {
protected:
    // The fixture's own SetUp must run first, because the view and the script helpers it supplies
    // are used by the next two steps.
    void SetUp() override
    {
        WebGLBindingFixture::SetUp();
        // The 16 by 16 size is what QueriesStartFromZero expects back as the width of the canvas
        // colour renderbuffer.
        makeWebGLView(16, 16);
        // Evaluating the helpers leaves program in use, so every draw in the tests runs with the
        // solid-colour shaders unless a test switches programs.
        eval(kDrawHelpers);
    }

    // Script helpers shared by the tests. fresh() disables all 16 attribute arrays, unbinds both
    // buffer targets and calls getError once, so a row starts with no pending error. positions(n)
    // gives n floats, which is n/2 vertices; for example, positions(6) is 24 bytes, or three
    // vertices. runErrorCases runs fresh, then the row, then checks the row's expected error under
    // the row's name.
    static constexpr const char* kDrawHelpers = R"JS(
        var program = makeProgram(kSolidVertex, kSolidFragment);
        gl.useProgram(program);
        var colour = gl.getUniformLocation(program, 'u_color');
        function fresh() {
            for (var i = 0; i < 16; ++i)
                gl.disableVertexAttribArray(i);
            gl.bindBuffer(gl.ARRAY_BUFFER, null);
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, null);
            gl.getError();
        }
        // A buffer of that many floats, bound, with attribute 0 reading vec2s.
        function positions(floatCount, stride, offset) {
            var buffer = gl.createBuffer();
            gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
            gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(floatCount), gl.STATIC_DRAW);
            gl.enableVertexAttribArray(0);
            gl.vertexAttribPointer(0, 2, gl.FLOAT, false, stride || 0, offset || 0);
            return buffer;
        }
        function indices(list) {
            var buffer = gl.createBuffer();
            gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, buffer);
            gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array(list), gl.STATIC_DRAW);
            return buffer;
        }
        function runErrorCases(table) {
            runCases(table, function (row) {
                fresh();
                row.run();
                expectGLError(row.error, row.name);
            });
        }
    )JS";
};

// Offsets given while no buffer is bound to the target must be refused, whatever their value,
// including 0.
TEST_F(QZBindingCanvasContextWebGLFaultTest, OffsetsWithoutABufferAreRefused)
{
    // The last check needs every refused pointer call to leave the attribute 0 offset unchanged.
    // Rows that call positions() reset it to 0, so a refused 4096 or -8 reaching GL would show up
    // as a non-zero offset. In the valueOf row the array buffer is unbound during conversion, so
    // the binding must be checked after the offset converts.
    expectScriptPasses(R"JS(
        runErrorCases([
            {name: 'pointer without an array buffer', error: gl.INVALID_OPERATION,
             run: function () { gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 0, 4096); }},
            {name: 'pointer at offset 0 without an array buffer', error: gl.INVALID_OPERATION,
             run: function () { gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 0, 0); }},
            {name: 'negative pointer offset', error: gl.INVALID_VALUE,
             run: function () { positions(6); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, -8); }},
            {name: 'enabled array that never had a buffer', error: gl.INVALID_OPERATION,
             run: function () { positions(6); gl.enableVertexAttribArray(5); gl.drawArrays(gl.TRIANGLES, 0, 3); }},
            {name: 'indices without an element buffer', error: gl.INVALID_OPERATION,
             run: function () { positions(6); gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 1 << 20); }},
            {name: 'indices at offset 0 without an element buffer', error: gl.INVALID_OPERATION,
             run: function () { positions(6); gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0); }},
            {name: 'the buffer unbound while the offset converts', error: gl.INVALID_OPERATION,
             run: function () {
                 positions(6);
                 gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0,
                     {valueOf: function () { gl.bindBuffer(gl.ARRAY_BUFFER, null); return 0; }});
             }},
        ]);
        expectEq(gl.getVertexAttribOffset(0, gl.VERTEX_ATTRIB_ARRAY_POINTER), 0, 'no refused offset reached GL');
    )JS");
}

// Draws must stay inside their buffers: every vertex a draw reads, and every index it fetches,
// must lie inside the bound data.
TEST_F(QZBindingCanvasContextWebGLFaultTest, DrawsStayInsideTheirBuffers)
{
    // Worked bounds: positions(6) holds vertices 0 to 2, so first 0 with count 4, or first 1 with
    // count 3, needs a vertex 3. With positions(8, 16, 8), vertex i spans bytes 8+16i to 16+16i of
    // 32, so vertex 1 ends exactly at 32 and vertex 2 would start at 40. An offset of 64 is past
    // all 24 bytes. For indices, three shorts are 6 bytes, so offset 2 needs bytes 2 to 8. Offset
    // 1 is not a multiple of the 2-byte index size. The bufferSubData rows write index 1 to 9 at
    // byte 2, or restore index 2 at byte 4, so the check must see data changed after the upload. A
    // 6-byte sized buffer holds three zero indices, which fit one vertex. Attribute 3 points at
    // only 4 bytes, but the program does not read it, so it may be short. Attribute 5 has no
    // buffer at all and is refused although the program does not read it.
    expectScriptPasses(R"JS(
        runErrorCases([
            {name: 'all three vertices', error: gl.NO_ERROR,
             run: function () { positions(6); gl.drawArrays(gl.TRIANGLES, 0, 3); }},
            {name: 'a fourth vertex', error: gl.INVALID_OPERATION,
             run: function () { positions(6); gl.drawArrays(gl.TRIANGLES, 0, 4); }},
            {name: 'three from the second', error: gl.INVALID_OPERATION,
             run: function () { positions(6); gl.drawArrays(gl.TRIANGLES, 1, 3); }},
            {name: 'nothing drawn', error: gl.NO_ERROR,
             run: function () { positions(6); gl.drawArrays(gl.TRIANGLES, 100, 0); }},
            {name: 'negative first', error: gl.INVALID_VALUE,
             run: function () { positions(6); gl.drawArrays(gl.TRIANGLES, -1, 3); }},
            {name: 'negative count', error: gl.INVALID_VALUE,
             run: function () { positions(6); gl.drawArrays(gl.TRIANGLES, 0, -3); }},
            {name: 'stride and offset, last vertex ends the buffer', error: gl.NO_ERROR,
             run: function () { positions(8, 16, 8); gl.drawArrays(gl.POINTS, 0, 2); }},
            {name: 'stride and offset, one vertex more', error: gl.INVALID_OPERATION,
             run: function () { positions(8, 16, 8); gl.drawArrays(gl.POINTS, 0, 3); }},
            {name: 'offset past the end', error: gl.INVALID_OPERATION,
             run: function () { positions(6, 0, 64); gl.drawArrays(gl.POINTS, 0, 1); }},
            {name: 'a huge count', error: gl.INVALID_OPERATION,
             run: function () { positions(6); gl.drawArrays(gl.POINTS, 0, 0x7fffffff); }},
            {name: 'an array the program does not read may be short', error: gl.NO_ERROR,
             run: function () {
                 var small = gl.createBuffer();
                 gl.bindBuffer(gl.ARRAY_BUFFER, small);
                 gl.bufferData(gl.ARRAY_BUFFER, 4, gl.STATIC_DRAW);
                 gl.enableVertexAttribArray(3);
                 gl.vertexAttribPointer(3, 4, gl.FLOAT, false, 0, 0);
                 positions(6);
                 gl.drawArrays(gl.TRIANGLES, 0, 3);
             }},
            {name: 'indices inside the vertices', error: gl.NO_ERROR,
             run: function () { positions(6); indices([0, 1, 2]); gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0); }},
            {name: 'an index past the vertices', error: gl.INVALID_OPERATION,
             run: function () { positions(6); indices([0, 1, 3]); gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0); }},
            {name: 'byte indices past the vertices', error: gl.INVALID_OPERATION,
             run: function () {
                 positions(6);
                 gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
                 gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint8Array([0, 1, 200]), gl.STATIC_DRAW);
                 gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_BYTE, 0);
             }},
            {name: 'more indices than the buffer holds', error: gl.INVALID_OPERATION,
             run: function () { positions(6); indices([0, 1, 2]); gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 2); }},
            {name: 'an index offset past the end', error: gl.INVALID_OPERATION,
             run: function () { positions(6); indices([0, 1, 2]); gl.drawElements(gl.TRIANGLES, 1, gl.UNSIGNED_SHORT, 1 << 30); }},
            {name: 'a negative index offset', error: gl.INVALID_VALUE,
             run: function () { positions(6); indices([0, 1, 2]); gl.drawElements(gl.TRIANGLES, 1, gl.UNSIGNED_SHORT, -2); }},
            {name: 'an odd offset for 16-bit indices', error: gl.INVALID_OPERATION,
             run: function () { positions(6); indices([0, 1, 2, 0]); gl.drawElements(gl.TRIANGLES, 1, gl.UNSIGNED_SHORT, 1); }},
            {name: '32-bit indices are not WebGL 1', error: gl.INVALID_ENUM,
             run: function () { positions(6); indices([0, 1, 2, 0]); gl.drawElements(gl.TRIANGLES, 1, gl.UNSIGNED_INT, 0); }},
            {name: 'bufferSubData writes an index past the vertices', error: gl.INVALID_OPERATION,
             run: function () {
                 positions(6); indices([0, 1, 2]);
                 gl.bufferSubData(gl.ELEMENT_ARRAY_BUFFER, 2, new Uint16Array([9]));
                 gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
             }},
            {name: 'bufferSubData writes it back', error: gl.NO_ERROR,
             run: function () {
                 positions(6); indices([0, 1, 9]);
                 gl.bufferSubData(gl.ELEMENT_ARRAY_BUFFER, 4, new Uint16Array([2]));
                 gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
             }},
            {name: 'a sized index buffer holds zeros', error: gl.NO_ERROR,
             run: function () {
                 positions(2);
                 gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
                 gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, 6, gl.STATIC_DRAW);
                 gl.drawElements(gl.POINTS, 3, gl.UNSIGNED_SHORT, 0);
             }},
            {name: 'a vertex buffer cannot serve as index buffer', error: gl.INVALID_OPERATION,
             run: function () { var b = positions(6); gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, b); }},
            {name: 'a deleted vertex buffer is read by no draw', error: gl.INVALID_OPERATION,
             run: function () { var b = positions(6); gl.deleteBuffer(b); gl.drawArrays(gl.TRIANGLES, 0, 3); }},
            {name: 'buffer targets of ES 3 are refused', error: gl.INVALID_ENUM,
             run: function () { gl.bindBuffer(0x88EC /* PIXEL_UNPACK_BUFFER */, gl.createBuffer()); }},
        ]);
    )JS");
}

// Binding a vertex array object switches to its own attribute and element buffer bindings, so the
// checks must use that state, not the default array's.
TEST_F(QZBindingCanvasContextWebGLFaultTest, VertexArrayObjectsAreCheckedWithTheirOwnState)
{
    // positions(6) sets up attribute 0 in the default vertex array before vao is bound. Inside
    // vao, attribute 0 is enabled with no buffer, and there is no element buffer. After binding
    // null, the default array's three vertices make the same draw valid.
    expectScriptPasses(R"JS(
        var ext = gl.getExtension('OES_vertex_array_object');
        fresh();
        positions(6);
        var vao = ext.createVertexArrayOES();
        ext.bindVertexArrayOES(vao);
        gl.enableVertexAttribArray(0); // no buffer in this vertex array
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        expectGLError(gl.INVALID_OPERATION, 'vertex array without buffers');
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
        expectGLError(gl.INVALID_OPERATION, 'vertex array without an element buffer');
        ext.bindVertexArrayOES(null);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        expectGLError(gl.NO_ERROR, 'the default vertex array again');
    )JS");
}

TEST_F(QZBindingCanvasContextWebGLFaultTest, GuardedTypedArraysAreReadNoFurtherThanTheirEnd)
{
    // Each array ends right before an inaccessible page: a read past it
    // crashes the test.
    const struct {
        // Global variable name the typed array gets in the script.
        const char* name;
        // Exact byte length of the guarded memory. f5, at 20 bytes, is deliberately not a multiple
        // of a vec4.
        size_t bytes;
        // Element type of the typed array made over that memory.
        JSTypedArrayType type;
    } arrays[] = {
        {"f4", 16, kJSTypedArrayTypeFloat32Array},  {"f5", 20, kJSTypedArrayTypeFloat32Array},
        {"f16", 64, kJSTypedArrayTypeFloat32Array}, {"f6", 24, kJSTypedArrayTypeFloat32Array},
        {"i4", 16, kJSTypedArrayTypeInt32Array},    {"u3", 6, kJSTypedArrayTypeUint16Array},
        {"b3", 3, kJSTypedArrayTypeUint8Array},
    };
    // The buffers stay owned here for the whole test, so the memory under each typed array lasts
    // as long as the script that uses it.
    std::vector<std::unique_ptr<GuardedBuffer>> buffers;
    for (const auto& array : arrays) {
        buffers.push_back(std::make_unique<GuardedBuffer>(array.bytes));
        // The typed array is made in the fixture's script context over the guarded memory, so its
        // last element touches the inaccessible page.
        JSObjectRef object = buffers.back()->makeTypedArray(context(), array.type);
        // On failure this ends the test at once, naming the array that could not be made.
        ASSERT_NE(object, nullptr) << array.name;
        setGlobal(array.name, object);
    }
    // Each call must read exactly its array's length: f16 is one mat4, i4 and f4 are one vec4, and
    // f6 is three vec2 vertices. f5 must be refused without being read. A bufferSubData at offset
    // 4 with 24 bytes needs bytes 4 to 28 of a 24-byte buffer, so it fails with INVALID_VALUE. u3
    // and b3 each supply exactly three indices, for 2-byte and 1-byte index types.
    expectScriptPasses(R"JS(
        var matrixProgram = makeProgram(
            'attribute vec2 a_position; uniform mat4 u_m; uniform ivec4 u_i;' +
            'void main() { gl_Position = u_m * vec4(a_position, float(u_i.x), 1.0); }', kSolidFragment);
        fresh();
        gl.useProgram(matrixProgram);
        gl.uniformMatrix4fv(gl.getUniformLocation(matrixProgram, 'u_m'), false, f16);
        gl.uniform4iv(gl.getUniformLocation(matrixProgram, 'u_i'), i4);
        gl.useProgram(program);
        gl.uniform4fv(colour, f4);
        gl.uniform4fv(colour, f5); // five floats are no vec4s: refused, not read
        gl.vertexAttrib4fv(1, f4);
        gl.vertexAttrib2fv(1, f6);
        expectGLError(gl.NO_ERROR, 'uniforms and attributes');
        var vertices = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, vertices);
        gl.bufferData(gl.ARRAY_BUFFER, f6, gl.STATIC_DRAW);
        gl.bufferSubData(gl.ARRAY_BUFFER, 0, f6);
        gl.bufferSubData(gl.ARRAY_BUFFER, 4, f6);
        expectGLError(gl.INVALID_VALUE, 'an update past the end');
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, u3, gl.STATIC_DRAW);
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0);
        gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, b3, gl.STATIC_DRAW);
        gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_BYTE, 0);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
        expectGLError(gl.NO_ERROR, 'draws');
        gl.finish();
    )JS");
}

// Array-likes whose length claims more than the binding can take must be refused before any
// element is read.
TEST_F(QZBindingCanvasContextWebGLFaultTest, ArrayLengthsAreNotTrusted)
{
    // claiming() builds a Proxy that reports the given length and counts every other property read
    // in reads. For each huge claim, none of the four calls may read an element. The final case
    // shows the counter works: a claim of 4 is read four times.
    expectScriptPasses(R"JS(
        var reads = 0;
        function claiming(length) {
            return new Proxy({length: length}, {get: function (target, key) {
                if (key !== 'length') ++reads;
                return key === 'length' ? length : 0.5;
            }});
        }
        runCases([
            {name: 'two thousand million', length: 0x7ffffffc},
            {name: 'beyond 32 bits', length: 1e300},
            {name: 'just past the limit', length: 65540},
        ], function (row) {
            reads = 0;
            gl.uniform4fv(colour, claiming(row.length));
            gl.uniform4iv(colour, claiming(row.length));
            gl.uniformMatrix4fv(colour, false, claiming(row.length));
            gl.vertexAttrib4fv(1, claiming(row.length));
            expectEq(reads, 0, row.name + ': elements read');
        });
        reads = 0;
        gl.uniform4fv(colour, claiming(4));
        expectEq(reads, 4, 'a short claim is read');
        expectGLError(gl.NO_ERROR, 'lengths');
    )JS");
}

// A query that is refused must still give 0, next to its error, rather than a leftover value.
TEST_F(QZBindingCanvasContextWebGLFaultTest, QueriesStartFromZero)
{
    // The buffer is 1024 bytes with STATIC_DRAW, and getError drops anything its setup left, so
    // the rows see only their own errors. The new shader has never been compiled, so its compile
    // status is false. The parameter 0x8267 would yield three values, and it must be refused with
    // INVALID_OPERATION and yield 0.
    expectScriptPasses(R"JS(
        var buffer = gl.createBuffer();
        gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
        gl.bufferData(gl.ARRAY_BUFFER, 1024, gl.STATIC_DRAW);
        gl.getError();
        var shader = gl.createShader(gl.VERTEX_SHADER);
        runCases([
            {name: 'buffer size', get: function () { return gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE); },
             value: 1024, error: gl.NO_ERROR},
            {name: 'buffer usage', get: function () { return gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_USAGE); },
             value: gl.STATIC_DRAW, error: gl.NO_ERROR},
            {name: 'unknown buffer parameter', get: function () { return gl.getBufferParameter(gl.ARRAY_BUFFER, 0x1234); },
             value: 0, error: gl.INVALID_ENUM},
            {name: 'link status', get: function () { return gl.getProgramParameter(program, gl.LINK_STATUS); },
             value: 1, error: gl.NO_ERROR},
            {name: 'attached shaders', get: function () { return gl.getProgramParameter(program, gl.ATTACHED_SHADERS); },
             value: 2, error: gl.NO_ERROR},
            {name: 'compute work group size (three values in ES 3.1)',
             get: function () { return gl.getProgramParameter(program, 0x8267); }, value: 0, error: gl.INVALID_OPERATION},
            {name: 'program parameter of no program', get: function () { return gl.getProgramParameter(null, gl.LINK_STATUS); },
             value: 0, error: gl.INVALID_VALUE},
            {name: 'shader type', get: function () { return gl.getShaderParameter(shader, gl.SHADER_TYPE); },
             value: gl.VERTEX_SHADER, error: gl.NO_ERROR},
            {name: 'compile status is a boolean', get: function () { return gl.getShaderParameter(shader, gl.COMPILE_STATUS); },
             value: false, error: gl.NO_ERROR},
            {name: 'width of the canvas colour renderbuffer',
             get: function () { return gl.getRenderbufferParameter(gl.RENDERBUFFER, gl.RENDERBUFFER_WIDTH); },
             value: 16, error: gl.NO_ERROR},
            {name: 'renderbuffer parameter of an unknown target',
             get: function () { return gl.getRenderbufferParameter(0x1234, gl.RENDERBUFFER_WIDTH); },
             value: 0, error: gl.INVALID_ENUM},
            {name: 'unknown attribute pointer name', get: function () { return gl.getVertexAttribOffset(0, 0x1234); },
             value: 0, error: gl.INVALID_ENUM},
        ], function (row) {
            expectEq(row.get(), row.value, row.name);
            expectGLError(row.error, row.name);
        });
    )JS");
}

// createShader must give a shader only for the vertex and fragment types. Every other type,
// including 0, must give null with INVALID_ENUM.
TEST_F(QZBindingCanvasContextWebGLFaultTest, OnlyVertexAndFragmentShadersAreMade)
{
    // For each shader that is made, isShader must also confirm the object is a real shader.
    expectScriptPasses(R"JS(
        runCases([
            {name: 'vertex', type: gl.VERTEX_SHADER, made: true, error: gl.NO_ERROR},
            {name: 'fragment', type: gl.FRAGMENT_SHADER, made: true, error: gl.NO_ERROR},
            {name: 'compute', type: 0x91B9, made: false, error: gl.INVALID_ENUM},
            {name: 'geometry', type: 0x8DD9, made: false, error: gl.INVALID_ENUM},
            {name: 'tessellation control', type: 0x8E88, made: false, error: gl.INVALID_ENUM},
            {name: 'zero', type: 0, made: false, error: gl.INVALID_ENUM},
        ], function (row) {
            var shader = gl.createShader(row.type);
            expectEq(shader !== null, row.made, row.name);
            expectGLError(row.error, row.name);
            if (shader)
                expectEq(gl.isShader(shader), true, row.name + ' is a shader');
        });
    )JS");
}

// Arguments are converted before the binding reads objects or memory from them, so what conversion
// script does is seen by the GL call.
TEST_F(QZBindingCanvasContextWebGLFaultTest, ArgumentsConvertBeforeSlotsAreRead)
{
    // The program is deleted while its name argument converts, so the lookup must see it as gone:
    // the location is -1 and the error is INVALID_VALUE. Where ArrayBuffer transfer exists, the
    // source data is detached while another argument converts. Nothing may then be read from the
    // old memory. Only the absence of a fault is checked, and getError just drops whatever error
    // results.
    expectScriptPasses(R"JS(
        // The program goes while the name converts: GL gets name 0.
        var doomed = makeProgram(kSolidVertex, kSolidFragment);
        var location = gl.getAttribLocation(doomed,
            {toString: function () { gl.deleteProgram(doomed); return 'a_position'; }});
        expectEq(location, -1, 'location of a deleted program');
        expectGLError(gl.INVALID_VALUE, 'name 0');
        if (ArrayBuffer.prototype.transfer) {
            // Detached while the offset converts: nothing left to read.
            var data = new Float32Array(1024);
            gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
            gl.bufferData(gl.ARRAY_BUFFER, 4096, gl.STATIC_DRAW);
            gl.bufferSubData(gl.ARRAY_BUFFER, {valueOf: function () { data.buffer.transfer(); return 0; }}, data);
            var matrix = new Float32Array(16);
            gl.uniformMatrix4fv(colour, {valueOf: function () { matrix.buffer.transfer(); return 0; }}, matrix);
            gl.getError();
        }
    )JS");
}

// Converting an argument can run script that uses another context: every
// row converts all its arguments before it makes its own context current,
// so its GL call lands in its own context.
TEST_F(QZBindingCanvasContextWebGLFaultTest, RowsMakeTheirContextCurrentAfterConverting)
{
    // elsewhere() wraps a value whose valueOf flushes gl2, which makes the other context current
    // during conversion. Each check reads the state back from a context. The row passes only if
    // the change shows in gl and not in gl2. For uniform4f, the check is false for gl2 by
    // construction, since colour belongs to gl. The default framebuffer is bound again at the end,
    // because the bindFramebuffer row leaves framebuffer bound in gl.
    expectScriptPasses(R"JS(
        var canvas2 = new Quazel.Canvas(); canvas2.width = 16; canvas2.height = 16;
        var gl2 = canvas2.getContext('webgl');
        // The value, after making the other context current.
        function elsewhere(value) { return {valueOf: function () { gl2.flush(); return value; }}; }
        var framebuffer = gl.createFramebuffer();
        runCases([
            {name: 'enable', run: function () { gl.enable(elsewhere(gl.CULL_FACE)); },
             check: function (g) { return g.isEnabled(g.CULL_FACE); }},
            {name: 'clearColor', run: function () { gl.clearColor(0, 0, 0, elsewhere(0.5)); },
             check: function (g) { return g.getParameter(g.COLOR_CLEAR_VALUE)[3] === 0.5; }},
            {name: 'colorMask', run: function () { gl.colorMask(true, true, true, elsewhere(false)); },
             check: function (g) { return g.getParameter(g.COLOR_WRITEMASK)[3] === false; }},
            {name: 'vertexAttrib4f', run: function () { gl.vertexAttrib4f(3, 1, 2, 3, elsewhere(4)); },
             check: function (g) { return g.getVertexAttrib(3, g.CURRENT_VERTEX_ATTRIB)[3] === 4; }},
            {name: 'uniform4f', run: function () { gl.uniform4f(colour, 0.25, 0, 0, elsewhere(1)); },
             check: function (g) { return g === gl && g.getUniform(program, colour)[0] === 0.25; }},
            {name: 'bindFramebuffer',
             run: function () { gl.bindFramebuffer(elsewhere(gl.FRAMEBUFFER), framebuffer); },
             check: function (g) { return g.getParameter(g.FRAMEBUFFER_BINDING) === framebuffer; }},
            {name: 'stencilMask', run: function () { gl.stencilMask(elsewhere(3)); },
             check: function (g) { return g.getParameter(g.STENCIL_WRITEMASK) === 3; }},
        ], function (row) {
            row.run();
            expectEq(row.check(gl), true, row.name + ' in its own context');
            expectEq(row.check(gl2), false, row.name + ' not in the other');
        });
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    )JS");
}

} // namespace
