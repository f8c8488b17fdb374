// The executable run headless on a script that draws with the 2D context:
// the screenshot it writes at exit shows what the script drew.

#include "platform/media/ImageDecoder.h"
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

CommandRun runTiku(const std::string& arguments)
{
    // `TIKU_EXPLICIT` is not used; the path comes from the `TIKU_EXECUTABLE` macro, followed by a
    // space and the arguments. The test reads the run's status and output.
    return CommandRun::of(std::string(TIKU_EXECUTABLE) + " " + arguments);
}

std::array<int, 4> pixelAt(const platform::ImageDecoder::Result& image, int x, int y)
{
    // Row-major RGBA, four bytes per pixel, as decoded from the screenshot.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]};
}

std::string describe(const std::array<int, 4>& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

TEST(QZBindingCanvasContext2DScreenshotTest, HeadlessScreenshotShowsWhatTheScriptDrew)
{
    namespace fs = std::filesystem;
    // The process id keeps each run's directory apart from others running at the same time.
    const fs::path dir = fs::temp_directory_path() / ("tiku-bind2d-shot-" + std::to_string(getpid()));
    fs::create_directories(dir / "App");
    std::ofstream(dir / "App" / "draw.js") << R"JS(
// The bootstrap, when one runs first, has made the screen canvas already.
var canvas = (typeof window !== 'undefined' && window.canvas) || new Quazel.Canvas();
var ctx = canvas.getContext('2d');
ctx.fillStyle = '#ff0000';
ctx.fillRect(0, 0, 100, 50);
ctx.fillStyle = '#0000ff';
ctx.translate(100, 50);
ctx.fillRect(0, 0, 60, 60);
ctx.clearRect(10, 10, 10, 10);
)JS";
    const fs::path shot = dir / "out.png";
    // The screen is 320 x 480 at ratio 1, so screenshot pixels equal canvas units.
    const CommandRun run = runTiku("--headless --fixed-step --frames 3 --screen 320x480@1 --resources " + dir.string() +
                               " --script draw.js --screenshot " + shot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::exists(shot)) << run.output;

    const auto image = platform::ImageDecoder::decodeFile(shot.string(), 4096);
    ASSERT_EQ(image.status, platform::ImageDecoder::Status::Decoded) << image.message;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 480);
    struct Expected {
        int x, y;
        std::array<int, 4> colour;
    };
    // Red covers 0..100 x 0..50. After the translate, blue covers 100..160 x 50..110. The
    // clearRect at (10, 10) clears 110..120 x 60..70, which holds (115, 65). (200, 300) was never
    // drawn.
    for (const Expected& e : {Expected{10, 10, {255, 0, 0, 255}}, Expected{95, 45, {255, 0, 0, 255}},
                              Expected{105, 55, {0, 0, 255, 255}}, Expected{155, 105, {0, 0, 255, 255}},
                              Expected{115, 65, {0, 0, 0, 0}}, Expected{200, 300, {0, 0, 0, 0}}}) {
        const auto actual = pixelAt(image, e.x, e.y);
        EXPECT_EQ(actual, e.colour) << "at (" << e.x << ", " << e.y << "): " << describe(actual);
    }
    fs::remove_all(dir);
}

} // namespace
