// Frames of a raw WebGL script on a headless 640 x 960 offscreen WebGL
// canvas: 20,000 textured quads per frame, written by the script into one
// Float32Array, uploaded with bufferSubData into one dynamic buffer and
// drawn with a single drawArrays. Each frame ends with GL finished, so the
// time (real time, never the virtual clock) includes the rasteriser's work
// and the binding's draw checks.

#include "BenchSetUp.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/Log.h"
#include "platform/ui/Screen.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each quad is two triangles of six vertices, and each vertex is four floats (x, y, u, v). That
// gives the 16-byte stride with the texture coordinates at offset 8. For 20,000 quads the array
// holds 480,000 floats, or 1,920,000 bytes. u_scale maps pixels to clip space: x = 640 gives 640 *
// 2/640 - 1 = 1. frameNumber shifts each x so every frame uploads different data. The frame's
// gl.getError result goes back to the host.
constexpr const char* kScript = R"JS(
var screenCanvas = new Quazel.Canvas(); screenCanvas.getContext('2d');
var canvas = new Quazel.Canvas(); canvas.width = 640; canvas.height = 960;
var gl = canvas.getContext('webgl');
var kQuads = 20000;
var kFloatsPerQuad = 6 * 4;
var vertices = new Float32Array(kQuads * kFloatsPerQuad);
function compile(type, source) {
    var shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return shader;
}
var program = gl.createProgram();
gl.attachShader(program, compile(gl.VERTEX_SHADER,
    'attribute vec2 a_position; attribute vec2 a_uv; varying vec2 v_uv; uniform vec2 u_scale;' +
    'void main() { v_uv = a_uv; gl_Position = vec4(a_position * u_scale - 1.0, 0.0, 1.0); }'));
gl.attachShader(program, compile(gl.FRAGMENT_SHADER,
    'precision mediump float; uniform sampler2D u_texture; varying vec2 v_uv;' +
    'void main() { gl_FragColor = texture2D(u_texture, v_uv) * 0.5; }'));
gl.bindAttribLocation(program, 0, 'a_position');
gl.bindAttribLocation(program, 1, 'a_uv');
gl.linkProgram(program);
gl.useProgram(program);
gl.uniform2f(gl.getUniformLocation(program, 'u_scale'), 2 / 640, 2 / 960);
gl.uniform1i(gl.getUniformLocation(program, 'u_texture'), 0);
var buffer = gl.createBuffer();
gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
gl.bufferData(gl.ARRAY_BUFFER, vertices.byteLength, gl.DYNAMIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
gl.enableVertexAttribArray(1);
gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
// The texture gets storage as a framebuffer attachment; the host fills it.
var texture = gl.createTexture();
var framebuffer = gl.createFramebuffer();
gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
gl.bindFramebuffer(gl.FRAMEBUFFER, null);
gl.activeTexture(gl.TEXTURE0);
gl.bindTexture(gl.TEXTURE_2D, texture);
gl.enable(gl.BLEND);
gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
gl.viewport(0, 0, 640, 960);
var frameNumber = 0;
function frame(s) {
    ++frameNumber;
    var v = vertices;
    for (var i = 0, o = 0; i < kQuads; ++i) {
        var x = (i * 37 + frameNumber) % 620, y = (i * 53) % 940;
        v[o++] = x;     v[o++] = y;     v[o++] = 0; v[o++] = 0;
        v[o++] = x + s; v[o++] = y;     v[o++] = 1; v[o++] = 0;
        v[o++] = x;     v[o++] = y + s; v[o++] = 0; v[o++] = 1;
        v[o++] = x + s; v[o++] = y;     v[o++] = 1; v[o++] = 0;
        v[o++] = x + s; v[o++] = y + s; v[o++] = 1; v[o++] = 1;
        v[o++] = x;     v[o++] = y + s; v[o++] = 0; v[o++] = 1;
    }
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, v);
    gl.drawArrays(gl.TRIANGLES, 0, kQuads * 6);
    gl.finish();
    return gl.getError();
}
)JS";

// Built once and shared by both argument runs. It keeps the view alive, which keeps the script,
// the binding and the frame function reachable.
struct BenchWebGL {
    BenchWebGL()
    {
        quietHeadlessSetUp();
        // The screen is configured at scale 1 before the view is made, matching the view's 320 x
        // 480 rect.
        platform::Screen::main().configure(320, 480, 1);
        view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 480});
        view->evaluateScript(std::string(kScript), std::string("bench.js"));
        JSContextRef context = view->jsGlobalContext();
        JSObjectRef global = JSContextGetGlobalObject(context);
        JSValueRef gl = JSObjectGetProperty(context, global, QZJSString("gl"), nullptr);
        // Null when the gl global is not a WebGL binding, for instance if getContext gave null.
        // The benchmark then skips instead of running.
        binding = QZBindingBase::fromValueAs<QZBindingCanvasContextWebGL>(context, gl);
        if (binding) {
            // 32 x 32 RGBA texels into the texture bound on unit 0.
            binding->makeCurrent();
            std::vector<uint8_t> texels(32 * 32 * 4);
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = static_cast<uint8_t>((i * 29) & 0xff);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        }
        JSValueRef function = JSObjectGetProperty(context, global, QZJSString("frame"), nullptr);
        // Left null when the global is not an object, which also makes the benchmark skip.
        frame = JSValueIsObject(context, function) ? const_cast<JSObjectRef>(function) : nullptr;
    }
    std::shared_ptr<QZJavaScriptView> view;
    QZBindingCanvasContextWebGL* binding = nullptr;
    JSObjectRef frame = nullptr; // reachable from the global object
};

// The function-local static is constructed on the first call only and lives until the program
// exits.
BenchWebGL& bench()
{
    static BenchWebGL shared;
    return shared;
}

void BM_WebGLDynamicQuads(benchmark::State& state)
{
    BenchWebGL& webgl = bench();
    if (!webgl.binding || !webgl.frame) {
        state.SkipWithError("no WebGL context");
        return;
    }
    // The quad side in pixels: 16 for the real load, 1 to see the script
    // and binding without the rasteriser's fill cost.
    JSValueRef side = JSValueMakeNumber(webgl.view->jsGlobalContext(), static_cast<double>(state.range(0)));
    double errors = 0;
    for (auto _ : state) {
        // Calls frame with no this value and one argument, the quad side.
        JSValueRef result = webgl.view->invokeCallback(webgl.frame, nullptr, 1, &side);
        // The total is a sum of GL error codes, not a count. A single GL_INVALID_ENUM frame adds
        // 1280, and a null result adds 1. Any nonzero total means some frame failed.
        errors += result ? JSValueToNumber(webgl.view->jsGlobalContext(), result, nullptr) : 1;
    }
    state.counters["gl_errors"] = errors;
    // Must match kQuads in the script.
    state.counters["quads_per_frame"] = 20000;
}

} // namespace

// Each Arg reaches state.range(0) as the quad side. Real time is used because glFinish waits on
// the rasteriser, not the CPU.
BENCHMARK(BM_WebGLDynamicQuads)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
