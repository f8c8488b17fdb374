#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

class QZJavaScriptView;

// The bootstrap script, built into the executable: it turns the bare global
// object into a browser-like `window` (document, console, timers, element
// classes, lazy input bindings) on the engine's bindings. It runs first, before
// any game script.
class QZBootstrapScript {
public:
    // The UTF-8 text, checked for syntax when the executable was built.
    static std::string_view text();
    // "<bundle identifier>/quazel.js".
    static std::string sourceURL();
    // Evaluates the text in the view's context; what evaluateScript yields
    // (none when it threw, with the exception logged).
    static JSValueRef evaluate(QZJavaScriptView& view);
};
