// The embedded game bundle: its parts in order, and the joining step that
// keeps back-to-back modules apart.
#include "game/scripts/K4GameBundle.h"
#include "host/QZScriptValue.h"
#include "host/ScriptTestContext.h"
#include "platform/system/Bundle.h"
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(K4GameBundleTest, HoldsItsPartsInOrder)
{
    const std::string_view text = K4GameBundle::text();
    // A mark of each part, in the order the bundle must evaluate them.
    const std::vector<std::string> marks = {
        "tiku: the game bundle",
        "pixi.js - v2.2.5",
        "g.opentype = f()",
        "K4TTF.FontManager = new FontManager()",
        "K4GUI.Size = function",
        "minibus - v3.1.0",
        "Buzz, a Javascript HTML5 Audio library",
        "howler.js v1.1.29",
        "K4.makeSingleton = function",
        "K4.AudioManager = K4.makeSingleton",
        "K4.Node = function",
        "K4.PointerEvent = function",
        "K4.InputHandler = function",
        "K4.InputManager = K4.makeSingleton",
        "K4.Scene = function",
        "K4.Storage = K4.makeSingleton",
        "K4.AssetCache = K4.makeSingleton",
        "K4.SceneManager = K4.makeSingleton",
    };
    size_t previous = 0;
    for (const auto& mark : marks) {
        const size_t at = text.find(mark);
        ASSERT_NE(at, std::string_view::npos) << mark;
        EXPECT_GE(at, previous) << mark << " comes too early";
        previous = at;
    }
}

TEST(K4GameBundleTest, SourceURLNamesTheBundle)
{
    EXPECT_EQ(K4GameBundle::sourceURL(), platform::Bundle::main().bundleIdentifier() + "/app.js");
}

// Wrapped modules without a closing semicolon, one ending in a line comment:
// joined plainly, the second would call what the first returned.
TEST(K4GameBundleTest, JoiningKeepsWrappedModulesApart)
{
    const fs::path dir = fs::temp_directory_path() / ("tiku-join-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a.js") << "var order = [];\n(function () { order.push('a'); return function () { order.push('called'); }; })()";
    std::ofstream(dir / "b.js") << "(function () { order.push('b'); })() // no line break";
    std::ofstream(dir / "c.js") << "(function () { order.push('c'); }())";
    const std::string parts = (dir / "a.js").string() + "|" + (dir / "b.js").string() + "|" + (dir / "c.js").string();
    CommandRun run = CommandRun::of("cmake -DPARTS='" + parts + "' -DOUTPUT=" + (dir / "out.js").string() + " -P "
                                    + std::string(TIKU_SOURCE_DIR) + "/cmake/JoinScripts.cmake");
    ASSERT_EQ(run.status, 0) << run.output;
    std::stringstream joined;
    joined << std::ifstream(dir / "out.js").rdbuf();
    fs::remove_all(dir);

    ScriptTestContext context;
    context.evaluate(joined.str());
    EXPECT_EQ(scriptValueToString(context.get(), context.evaluate("order.join()")), "a,b,c");
}

} // namespace
