// Runs the game bundle's script tests inside the headless host: each case of
// every tests/game/scripts/*.test.js file becomes one GoogleTest case (so
// ctest reports it), run in a fresh script view with the bootstrap and the
// real bundle, driven frame by frame until the case says it is done.
#include "support/ScriptViewFixture.h"

#include "game/scripts/K4GameBundle.h"
#include "host/scripts/QZBootstrapScript.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "shell/bridge/BXJavaScriptBridge.h"
#include "shell/handlers/K4NotificationForwarder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kScriptTestDir = fs::path(TIKU_SOURCE_DIR) / "tests/game/scripts";
// A real font file for the font manager (Debian's fonts-freefont-otf).
const fs::path kTestFont = "/usr/share/fonts/opentype/freefont/FreeSansBold.otf";
// Frames a case may take before it counts as hung.
constexpr int kFrameLimit = 1200;

struct ScriptCase {
    std::string file; // below tests/game/scripts
    std::string name; // as given to test()
};

void PrintTo(const ScriptCase& value, std::ostream* out)
{
    *out << value.file << ":" << value.name;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name of a line starting `test('Name'`, Name of letters, digits and
// underscores. A plain scan: every test process runs this as it starts, and
// a regular expression made it a noticeable part of a sanitized start.
std::optional<std::string> caseNameOnLine(std::string_view line)
{
    constexpr std::string_view opening = "test('";
    if (!line.starts_with(opening))
        return std::nullopt;
    const std::string_view rest = line.substr(opening.size());
    const size_t end = rest.find('\'');
    if (end == 0 || end == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = rest.substr(0, end);
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    return plain ? std::optional<std::string>(name) : std::nullopt;
}

// Case names are read from the files when the test binary starts, so that
// test discovery lists every case.
std::vector<ScriptCase> discoverCases()
{
    std::vector<ScriptCase> cases;
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(kScriptTestDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.ends_with(".test.js"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::istringstream lines(readText(file));
        std::string line;
        while (std::getline(lines, line)) {
            if (auto name = caseNameOnLine(line))
                cases.push_back({file.filename().string(), *name});
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<ScriptCase>& info)
{
    std::string stem = info.param.file.substr(0, info.param.file.size() - std::string(".test.js").size());
    std::replace_if(stem.begin(), stem.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return stem + "_" + info.param.name;
}

void appendLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit WAV of a quiet tone.
std::string toneWav(double seconds)
{
    const uint32_t rate = 22050;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string wav = "RIFF";
    appendLittleEndian(wav, 36 + frames * 2, 4);
    wav += "WAVEfmt ";
    appendLittleEndian(wav, 16, 4);
    appendLittleEndian(wav, 1, 2);
    appendLittleEndian(wav, 1, 2);
    appendLittleEndian(wav, rate, 4);
    appendLittleEndian(wav, rate * 2, 4);
    appendLittleEndian(wav, 2, 2);
    appendLittleEndian(wav, 16, 2);
    wav += "data";
    appendLittleEndian(wav, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(2000 * std::sin(2 * M_PI * 440 * i / rate));
        appendLittleEndian(wav, static_cast<uint16_t>(sample), 2);
    }
    return wav;
}

class GameScriptTest : public ScriptViewFixture, public ::testing::WithParamInterface<ScriptCase> {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        writeResource("App/audio/tone1.wav", toneWav(0.5));
        writeResource("App/audio/tone2.wav", toneWav(0.5));
        writeResource("App/audio/tone.b64", "not used");
        if (fs::exists(kTestFont))
            writeResource("App/fonts/test.otf", readText(kTestFont));
        writeResource("App/fonts/broken.otf", "this is no font");
        // Atlases that fail in each way the layout importer must survive.
        writeResource("App/fixtures/text-atlas.json", "not an atlas");
        writeResource("App/fixtures/broken-atlas.json", " \n{ \"frames\": oops");
        writeResource("App/fixtures/empty-atlas.json", "");
        writeResource("App/fixtures/imageless-atlas.json",
            R"({"frames": {"FixtureFrame.png": {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}}},)"
            R"( "meta": {"image": "imageless.png", "size": {"w": 8, "h": 8}}})");
        // The game's generated layouts, atlases, skeletons and font, copied
        // (the host refuses files reached through a link out of its folder).
        const fs::path generated = fs::path(TIKU_BINARY_DIR) / "App/resources";
        if (fs::exists(generated)) {
            fs::copy(generated, fs::path(resourceDir_) / "App/resources", fs::copy_options::recursive);
            writeDamagedSkeletons(generated / "spine");
        }
    }

    // A skeleton damaged in each way the data loader must name: its own
    // text, its ".atlas" text, the atlas's page image, a missing atlas.
    void writeDamagedSkeletons(const fs::path& spine)
    {
        const std::string skeleton = readText(spine / "Tiku_menu.json");
        const std::string atlas = readText(spine / "Tiku_menu.atlas");
        writeResource("App/fixtures/truncated-skeleton.json", skeleton.substr(0, skeleton.size() / 2));
        writeResource("App/fixtures/garbled-atlas.json", skeleton);
        writeResource("App/fixtures/garbled-atlas.atlas", "Tiku_menu.png\nthis line has no colon\n");
        writeResource("App/fixtures/pageless-atlas.json", skeleton);
        writeResource("App/fixtures/pageless-atlas.atlas",
                      std::regex_replace(atlas, std::regex("Tiku_menu\\.png"), "nowhere.png"));
        writeResource("App/fixtures/atlasless.json", skeleton);
    }

    // Evaluates a script file of this folder under its own name, so errors
    // point into it.
    bool load(const std::string& file)
    {
        return view_->evaluateScript(readText(kScriptTestDir / file), file) != nullptr;
    }

    void startWorld()
    {
        makeView(320, 568);
        ASSERT_NE(QZBootstrapScript::evaluate(*view_), nullptr) << logText();
        // As the game's root controller does between the two scripts.
        BXJavaScriptBridge::addConstructorsInContext(context(), {&K4NotificationForwarder::classRecord()});
        ASSERT_NE(K4GameBundle::evaluateWithoutStart(*view_), nullptr) << logText();
        ASSERT_TRUE(load("harness.js")) << logText();
    }

    // Frames 1/60 s apart on the virtual clock until the case is done, with
    // the run loop turned between them so requests and background loads
    // complete.
    bool runToEnd()
    {
        for (int frame = 0; frame < kFrameLimit; ++frame) {
            if (evalBool("__testCaseDone()"))
                return true;
            platform::RunLoop::main().runUntil([] { return false; }, 0.002);
            platform::Clock::advance(1.0 / 60);
            tick();
        }
        return evalBool("__testCaseDone()");
    }
};

TEST_P(GameScriptTest, Passes)
{
    startWorld();
    ASSERT_TRUE(load(GetParam().file)) << logText();
    eval("__runTestCase('" + GetParam().name + "')");
    EXPECT_TRUE(runToEnd()) << "the case did not finish\n" << logText();
    EXPECT_EQ(eval("__testCaseFailures()"), "") << logText();
}

// The whole road of a touch: the platform's touches through the bootstrap's
// touch event to the input manager, while the scene-graph library's stage,
// once rendered, listens to the same canvas.
TEST_F(GameScriptTest, PlatformTouchesBecomePointerEvents)
{
    startWorld();
    eval("var log = [];"
         "var manager = K4.SceneManager();"
         "manager.setStartScene(new K4.Scene('Touchable'));"
         "manager.render(16);"
         "['pointerInputBegan', 'pointerInputMoved', 'pointerInputEnded'].forEach(function (method) {"
         "  var target = {}; target[method] = function (e) {"
         "    log.push(method + ' ' + e.x / devicePixelRatio + ',' + e.y / devicePixelRatio); };"
         "  manager.inputManager.addTarget(target, 0); });");
    auto touch = std::make_shared<platform::Touch>(10, 20, platform::Touch::Phase::Began);
    platform::TouchEvent event;
    event.allTouches = {touch};
    view_->touchesBegan({touch}, event);
    touch->moveTo(15, 25, platform::Touch::Phase::Moved);
    view_->touchesMoved({touch}, event);
    touch->moveTo(15, 25, platform::Touch::Phase::Ended);
    view_->touchesEnded({touch}, event);
    EXPECT_EQ(eval("log.join('|')"), "pointerInputBegan 10,20|pointerInputMoved 15,25|pointerInputEnded 15,25")
        << logText();
}

// A finger put down in one scene and lifted in the next: the stage that
// first draws after the change never saw the touch begin, and must not
// trip over it; the input manager still reports the whole touch.
TEST_F(GameScriptTest, ATouchSpanningASceneChangeRaisesNoError)
{
    startWorld();
    eval("var log = [];"
         "var manager = K4.SceneManager();"
         "manager.setStartScene(new K4.Scene('First'));"
         "manager.render(16);"
         "['pointerInputBegan', 'pointerInputMoved', 'pointerInputEnded'].forEach(function (method) {"
         "  var target = {}; target[method] = function (e) { log.push(method); };"
         "  manager.inputManager.addTarget(target, 0); });");
    auto touch = std::make_shared<platform::Touch>(10, 20, platform::Touch::Phase::Began);
    platform::TouchEvent event;
    event.allTouches = {touch};
    view_->touchesBegan({touch}, event);
    eval("manager.replaceRunningScene(new K4.Scene('Second'));"
         "manager.render(32);");
    touch->moveTo(15, 25, platform::Touch::Phase::Moved);
    view_->touchesMoved({touch}, event);
    touch->moveTo(15, 25, platform::Touch::Phase::Ended);
    view_->touchesEnded({touch}, event);
    // What a script throws is logged as "... at line N in ...".
    EXPECT_EQ(logText().find(" at line "), std::string::npos) << logText();
    EXPECT_EQ(eval("log.join('|')"), "pointerInputBegan|pointerInputMoved|pointerInputEnded") << logText();
    // The stage of the scene that went hears the canvas no more.
    EXPECT_EQ(eval("manager.runningScene.interactionManager.interactionDOMElement === canvas"), "true");
}

// What a button does: the lifted finger ends the scene while "touchend" is
// still being dispatched. The ended scene's stage saw the touch begin and
// listens after the input manager; dropped from the canvas by then, it must
// not hear that end (it would read the canvas it no longer has). A scene
// changed between two touch events, as above, never shows this.
TEST_F(GameScriptTest, ATouchEndThatChangesTheSceneRaisesNoError)
{
    startWorld();
    eval("var log = [];"
         "var manager = K4.SceneManager();"
         "manager.setStartScene(new K4.Scene('First'));"
         "manager.render(16);"
         "var first = manager.runningScene;"
         "manager.inputManager.addTarget({"
         "  pointerInputBegan: function () { log.push('began ' + manager.runningScene.name); },"
         "  pointerInputEnded: function () {"
         "    log.push('ended ' + manager.runningScene.name);"
         "    if (manager.runningScene === first) manager.replaceRunningScene(new K4.Scene('Second')); } }, 0);");
    for (int round = 0; round < 2; ++round) {
        auto touch = std::make_shared<platform::Touch>(10, 20, platform::Touch::Phase::Began);
        platform::TouchEvent event;
        event.allTouches = {touch};
        view_->touchesBegan({touch}, event);
        touch->moveTo(10, 20, platform::Touch::Phase::Ended);
        view_->touchesEnded({touch}, event);
        eval("manager.render(" + std::to_string(32 + 16 * round) + ");");
    }
    // What a script throws is logged as "... at line N in ...".
    EXPECT_EQ(logText().find(" at line "), std::string::npos) << logText();
    EXPECT_EQ(eval("log.join('|')"), "began First|ended First|began Second|ended Second") << logText();
    EXPECT_EQ(eval("first.interactionManager.interactionDOMElement"), "null");
    EXPECT_EQ(eval("manager.runningScene.interactionManager.interactionDOMElement === canvas"), "true");
}

// The scene manager's forwarder is the native one: the platform's memory
// warning reaches the event bus as (name, null); other names do not.
TEST_F(GameScriptTest, MemoryWarningsReachTheEventBus)
{
    startWorld();
    eval("var heard = [];"
         "var manager = K4.SceneManager();"
         "manager.eventCenter.on(K4.SceneManager.memoryWarningEvent, function (info) { heard.push(info); });"
         "manager.eventCenter.on('SomethingElse', function () { heard.push('other'); });");
    EXPECT_EQ(eval("manager.notificationForwarder instanceof K4NotificationForwarder"), "true");
    platform::NotificationCenter::defaultCenter().post(platform::kDidReceiveMemoryWarningNotification);
    platform::NotificationCenter::defaultCenter().post("SomethingElse");
    EXPECT_EQ(eval("JSON.stringify(heard)"), "[null]") << logText();
}

INSTANTIATE_TEST_SUITE_P(Js, GameScriptTest, ::testing::ValuesIn(discoverCases()), caseName);

// Every file that the runner finds has cases: a file whose cases the name
// pattern misses would otherwise pass silently.
TEST(GameScriptFilesTest, EveryTestFileHasCases)
{
    std::vector<std::string> withCases;
    for (const auto& scriptCase : discoverCases())
        withCases.push_back(scriptCase.file);
    for (const auto& entry : fs::directory_iterator(kScriptTestDir)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".test.js")) {
            EXPECT_NE(std::find(withCases.begin(), withCases.end(), name), withCases.end()) << name;
        }
    }
}

} // namespace
