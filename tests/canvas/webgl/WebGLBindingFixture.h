#pragma once

// The harness of the WebGL binding tests, in the manner of the conformance
// suites: a script view with a WebGL canvas `gl`, and script helpers that
// collect failures as text instead of stopping at the first one:
//   expectGLError(code, what)     the next getError() is code
//   expectEq(actual, expected, what)
//   checkRect(x, y, w, h, [r, g, b, a], what[, tolerance])
//                                 pixels of the bound framebuffer (GL rows)
//   runCases(table, fn)           fn(row) per row; a throw is a failure
//   makeProgram(vertexSource, fragmentSource)
//   showTexture(texture)          attaches it to a new framebuffer, bound
//   kindOf(value)                 'Float32Array4', 'Array2:boolean', 'null', ...
// A test passes when failures() is empty after its script ran.

#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZCanvasContextWebGL.h"
#include "host/QZJSString.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"
#include "support/ScriptViewFixture.h"

#include "platform/gl/GLLayer.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

inline constexpr const char* kWebGLHarness = R"JS(
var __failures = [];
function fail(text) { __failures.push(String(text)); }
function failures() { return __failures.join('\n'); }
function expectGLError(expected, what) {
    var error = gl.getError();
    if (error !== expected)
        fail(what + ': GL error 0x' + error.toString(16) + ', expected 0x' + expected.toString(16));
}
function expectEq(actual, expected, what) {
    if (actual !== expected)
        fail(what + ': got ' + String(actual) + ' (' + typeof actual + '), expected ' + String(expected) +
             ' (' + typeof expected + ')');
}
function checkRect(x, y, w, h, rgba, what, tolerance) {
    var problem = __checkRect(x, y, w, h, rgba[0], rgba[1], rgba[2], rgba[3], tolerance === undefined ? 1 : tolerance);
    if (problem)
        fail(what + ': ' + problem);
}
function runCases(table, body) {
    table.forEach(function (row) {
        try { body(row); } catch (e) { fail(row.name + ': threw ' + e); }
    });
}
function makeShader(type, source) {
    var shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS))
        fail('compile: ' + gl.getShaderInfoLog(shader));
    return shader;
}
function makeProgram(vertexSource, fragmentSource) {
    var program = gl.createProgram();
    gl.attachShader(program, makeShader(gl.VERTEX_SHADER, vertexSource));
    gl.attachShader(program, makeShader(gl.FRAGMENT_SHADER, fragmentSource));
    gl.bindAttribLocation(program, 0, 'a_position');
    gl.linkProgram(program);
    if (gl.getProgramParameter(program, gl.LINK_STATUS) !== 1)
        fail('link: ' + gl.getProgramInfoLog(program));
    return program;
}
// Attaches a texture to a framebuffer of the script's own, so checkRect
// reads what was uploaded (rows as uploaded: row 0 first).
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
var kSolidVertex = 'attribute vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }';
var kSolidFragment = 'precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }';
)JS";

// A texture of the script's, bound to TEXTURE_2D of unit 0, as `texture`.
inline constexpr const char* kBoundTexture = R"JS(
var texture = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, texture);
)JS";

class WebGLBindingFixture : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        platform::Screen::main().configure(320, 480, 1);
    }

    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        platform::GLLayer::setCaptureEnabled(false);
    }

    // A view with a screen canvas of the size and its WebGL context `gl`,
    // plus the harness.
    void makeWebGLView(int width = 64, int height = 64)
    {
        makeView(320, 480);
        installNativeHelpers();
        eval(kWebGLHarness);
        eval("var canvas = new Quazel.Canvas(); canvas.width = " + std::to_string(width) +
             "; canvas.height = " + std::to_string(height) + "; var gl = canvas.getContext('webgl');");
        ASSERT_NE(binding(), nullptr);
    }

    QZBindingCanvasContextWebGL* binding(const std::string& expression = "gl")
    {
        return bindingOf<QZBindingCanvasContextWebGL>(expression);
    }

    // Runs a script and reports what the harness collected.
    void expectScriptPasses(const std::string& script)
    {
        // Top-level code: later scripts of the test see its variables.
        const std::string result = eval(script + "\n;'done'");
        EXPECT_EQ(result, "done") << logText();
        EXPECT_EQ(eval("failures()"), "");
    }

    // Makes the script objects the collector judged dead go through their
    // finalizers (finalization is lazy: it happens at later allocations).
    void collectAndFinalize()
    {
        for (int i = 0; i < 3; ++i) {
            collectGarbage();
            eval("(function () { var junk = []; for (var i = 0; i < 20000; ++i) junk.push({i: i}); })()");
        }
        collectGarbage();
    }

    // Lets go of everything nobody reaches: the script view's frame carries
    // out the unprotects that finalizers queued, which frees more.
    void releaseUnreachable()
    {
        for (int round = 0; round < 4; ++round) {
            tick();
            collectAndFinalize();
            platform::RunLoop::main().iterate(false);
        }
    }

    void setGlobal(const char* name, JSValueRef value)
    {
        JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString(name), value,
                            kJSPropertyAttributeNone, nullptr);
    }

    // GL queries of the test itself, in the WebGL context.
    GLint glInteger(GLenum name)
    {
        binding()->makeCurrent();
        GLint values[16] = {};
        glGetIntegerv(name, values);
        return values[0];
    }

