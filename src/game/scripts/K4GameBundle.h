#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

class QZJavaScriptView;

// The game bundle, built into the executable: the published script libraries
// and the game's scene framework, joined at build time (bundle.list gives the
// order). It runs after the bootstrap script and the bridge's constructors.
class K4GameBundle {
public:
    // The UTF-8 text, checked for syntax when the executable was built.
    static std::string_view text();
    // "<bundle identifier>/app.js".
    static std::string sourceURL();
    // Evaluates the text in the view's context; what evaluateScript yields
    // (none when it threw, with the exception logged).
    static JSValueRef evaluate(QZJavaScriptView& view);
    // The same without the start statement (its last part, start.js): the
    // framework and the game's classes with `init` defined but not run, for
    // tests that drive them on their own.
    static JSValueRef evaluateWithoutStart(QZJavaScriptView& view);
    static std::string_view textWithoutStart();
};
