/*
 * Hands out the embedded bootstrap script text and its source URL, and evaluates it in a view.
 */
#include "host/scripts/QZBootstrapScript.h"

#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"

#include <cstddef>

// Generated at build time from quazel.js (cmake/EmbeddedScripts.cmake).
extern const char kQZBootstrapScript[];
extern const std::size_t kQZBootstrapScriptLength;

std::string_view QZBootstrapScript::text()
{
    return {kQZBootstrapScript, kQZBootstrapScriptLength};
}

std::string QZBootstrapScript::sourceURL()
{
    return platform::Bundle::main().bundleIdentifier() + "/quazel.js";
}

JSValueRef QZBootstrapScript::evaluate(QZJavaScriptView& view)
{
    // The view's text is copied into a std::string for evaluateScript.
    return view.evaluateScript(std::string(text()), sourceURL());
}
