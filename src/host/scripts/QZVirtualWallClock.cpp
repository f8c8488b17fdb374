/*
 * Installs, only on the virtual clock, a script-side wall clock that reads platform::Clock. It
 * evaluates the embedded script, which must yield an install function. That function is then
 * called with the global object and a native "now" callback. Any failure is logged, and the
 * context keeps the system clock.
 */
#include "host/scripts/QZVirtualWallClock.h"

#include "host/QZJSString.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/runloop/Clock.h"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

// Generated at build time from virtualwallclock.js (cmake/EmbeddedScripts.cmake).
extern const char kQZVirtualWallClockScript[];
extern const std::size_t kQZVirtualWallClockScriptLength;

namespace {

// The native callback answers the engine clock's milliseconds.
JSValueRef virtualWallClockNow(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    // No C++ exception may unwind into the script engine, so every exception is logged here.
    try {
        return JSValueMakeNumber(context, platform::Clock::wallTimeMilliseconds());
    } catch (const std::exception& error) {
        platform::Log::line(std::string("Error: native exception in a script call: ") + error.what());
    } catch (...) {
        platform::Log::line("Error: native exception in a script call.");
    }
    // After a caught exception, the script reads 0.
    return JSValueMakeNumber(context, 0);
}

void logVirtualWallClockFailure(JSContextRef context, JSValueRef exception)
{
    // "?" stands in when there is no exception value or it cannot be turned into a string.
    const std::string text = exception ? scriptValueToString(context, exception).value_or("?") : "?";
    platform::Log::line("Error: The script's wall clock stays the system's: " + text);
}

} // namespace

void QZVirtualWallClock::installIfVirtual(JSGlobalContextRef context)
{
    if (!context || !platform::Clock::isVirtual())
        return;
    const QZJSString text(std::string_view(kQZVirtualWallClockScript, kQZVirtualWallClockScriptLength));
    const QZJSString url("virtualwallclock.js");
    JSValueRef exception = nullptr;
    JSValueRef install = JSEvaluateScript(context, text, nullptr, url, 1, &exception);
    // The evaluation result must be an object; a thrown or empty result skips the conversion.
    JSObjectRef installFunction = install && !exception ? JSValueToObject(context, install, &exception) : nullptr;
    if (!installFunction || !JSObjectIsFunction(context, installFunction)) {
        logVirtualWallClockFailure(context, exception);
        return;
    }
    const QZJSString name("now");
    // The install function receives the global object and the native now function, in that order.
    const JSValueRef arguments[] = {
        JSContextGetGlobalObject(context),
        JSObjectMakeFunctionWithCallback(context, name, &virtualWallClockNow),
    };
    // The install function runs with no this object; a throw is only logged.
    JSObjectCallAsFunction(context, installFunction, nullptr, 2, arguments, &exception);
    if (exception)
        logVirtualWallClockFailure(context, exception);
}
