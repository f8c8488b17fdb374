// What a script view decodes on its background queue (sounds, images given
// as data) reaches the script before the next fixed step, however long the
// decoding takes on the machine at hand: a fixed-step run hears each load at
// the same refresh every time.
#include "canvas/CanvasTestSupport.h"
#include "canvas/QZBindingCanvas.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/runloop/RunLoop.h"
#include "services/audio/AudioTestSupport.h"
#include "support/ScriptViewFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::DisplayRefresh;

std::string pngDataUri(canvastest::Pixel color)
{
    const std::vector<uint8_t> png = canvastest::pngBytes(4, 3, color);
    std::string encoded(png.size() * 4 / 3 + 8, '\0');
    const int64_t written = QZBindingCanvas::base64Encode(png.data(), png.size(), encoded.data(), encoded.size());
    encoded.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return "data:image/png;base64," + encoded;
}

struct LoadCase {
    const char* name;
    // Starts the loads; each one counts itself in `loaded` when it is done.
    std::string start;
    int loads;
};

class QZJavaScriptViewBackgroundQueueTest : public ScriptViewFixture, public testing::WithParamInterface<LoadCase> {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        audiotest::writeToneWav(resourceDir_ + "/App/sfx/short.wav", 1, 8000, 2400);
        audiotest::writeToneWav(resourceDir_ + "/App/sfx/long.wav", 2, 44100, 44100 * 4);
        ASSERT_TRUE(audiotest::writeSound(resourceDir_ + "/App/music/theme.mp3",
                                          SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050, 22050 * 3,
                                          [](int64_t f, int) { return audiotest::sine(f, 22050, 440, 0.4); }));
    }

    void TearDown() override
    {
        DisplayRefresh::shared().setMode(DisplayRefresh::Mode::Manual);
        ScriptViewFixture::TearDown();
    }
};

TEST_P(QZJavaScriptViewBackgroundQueueTest, LoadsStartedInAFixedStepAreHeardBeforeTheNext)
{
    makeView();
    eval("var loaded = 0; var kept = [];");
    DisplayRefresh::shared().setMode(DisplayRefresh::Mode::FixedStep);
    std::vector<int> loadedAtRefresh;
    auto link = platform::DisplayLink::create([&] {
        loadedAtRefresh.push_back(static_cast<int>(evalNumber("loaded")));
        if (loadedAtRefresh.size() == 1)
            eval(GetParam().start);
    });
    link->addToRunLoop();
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return loadedAtRefresh.size() >= 3; }, 30));
    link.reset();
    const int all = GetParam().loads;
    EXPECT_EQ(loadedAtRefresh, (std::vector<int>{0, all, all})) << logText();
}

INSTANTIATE_TEST_SUITE_P(Loads, QZJavaScriptViewBackgroundQueueTest,
    testing::Values(
        LoadCase{"Sounds",
                 "['sfx/short.wav', 'sfx/long.wav', 'music/theme.mp3'].forEach(function (path) {"
                 "  var sound = new Quazel.Audio(path);"
                 "  sound.oncanplaythrough = function () { loaded++; };"
                 "  sound.load(); kept.push(sound);"
                 "});",
                 3},
        LoadCase{"ImagesGivenAsData",
                 "[" + scriptStringLiteral(pngDataUri({255, 0, 0, 255})) + ", " +
                     scriptStringLiteral(pngDataUri({0, 0, 255, 255})) +
                     "].forEach(function (source) {"
                     "  var image = new Quazel.Image();"
                     "  image.onload = function () { loaded++; };"
                     "  image.src = source; kept.push(image);"
                     "});",
                 2}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

} // namespace
