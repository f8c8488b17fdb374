/*
 * Serves the game bundle text linked into the executable and evaluates it, either whole or cut
 * before its start statement, under a source URL built from the main bundle's identifier.
 */
#include "game/scripts/K4GameBundle.h"

#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"

#include <cstddef>

// Generated at build time from bundle.list (cmake/GameBundle.cmake).
extern const char kK4GameBundle[];
extern const std::size_t kK4GameBundleLength;

std::string_view K4GameBundle::text()
{
    // The explicit length bounds the view, not a terminating NUL.
    return {kK4GameBundle, kK4GameBundleLength};
}

std::string K4GameBundle::sourceURL()
{
    return platform::Bundle::main().bundleIdentifier() + "/app.js";
}

JSValueRef K4GameBundle::evaluate(QZJavaScriptView& view)
{
    return view.evaluateScript(std::string(text()), sourceURL());
}

std::string_view K4GameBundle::textWithoutStart()
{
    // start.js begins with this line; nothing before it may.
    constexpr std::string_view kStartMark = "// tiku: start\n";
    const std::string_view whole = text();
    // rfind takes the last mark. With no mark the whole text comes back, so the start code still
    // runs. Example: a mark at offset 5000 keeps bytes 0 to 4999.
    const size_t start = whole.rfind(kStartMark);
    return start == std::string_view::npos ? whole : whole.substr(0, start);
}

JSValueRef K4GameBundle::evaluateWithoutStart(QZJavaScriptView& view)
{
    return view.evaluateScript(std::string(textWithoutStart()), sourceURL());
}
