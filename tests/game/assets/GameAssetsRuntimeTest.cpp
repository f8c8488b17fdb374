// The generated sprite sheets and skeletons loaded by the scene-graph
// library itself inside the headless host: every frame reaches the texture
// cache at its size, every skeleton builds, every skin plays every animation
// to its end, and the poses the game measures have the shapes it expects.
#include "support/ScriptViewFixture.h"

#include "host/scripts/QZBootstrapScript.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFrameLimit = 600;

struct AssetFile {
    const char* kind; // "sheet" or "skeleton"
    const char* stem;
};

void PrintTo(const AssetFile& file, std::ostream* out) { *out << file.kind << " " << file.stem; }

const AssetFile kFiles[] = {
    { "sheet", "In_game" },
    { "sheet", "Tiku_menu" },
    { "sheet", "Tiku_settings" },
    { "sheet", "Tiku_gameOver" },
    { "skeleton", "Vorla_introAnimation" },
    { "skeleton", "Tiku_introAnimation" },
    { "skeleton", "Tiku_menu" },
    { "skeleton", "InGame_Tiku" },
    { "skeleton", "InGame_police" },
    { "skeleton", "Tiku_tutorial" },
    { "skeleton", "GameOver_tiku" },
};

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GameAssetsRuntime : public ScriptViewFixture, public ::testing::WithParamInterface<AssetFile> {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        // A copy of the build's generated resources, as the game finds them:
        // the host refuses files that resolve outside the application
        // folder, a link out of it included.
        fs::copy(fs::path(TIKU_BINARY_DIR) / "App/resources", fs::path(resourceDir_) / "App/resources",
                 fs::copy_options::recursive);
        makeView(320, 568);
        ASSERT_NE(QZBootstrapScript::evaluate(*view_), nullptr) << logText();
        const fs::path library = fs::path(TIKU_SOURCE_DIR) / "node_modules/pixi.js/bin/pixi.js";
        ASSERT_NE(view_->evaluateScript(readText(library), "pixi.js"), nullptr) << logText();
        const fs::path check = fs::path(TIKU_SOURCE_DIR) / "tests/game/assets/runtime-check.js";
        ASSERT_NE(view_->evaluateScript(readText(check), "runtime-check.js"), nullptr) << logText();
    }

    // Frames 1/60 s apart on the virtual clock, with the run loop turned so
    // that requests and image loads complete.
    bool runToEnd()
    {
        for (int frame = 0; frame < kFrameLimit; ++frame) {
            if (evalBool("__assetCheckDone()"))
                return true;
            platform::RunLoop::main().runUntil([] { return false; }, 0.002);
            platform::Clock::advance(1.0 / 60);
            tick();
        }
        return evalBool("__assetCheckDone()");
    }
};

TEST_P(GameAssetsRuntime, LoadsAndPlays)
{
    eval(std::string("__assetCheck('") + GetParam().kind + "', '" + GetParam().stem + "')");
    EXPECT_TRUE(runToEnd()) << "the check did not finish\n" << logText();
    EXPECT_EQ(eval("__assetCheckFailures()"), "") << logText();
}

INSTANTIATE_TEST_SUITE_P(Files, GameAssetsRuntime, ::testing::ValuesIn(kFiles),
    [](const ::testing::TestParamInfo<AssetFile>& info) { return std::string(info.param.kind) + "_" + info.param.stem; });

} // namespace
