#pragma once

// What every benchmark's script view wants before it is made (no log output
// in the measured loops, display refreshes only when a benchmark asks, no
// resource folder to read from, and the heap kept as the executable keeps
// it), and the steps the 2D benchmarks take with a script: find the context
// and the frame function the script left in globals, call the function, draw
// what it batched.

#include "canvas/2d/QZBindingCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "host/QZJavaScriptView.h"
#include "platform/Log.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/system/Bundle.h"
#include "platform/system/HeapPolicy.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <string_view>

inline void quietHeadlessSetUp()
{
    platform::HeapPolicy::keepFreedMemoryForReuse();
    platform::Log::setSink([](std::string_view) {});
    platform::DisplayRefresh::shared().setMode(platform::DisplayRefresh::Mode::Manual);
    platform::Bundle::main().setResourcePath("/nonexistent");
}

// The 2D context a script global holds; none when it holds anything else.
inline std::shared_ptr<QZCanvasContext2D> scriptContext2D(QZJavaScriptView& view, const char* global)
{
    JSValueRef value = view.evaluateScript(global, std::string("bench.js"));
    auto* binding = QZBindingBase::fromValueAs<QZBindingCanvasContext2D>(view.jsGlobalContext(), value);
    return binding ? binding->renderingContext() : nullptr;
}

// The function a script global holds; none when it holds anything else.
inline JSObjectRef scriptFunction(QZJavaScriptView& view, const char* global)
{
    JSValueRef value = view.evaluateScript(global, std::string("bench.js"));
    JSGlobalContextRef ctx = view.jsGlobalContext();
    if (!value || !JSValueIsObject(ctx, value))
        return nullptr;
    JSObjectRef function = JSValueToObject(ctx, value, nullptr);
    return function && JSObjectIsFunction(ctx, function) ? function : nullptr;
}

inline void callWithNumber(QZJavaScriptView& view, JSObjectRef function, double number)
{
    JSGlobalContextRef ctx = view.jsGlobalContext();
    JSValueRef argument = JSValueMakeNumber(ctx, number);
    JSObjectCallAsFunction(ctx, function, nullptr, 1, &argument, nullptr);
}

// Draws what the context has batched, with it current.
inline void drawBatched(QZJavaScriptView& view, const std::shared_ptr<QZCanvasContext2D>& context)
{
    if (!context)
        return;
    view.setCurrentRenderingContext(context);
    context->flushBuffers();
}
