// What the screen shows in real time, captured from the executable: views
// over the game's canvas reach the screen while the script draws nothing.
#include "platform/media/ImageDecoder.h"
#include "support/TikuGameRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// The canvas is drawn blue once; the movie (red) starts once it can play
// and repeats, so it is on screen whenever the run ends.
constexpr const char* kMovieOverCanvas = R"(
var context = canvas.getContext('2d');
context.fillStyle = '#0000ff';
context.fillRect(0, 0, canvas.width, canvas.height);
var movie = new Video();
movie.src = 'red.mp4';
movie.loop = true;
movie.scalingMode = 'fill';
movie.oncanplaythrough = function () { movie.play(); console.log('the movie plays'); };
)";

TEST(TikuScreenTest, AMovieShowsOverACanvasDrawnOnce)
{
    TikuGameRun run;
    const std::string movie = (run.resourceDir() / "App" / "red.mp4").string();
    const CommandRun made = CommandRun::of("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xFF0000:s=32x24:r=10:d=1 "
                                           "-c:v mpeg4 -pix_fmt yuv420p " + movie);
    ASSERT_EQ(made.status, 0) << made.output;
    run.writeFile("App/movie.js", kMovieOverCanvas);
    const std::string shot = (run.resourceDir() / "movie.png").string();

    // Real time: the display refreshes at 60 Hz and the movie plays on the
    // wall clock; four seconds leave it room to start on a busy machine. A
    // small screen keeps each refresh short in sanitizer builds too.
    const CommandRun played = run.run("--screen 64x96@1 --script movie.js --frames 240 --screenshot " + shot);
    ASSERT_EQ(played.status, 0) << played.output;
    ASSERT_NE(played.output.find("the movie plays"), std::string::npos) << played.output;

    auto image = platform::ImageDecoder::decodeFile(shot, 4096);
    ASSERT_EQ(image.status, platform::ImageDecoder::Status::Decoded) << image.message;
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 96);
    for (auto [x, y] : {std::pair{32, 48}, {4, 4}, {60, 92}}) {
        const auto at = pixel(x, y);
        EXPECT_TRUE(at[0] > 200 && at[1] < 60 && at[2] < 60)
            << x << "," << y << ": " << at[0] << " " << at[1] << " " << at[2] << "\n" << played.output;
    }
}

} // namespace