private:
    void installNativeHelpers()
    {
        QZJavaScriptView* view = view_.get();
        // The bound framebuffer of the WebGL context, compared with a colour
        // (rows as GL counts them: 0 at the bottom). An empty text means a
        // match; otherwise the first pixel that differs.
        JSObjectRef checkRect = view->createFunctionWithBlock(
            [this](JSContextRef ctx, size_t argc, const JSValueRef argv[]) -> JSValueRef {
                if (argc < 9)
                    return stringToScriptValue(ctx, "too few arguments");
                int v[9];
                for (size_t i = 0; i < 9; ++i)
                    v[i] = QZCheckedInteger<int>(scriptValueToNumberFast(ctx, argv[i]));
                QZBindingCanvasContextWebGL* gl = binding();
                if (!gl || v[2] <= 0 || v[3] <= 0)
                    return stringToScriptValue(ctx, "no context or empty rectangle");
                gl->makeCurrent();
                GLint alignment[4] = {};
                glGetIntegerv(GL_PACK_ALIGNMENT, alignment);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                std::vector<uint8_t> pixels(static_cast<size_t>(v[2]) * static_cast<size_t>(v[3]) * 4, 0);
                glReadPixels(v[0], v[1], v[2], v[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                glPixelStorei(GL_PACK_ALIGNMENT, alignment[0]);
                for (int row = 0; row < v[3]; ++row) {
                    for (int column = 0; column < v[2]; ++column) {
                        const uint8_t* p = &pixels[(static_cast<size_t>(row) * v[2] + column) * 4];
                        for (int c = 0; c < 4; ++c) {
                            if (std::abs(int(p[c]) - v[4 + c]) > v[8]) {
                                std::string text = "pixel (" + std::to_string(v[0] + column) + ", " +
                                                   std::to_string(v[1] + row) + ") is " + std::to_string(p[0]) +
                                                   "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                                                   std::to_string(p[3]);
                                return stringToScriptValue(ctx, text);
                            }
                        }
                    }
                }
                return JSValueMakeNull(ctx);
            });
        setGlobal("__checkRect", checkRect);

        // Test-only upload (pixel transfer members are not part of this
        // binding): RGBA bytes into the texture GL has bound to TEXTURE_2D
        // in the WebGL context. (width, height, [bytes...])
        JSObjectRef upload = view->createFunctionWithBlock(
            [this](JSContextRef ctx, size_t argc, const JSValueRef argv[]) -> JSValueRef {
                if (argc < 3 || !JSValueIsObject(ctx, argv[2]))
                    return nullptr;
                const int width = QZCheckedInteger<int>(scriptValueToNumberFast(ctx, argv[0]));
                const int height = QZCheckedInteger<int>(scriptValueToNumberFast(ctx, argv[1]));
                if (width <= 0 || height <= 0 || width > 256 || height > 256)
                    return nullptr;
                std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4, 0);
                for (size_t i = 0; i < bytes.size(); ++i) {
                    JSObjectRef list = const_cast<JSObjectRef>(argv[2]);
                    JSValueRef element = JSObjectGetPropertyAtIndex(ctx, list, static_cast<unsigned>(i), nullptr);
                    bytes[i] = QZCheckedInteger<uint8_t>(scriptValueToNumberFast(ctx, element));
                }
                binding()->makeCurrent();
                GLint alignment[4] = {};
                glGetIntegerv(GL_UNPACK_ALIGNMENT, alignment);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
                glPixelStorei(GL_UNPACK_ALIGNMENT, alignment[0]);
                return nullptr;
            });
        setGlobal("__uploadBoundTexture", upload);
    }
};
