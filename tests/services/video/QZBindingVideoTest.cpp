/*
 * Exercises the script-facing video element by encoding tiny movies with the ffmpeg command and
 * loading them from the application folder, a local HTTP server or a socket server that stalls.
 * SetUp installs a script `watch` helper that pushes "name:type" strings into a global `events`
 * array. `waitFor` polls a script condition while stepping the virtual clock and the main run
 * loop. Most tests therefore set `src`, wait for events, then inspect properties, the native
 * player and the log. Later tests cover refused sources and playlist entries, password masking in
 * log lines, teardown while decoding, and two headless runs of the built executable.
 */
#include "support/CommandRun.h"
#include "support/ScriptViewFixture.h"
#include "support/TestHttpServer.h"

#include "host/QZBindingBase.h"
#include "platform/media/ImageDecoder.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "services/video/QZBindingVideo.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Encodes a small movie of one colour (and a tone, unless silent) with the
// ffmpeg command.
bool makeMovie(const std::string& path, const std::string& colour, double seconds, bool withSound,
               const std::string& size = "32x24")
{
    // The output's folder is created first so the command has somewhere to write a path such as
    // App/movies/red.mp4.
    fs::create_directories(fs::path(path).parent_path());
    // std::to_string prints six decimals, so 0.5 becomes "0.500000"; the same text sets the
    // duration of both the picture source and the tone.
    const std::string length = std::to_string(seconds);
    // The colour source runs at 10 pictures a second, so a 3-second movie holds 30 pictures, the
    // count the virtual-clock test expects.
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=" + colour + ":s=" + size + ":r=10:d=" + length;
    if (withSound)
        command += " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + length + " -c:a aac";
    // +faststart places the index at the front of the file, so a copy served over HTTP can be
    // opened from its first bytes.
    command += " -c:v mpeg4 -pix_fmt yuv420p -movflags +faststart " + path;
    // The command's output is attached to the expectation for diagnosis; success needs both a zero
    // status and a file on disk, and the bool lets callers ASSERT on it.
    const CommandRun run = CommandRun::of(command);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.status == 0 && fs::exists(path);
}

// Reads the whole file as bytes; a missing file yields an empty string, because the failed stream
// produces no characters.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A server on 127.0.0.1 that lets a movie down: it never answers (it does
// not even accept the connection), or it answers with a movie's length and
// sends only its first bytes, one at a time with a pause between them, then
// nothing more while it lives.
class StallingServer {
public:
    // Listens on an ephemeral loopback port with a backlog of 4. Without `answers` no thread runs,
    // so a client's connection can sit in the kernel backlog but its request is never read or
    // answered.
    StallingServer(std::string movie, size_t bytesSent, double secondsBetweenBytes, bool answers)
        : movie_(std::move(movie)), bytesSent_(bytesSent), pause_(secondsBetweenBytes)
    {
        // SOCK_CLOEXEC keeps the socket from being inherited by commands this process starts.
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so sin_port is 0 and bind picks any free port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 4);
        socklen_t length = sizeof address;
        // getsockname reads back the port the kernel chose; url() depends on it.
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread starts last, once every field it reads has been set.
        if (answers)
            thread_ = std::thread([this] { serve(); });
    }

    // stopping_ is set first so readable() and the final sleep loop exit within one slice, and the
    // thread is joined before the listening socket it may still be polling is closed.
    ~StallingServer()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(listenFd_);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    // Waits for the fd to be readable, a slice at a time, until stopped.
    bool readable(int fd)
    {
        // Polls in 50 ms slices so a stop request is seen within one slice. A poll error counts
        // like a timeout and is retried. It returns false only once stopping_ is set.
        while (!stopping_) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 50) > 0)
                return true;
        }
        return false;
    }

    // Serves exactly one connection: a second connection is never accepted, so a client that
    // reconnects just waits.
    void serve()
    {
        if (!readable(listenFd_))
            return;
        // Reached only after poll reported the listening socket readable, so accept4 does not
        // block.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::string request;
        char buffer[1024];
        // Reads until the blank line that ends the headers. The request is never parsed, so every
        // path and method gets the same answer.
        while (request.find("\r\n\r\n") == std::string::npos && readable(fd)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        // Content-Length announces the whole movie while at most bytesSent_ body bytes follow, so
        // the client waits for the rest instead of seeing a complete reply.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                                 std::to_string(movie_.size()) + "\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        // One byte per send with pause_ seconds between. For Trickles, 20 bytes at 0.05 s take
        // about 1 s in all, yet no gap comes near the 500 ms time-out. MSG_NOSIGNAL keeps a closed
        // client from raising SIGPIPE.
        for (size_t i = 0; i < bytesSent_ && i < movie_.size() && !stopping_; ++i) {
            ::send(fd, movie_.data() + i, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::duration<double>(pause_));
        }
        // Holds the connection open without sending, so the client sees a stall rather than an end
        // of stream; closing here would end the stream at once.
        while (!stopping_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);
    }

    // The bytes whose full size the head announces.
    std::string movie_;
    // How many body bytes to send, capped by the movie's size.
    size_t bytesSent_;
    // Seconds slept after each byte.
    double pause_;
    int listenFd_ = -1;
    int port_ = 0;
    // Shared between the test thread, which sets it in the destructor, and the serving thread,
    // which polls it.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Shortens the player's network time-out for one test.
struct NetworkTimeoutGuard {
    // Saves the player's current time-out before shortening it. The destructor puts it back even
    // when an ASSERT returns early, so later tests see the saved value.
    explicit NetworkTimeoutGuard(std::chrono::milliseconds timeout)
        : saved(platform::MoviePlayer::networkTimeout())
    {
        platform::MoviePlayer::setNetworkTimeout(timeout);
    }
    ~NetworkTimeoutGuard() { platform::MoviePlayer::setNetworkTimeout(saved); }
    std::chrono::milliseconds saved;
};

// Each test gets a fresh script view with the red movie already in App/movies and the
// `events`/`watch` script helpers defined.
class QZBindingVideoTest : public ScriptViewFixture {
protected:
    // The base SetUp runs first so resourceDir_ is usable. A failed encode stops the test before
    // the view is made; the red movie is 0.5 s at 10 pictures a second, 5 pictures.
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        ASSERT_TRUE(makeMovie(resourceDir_ + "/App/movies/red.mp4", "0xFF0000", 0.5, false));
        makeView();
        // watch listens for four event types and records them in dispatch order; it returns the
        // element so it can wrap the constructor in one expression.
        eval("var events = [];"
             "function watch(v, name) {"
             "  ['canplaythrough', 'loadedmetadata', 'ended', 'click'].forEach(function (type) {"
             "    v.addEventListener(type, function () { events.push(name + ':' + type); });"
             "  });"
             "  return v;"
             "}");
    }

    // Evaluates a script expression and unwraps the native video binding it names; tests check the
    // result for null before using the player.
    QZBindingVideo* video(const std::string& expression)
    {
        JSValueRef value = view_->evaluateScript(expression, std::string("test.js"));
        return QZBindingBase::fromValueAs<QZBindingVideo>(context(), value);
    }

    // Runs the main loop until the script condition holds, moving the
    // virtual clock by the step between looks.
    bool waitFor(const std::string& condition, double clockStep = 0.02, double realSeconds = 30)
    {
        // The real-time limit keeps a missing event from hanging the suite. A clockStep of 0
        // leaves virtual time still, for events that come from the decoding thread rather than the
        // clock.
        const auto start = std::chrono::steady_clock::now();
        while (!evalBool(condition)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(realSeconds))
                return false;
            platform::Clock::advance(clockStep);
            // The predicate is always false, so each turn runs the loop for its full 5 ms slice of
            // real time.
            platform::RunLoop::main().runUntil([] { return false; }, 0.005);
        }
        return true;
    }
};

TEST_F(QZBindingVideoTest, AFreshElementAndItsTables)
{
    eval("var v = new Quazel.Video();");
    EXPECT_EQ(eval("[v.nodeName, typeof v.src, v.ended, v.paused, v.duration, v.currentTime, v.scalingMode,"
                   " v.controls, v.loop].join()"),
              "VIDEO,undefined,true,true,0,0,aspect-fill,false,false");
    // Without a player these do nothing.
    EXPECT_EQ(eval("[v.play(), v.pause(), v.load()].map(String).join()"), "undefined,undefined,undefined");
    // An unknown mode leaves the value unchanged, and names are matched case-sensitively, so
    // 'Fill' is refused as well.
    EXPECT_EQ(eval("v.scalingMode = 'stretch'; v.scalingMode"), "aspect-fill");
    EXPECT_EQ(eval("v.scalingMode = 'Fill'; v.scalingMode"), "aspect-fill");
    // Each accepted name reads back as set, ending on the default so the element is left as it
    // started.
    for (const char* mode : {"none", "aspect-fit", "fill", "aspect-fill"})
        EXPECT_EQ(eval(std::string("v.scalingMode = '") + mode + "'; v.scalingMode"), mode);

    struct Case {
        const char* call;
        const char* answer;
    };
    // Only video/mp4, with or without a codecs parameter, answers "probably"; a missing or extra
    // argument answers the empty string. JSON.stringify tells that string apart from undefined.
    for (const Case& c : {Case{"v.canPlayType('video/mp4')", "probably"},
                          Case{"v.canPlayType('video/mp4; codecs=\"avc1\"')", "probably"},
                          Case{"v.canPlayType('video/webm')", ""}, Case{"v.canPlayType('audio/mp4')", ""},
                          Case{"v.canPlayType()", ""}, Case{"v.canPlayType('video/mp4', 'x')", ""}})
        EXPECT_EQ(eval(std::string("JSON.stringify(") + c.call + ")"), std::string("\"") + c.answer + "\"") << c.call;

    // controls: the number conversion truncated.
    for (const char* value : {"true", "1", "2.5", "'3'"})
        EXPECT_TRUE(evalBool(std::string("v.controls = ") + value + "; v.controls")) << value;
    // -0.9 truncates toward zero, giving 0 and so false; 'x' converts to NaN, which is also false.
    for (const char* value : {"false", "0.5", "'x'", "null", "-0.9"})
        EXPECT_FALSE(evalBool(std::string("v.controls = ") + value + "; v.controls")) << value;
}

TEST_F(QZBindingVideoTest, AFileOfTheApplicationFolderIsReadyOncePerElement)
{
    // The listener and the on-property handler for the same event both run, the listener first,
    // which the expected order below shows.
    eval("var v = watch(new Quazel.Video(), 'v'); v.oncanplaythrough = function () { events.push('on'); };"
         "v.src = 'movies/red.mp4';");
    QZBindingVideo* element = video("v");
    ASSERT_NE(element, nullptr);
    ASSERT_NE(element->player(), nullptr);
    EXPECT_EQ(element->player()->url(), view_->pathForResource("movies/red.mp4"));
    // Readiness comes from the decoding thread, not the clock, so a clock step of 0 is enough.
    ASSERT_TRUE(waitFor("events.length >= 3", 0));
    EXPECT_EQ(eval("events.join()"), "v:canplaythrough,on,v:loadedmetadata");
    // The tolerance of 0.06 s is less than one picture's span of 0.1 s.
    EXPECT_NEAR(evalNumber("v.duration"), 0.5, 0.06);
    EXPECT_EQ(eval("v.src"), "movies/red.mp4");
    // A loaded movie that has not played reports both ended and paused.
    EXPECT_TRUE(evalBool("v.ended && v.paused"));

    // A second movie: its readiness is not reported again.
    fs::copy_file(resourceDir_ + "/App/movies/red.mp4", resourceDir_ + "/App/movies/red.mp4?again");
    // The copied file's name literally ends in "?again", which is why the copy above makes this
    // source exist.
    eval("v.src = 'movies/red.mp4?again';");
    ASSERT_TRUE(waitFor("v.duration > 0", 0));
    // An extra 50 ms so that a late second canplaythrough would have arrived before the check.
    platform::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(eval("events.join()"), "v:canplaythrough,on,v:loadedmetadata");
    // A path with a query names the file of that whole text.
    EXPECT_EQ(video("v")->player()->url(), view_->pathForResource("movies/red.mp4?again"));
}

TEST_F(QZBindingVideoTest, AnHttpUrlStreamsFromItsHost)
{
    TestHttpServer server;
    const std::string bytes = readFile(resourceDir_ + "/App/movies/red.mp4");
    // Serves the red movie's bytes for every request to this path.
    server.handle("/clip.mp4", [&bytes](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.headers.emplace_back("Content-Type", "video/mp4");
        response.body = bytes;
    });
    eval("var v = watch(new Quazel.Video(), 'v'); v.src = '" + server.url("/clip.mp4") + "';");
    EXPECT_EQ(video("v")->player()->url(), server.url("/clip.mp4"));
    ASSERT_TRUE(waitFor("events.length >= 2", 0));
    EXPECT_EQ(eval("events.join()"), "v:canplaythrough,v:loadedmetadata");
    // At least one request, since the player may ask for the file more than once.
    EXPECT_GE(server.requestCount("/clip.mp4"), 1u);
}

TEST_F(QZBindingVideoTest, PlayShowsTheMovieOverTheScriptViewUntilPausedOrEnded)
{
    eval("var v = watch(new Quazel.Video(), 'v'); v.src = 'movies/red.mp4';");
    ASSERT_TRUE(waitFor("events.length >= 2", 0));
    QZBindingVideo* element = video("v");
    const auto movieView = element->player()->view();
    // Waits for readiness first, so play has a loaded player to start.
    eval("v.scalingMode = 'fill'; v.play();");
    // Playing adds the movie view to the script view, filling its bounds.
    EXPECT_EQ(movieView->superview(), view_.get());
    EXPECT_EQ(movieView->frame().width, view_->bounds().width);
    EXPECT_EQ(movieView->frame().height, view_->bounds().height);
    EXPECT_EQ(element->player()->scalingMode(), platform::MoviePlayer::ScalingMode::Fill);
    EXPECT_EQ(eval("[v.paused, v.ended].join()"), "false,false");
    // A second play while playing changes nothing.
    const size_t subviews = view_->subviews().size();
    eval("v.play();");
    EXPECT_EQ(view_->subviews().size(), subviews);

    // The clock is moved without running the loop; currentTime follows the virtual clock directly.
    platform::Clock::advance(0.2);
    EXPECT_NEAR(evalNumber("v.currentTime"), 0.2, 0.02);
    eval("v.pause();");
    EXPECT_EQ(movieView->superview(), nullptr);
    EXPECT_EQ(eval("[v.paused, v.ended].join()"), "true,false");
    // While paused, a second of virtual time leaves currentTime at 0.2.
    platform::Clock::advance(1);
    EXPECT_NEAR(evalNumber("v.currentTime"), 0.2, 0.02);

    // Seeking, then playing to the end.
    eval("v.currentTime = 0.1; v.play();");
    // After seeking to 0.1, the remaining 0.4 s is covered by waitFor's default 0.02 s steps; on
    // the end the movie view is removed again.
    EXPECT_NEAR(evalNumber("v.currentTime"), 0.1, 0.02);
    ASSERT_TRUE(waitFor("events.indexOf('v:ended') >= 0"));
    EXPECT_EQ(movieView->superview(), nullptr);
    EXPECT_EQ(eval("[v.paused, v.ended].join()"), "true,true");
    EXPECT_EQ(eval("events.join()"), "v:canplaythrough,v:loadedmetadata,v:ended");
}

TEST_F(QZBindingVideoTest, LoopRepeatsTheMovieUntilTurnedOff)
{
    eval("var v = watch(new Quazel.Video(), 'v'); v.loop = true; v.src = 'movies/red.mp4';");
    // Set before src, the value is lost.
    EXPECT_FALSE(evalBool("v.loop"));
    EXPECT_TRUE(evalBool("v.loop = true; v.loop"));
    // loop takes truthiness: 0 turns it off and 'yes' turns it on.
    EXPECT_FALSE(evalBool("v.loop = 0; v.loop"));
    EXPECT_TRUE(evalBool("v.loop = 'yes'; v.loop"));
    ASSERT_TRUE(waitFor("events.length >= 2", 0));
    eval("v.play();");
    // Three times through the movie without an end.
    for (int i = 0; i < 80; ++i) {
        // 80 steps of 0.02 s make 1.6 s of virtual time, three full passes of the 0.5 s movie and
        // part of a fourth.
        platform::Clock::advance(0.02);
        platform::RunLoop::main().runUntil([] { return false; }, 0.005);
    }
    EXPECT_EQ(eval("events.indexOf('v:ended')"), "-1");
    EXPECT_FALSE(evalBool("v.paused"));
    // Turning loop off lets the current pass run to its end and report ended.
    eval("v.loop = false;");
    ASSERT_TRUE(waitFor("events.indexOf('v:ended') >= 0"));
    EXPECT_TRUE(evalBool("v.ended"));
}

TEST_F(QZBindingVideoTest, AMovieThatCannotBePlayedOnlyEnds)
{
    writeResource("App/movies/broken.mp4", "this is not a movie");
    // Three sources that cannot play: bytes that are not a movie, a file that does not exist, and
    // a source using the concat: form.
    eval("var a = watch(new Quazel.Video(), 'a'); a.src = 'movies/broken.mp4';"
         "var b = watch(new Quazel.Video(), 'b'); b.src = 'movies/missing.mp4';"
         "var c = watch(new Quazel.Video(), 'c'); c.src = 'concat:movies/red.mp4|movies/red.mp4';");
    ASSERT_TRUE(waitFor("events.length >= 3", 0));
    // An extra 50 ms so any event after the three expected ones would show in the list.
    platform::RunLoop::main().runUntil([] { return false; }, 0.05);
    // Sorted because the three failures may be reported in any order.
    EXPECT_EQ(eval("events.slice().sort().join()"), "a:ended,b:ended,c:ended");
    EXPECT_TRUE(evalBool("a.ended && a.paused && a.duration === 0"));
    eval("a.play();");
    // Play on an element whose movie failed leaves it paused.
    EXPECT_TRUE(evalBool("a.paused"));
}

TEST_F(QZBindingVideoTest, VolumeIsTheApplicationsMusicVolume)
{
    eval("var a = new Quazel.Video(), b = new Quazel.Video();");
    // The volume is shared between elements: set on one, it reads back on the other. Values are
    // clamped to 0..1, so 7 gives 1 and -1 gives 0, and 'x' (NaN) gives 0.
    EXPECT_EQ(evalNumber("a.volume = 0.25; b.volume"), 0.25);
    EXPECT_EQ(evalNumber("b.volume = 7; a.volume"), 1);
    EXPECT_EQ(evalNumber("a.volume = -1; b.volume"), 0);
    EXPECT_EQ(evalNumber("a.volume = 'x'; b.volume"), 0);
    // Restores full volume, since the value is shared beyond a single element.
    eval("a.volume = 1;");
}

TEST_F(QZBindingVideoTest, ATapOnTheMovieIsAClickAndTheControlsWork)
{
    eval("var v = watch(new Quazel.Video(), 'v'); v.src = 'movies/red.mp4';");
    ASSERT_TRUE(waitFor("events.length >= 2", 0));
    eval("v.controls = true; v.play();");
    const auto movieView = video("v")->player()->view();
    // Builds an ended touch at the given point and hands it straight to the movie view, without
    // any hit testing by the script view.
    auto tap = [&](float x, float y) {
        auto touch = std::make_shared<platform::Touch>(x, y, platform::Touch::Phase::Ended);
        movieView->touchesEnded({touch}, platform::TouchEvent{{touch}});
    };
    // A tap away from the controls dispatches click and leaves playback running.
    tap(100, 100);
    EXPECT_EQ(eval("events.slice(2).join()"), "v:click");
    EXPECT_FALSE(evalBool("v.paused"));
    // The play/pause button of the control bar, at the bottom left.
    tap(20, view_->bounds().height - 20);
    EXPECT_TRUE(evalBool("v.paused"));
    EXPECT_EQ(eval("events.slice(2).join()"), "v:click,v:click");
    tap(20, view_->bounds().height - 20);
    EXPECT_FALSE(evalBool("v.paused"));
}

TEST_F(QZBindingVideoTest, AMovieWithSoundPlaysToItsEndOnTheSoundClock)
{
    // On the real clock, where the sound is the movie's clock.
    struct RealClock {
        // Switches to the real clock for this test only; the destructor restores virtual time even
        // when an ASSERT returns early.
        RealClock() { platform::Clock::useVirtualTime(false); }
        ~RealClock() { platform::Clock::useVirtualTime(true); }
    } realClock;
    ASSERT_TRUE(makeMovie(resourceDir_ + "/App/movies/tone.mp4", "0x00FF00", 0.4, true));
    eval("var v = watch(new Quazel.Video(), 'v'); v.src = 'movies/tone.mp4';");
    ASSERT_TRUE(waitFor("events.length >= 2", 0));
    // The tone movie must have an audio output, or this test would not exercise the sound clock.
    ASSERT_TRUE(video("v")->player()->hasAudioOutput());
    eval("v.play();");
    // The clock step is 0 because the sound plays in real time; the 30-second real limit of
    // waitFor bounds the wait.
    ASSERT_TRUE(waitFor("events.indexOf('v:ended') >= 0", 0));
    EXPECT_TRUE(evalBool("v.ended"));
}

// On the virtual clock a movie with sound follows the clock, not the sound
// (which plays in real time beside it): a picture every tenth of a second,
// the end after three seconds of refreshes, the same refreshes on every run.
TEST_F(QZBindingVideoTest, OnTheVirtualClockPicturesAndTheEndComeAtTheSameRefreshesOnEveryRun)
{
    // A three-second movie with sound: 30 pictures at 10 a second.
    ASSERT_TRUE(makeMovie(resourceDir_ + "/App/movies/three.mp4", "0x00FF00", 3, true));
    struct Run {
        std::vector<int> pictures; // the refreshes at which a new picture showed
        int ended = -1;
    };
    auto playOnce = [this] {
        // Play starts from the canplaythrough handler, so each run begins at the same refresh
        // after readiness.
        eval("events = []; var v = watch(new Quazel.Video(), 'v');"
             "v.oncanplaythrough = function () { v.play(); }; v.src = 'movies/three.mp4';");
        EXPECT_TRUE(video("v")->player()->hasAudioOutput());
        Run run;
        std::shared_ptr<const platform::Bitmap> shown;
        // At most 360 refreshes of 1/60 s, six seconds of virtual time, stopping at the refresh
        // where ended appears.
        for (int refresh = 1; refresh <= 360 && run.ended < 0; ++refresh) {
            platform::Clock::advance(1.0 / 60);
            // Three loop iterations per refresh let work queued for that refresh reach the main
            // thread.
            for (int turn = 0; turn < 3; ++turn)
                platform::RunLoop::main().iterate(false);
            std::shared_ptr<const platform::Bitmap> picture = video("v")->player()->currentFrame();
            // A new picture is counted when the frame pointer changes, not when its content does.
            if (picture && picture != shown)
                run.pictures.push_back(refresh);
            shown = picture;
            if (evalBool("events.indexOf('v:ended') >= 0"))
                run.ended = refresh;
        }
        // Drops the element so the second run's element is the only one playing.
        eval("v = null;");
        return run;
    };
    const Run first = playOnce();
    const Run second = playOnce();
    EXPECT_EQ(first.pictures, second.pictures);
    EXPECT_EQ(first.ended, second.ended);
    // Ten pictures a second, one every six refreshes.
    ASSERT_EQ(first.pictures.size(), 30u);
    for (size_t i = 1; i < first.pictures.size(); ++i)
        EXPECT_EQ(first.pictures[i] - first.pictures[i - 1], 6) << i;
    // 3 s at 60 refreshes a second is 180; the tolerance of 6 is one picture's span.
    EXPECT_NEAR(first.ended, 182, 6);
}

// A stream that never answers, or stalls, ends with "ended" once it has
// brought no data for the network time-out; waiting for it never holds up
// the main thread, even on the virtual clock.
TEST_F(QZBindingVideoTest, AStreamThatNeverAnswersOrStallsEndsAfterTheNetworkTimeOut)
{
    // 500 ms without data ends a stream; the guard puts back the saved time-out afterwards.
    const NetworkTimeoutGuard timeout(std::chrono::milliseconds(500));
    const std::string movie = readFile(resourceDir_ + "/App/movies/red.mp4");
    struct Case {
        const char* name;
        bool answers;
        size_t bytesSent;
        double secondsBetweenBytes;
    };
    // NeverAnswers starts no thread. Trickles sends 20 bytes, about 1 s in all with no gap near
    // 500 ms. StallsHalfWay sends half the movie at once and then nothing.
    for (const Case& c : {Case{"NeverAnswers", false, 0, 0},
                          // Longer in all than the time-out, never that long without a byte.
                          Case{"Trickles", true, 20, 0.05},
                          Case{"StallsHalfWay", true, movie.size() / 2, 0}}) {
        SCOPED_TRACE(c.name);
        // The server lives for one iteration; its destructor stops the serving thread before the
        // next case starts.
        StallingServer server(movie, c.bytesSent, c.secondsBetweenBytes, c.answers);
        eval("events = []; var v = watch(new Quazel.Video(), 'v');"
             "v.oncanplaythrough = function () { v.play(); }; v.src = '" + server.url("/clip.mp4") + "';");
        // Right after src is set the player has not failed: the wait happens off the main thread.
        EXPECT_FALSE(video("v")->player()->failed());
        // The default 0.02 s clock step and the 30-second real limit apply; ended must come from
        // the network time-out.
        ASSERT_TRUE(waitFor("events.indexOf('v:ended') >= 0"));
        EXPECT_TRUE(evalBool("v.ended"));
        eval("v = null;");
    }
}

// Sources follow the rule of every other resource: files inside the
// application folder only, a NUL refused, http and https in any letter case,
// and no password in any log line. What may not be played ends at once.
TEST_F(QZBindingVideoTest, SourcesStayInsideTheApplicationFolderAndLogNoPassword)
{
    const std::string movie = readFile(resourceDir_ + "/App/movies/red.mp4");
    // Written at resourceDir_'s root, beside App rather than inside it.
    writeResource("outside.mp4", movie);
    // The link inside App/movies resolves two folders up, to the outside.mp4 written just above.
    fs::create_symlink("../../outside.mp4", resourceDir_ + "/App/movies/link.mp4");
    ASSERT_TRUE(makeMovie(resourceDir_ + "/App/segment.ts", "0xFF0000", 0.5, false));
    TestHttpServer server;
    server.handle("/clip.mp4", [&movie](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = movie;
    });
    const std::string segment = readFile(resourceDir_ + "/App/segment.ts");
    // The entry is relative, so it resolves against the list's address to /segment.ts on the same
    // server.
    server.handle("/list.m3u8", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.5,\nsegment.ts\n#EXT-X-ENDLIST\n";
    });
    server.handle("/segment.ts", [&segment](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = segment;
    });
    server.handle("/list.ffconcat", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = "ffconcat version 1.0\nfile 'clip.mp4'\n";
    });
    server.handle("/spaced.m3u8", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        // The entry holds a space, which the player must refuse rather than escape.
        response.body = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.5,\nseg ment.ts\n#EXT-X-ENDLIST\n";
    });
    // Strips the scheme from the server's base address, leaving host and port for building sources
    // in any form.
    const std::string host = server.url("").substr(std::string("http://").size());
    struct Case {
        const char* name;
        std::string src; // script text
        bool plays;
        std::string logged;
    };
    const Case cases[] = {
        {"ParentFolder", "../outside.mp4", false,
         "Error: Refused to read ../outside.mp4: it lies outside the application folder"},
        {"ParentFolderBackInside", "movies/../movies/red.mp4", true, ""},
        {"LinkLeadingOut", "movies/link.mp4", false,
         "Error: Refused to read movies/link.mp4: it lies outside the application folder"},
        {"Nul", "movies/red.mp4\\u0000.txt", false,
         "Video: Refused the source movies/red.mp4?.txt: it holds a NUL character"},
        {"UpperCaseScheme", "HTTP://" + host + "/clip.mp4", true, ""},
        {"MixedCaseScheme", "hTTp://" + host + "/clip.mp4", true, ""},
        {"AnotherSchemeWithAHost", "ftp://" + host + "/clip.mp4", false,
         "Video: Refused the source ftp://" + host + "/clip.mp4: only http and https stream from a host"},
        {"HostWithoutScheme", "//" + host + "/clip.mp4", false,
         "Video: Refused the source //" + host + "/clip.mp4: only http and https stream from a host"},
        {"PasswordOfAMissingMovie", "http://user:hunter2@" + host + "/missing.mp4", false,
         "MoviePlayer: cannot play http://***@" + host + "/missing.mp4"},
        {"PasswordOfAPlaylist", "http://user:hunter2@" + host + "/list.m3u8", true, "http://***@" + host + "/"},
        // A list that opens its entries past the player's own opener.
        {"ListOfItsOwn", "http://" + host + "/list.ffconcat", false, "not on whitelist"},
        // What no address holds is refused, in a stream's address or an
        // entry's, rather than escaped onto the wire.
        {"LineBreak", "http://" + host + "/clip\\n.mp4", false,
         "Error: Refused the address http://" + host + "/clip?.mp4: it holds a control character"},
        {"NextLine", "http://" + host + "/clip\\u0085.mp4", false,
         "Error: Refused the address http://" + host + "/clip?.mp4: it holds a control character"},
        {"EntryWithASpace", "http://" + host + "/spaced.m3u8", false,
         "Error: Refused the address http://" + host + "/seg ment.ts: it holds a space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        eval("events = []; var v = watch(new Quazel.Video(), 'v'); v.src = '" + c.src + "';");
        // A refused source is awaited for its single ended event; a playable one for both
        // readiness events.
        ASSERT_TRUE(waitFor("events.length >= (" + std::string(c.plays ? "2" : "1") + ")"));
        EXPECT_EQ(eval("events.join()"), c.plays ? "v:canplaythrough,v:loadedmetadata" : "v:ended");
        // Cases with an empty expected line check only the events.
        if (!c.logged.empty()) {
            EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
        }
        // Checked for every case: no log line ever contains the password.
        EXPECT_EQ(logText().find("hunter2"), std::string::npos) << logText();
        eval("v = null;");
    }
    // The playlist's stream named its segment's address in a log line (the
    // case's expected line), password hidden.
    EXPECT_GE(server.requestCount("/segment.ts"), 1u);
    // No request target holds an escaped line break, next-line or space, so refused addresses
    // never reached the server.
    for (const TestHttpServer::Request& request : server.requests()) {
        EXPECT_EQ(request.target.find("/clip%"), std::string::npos) << request.target;
        EXPECT_EQ(request.target.find("/seg%20"), std::string::npos) << request.target;
    }
}

// The lines FFmpeg writes name every address a stream opens; like the
// player's own, they show no password, whatever it holds.
TEST_F(QZBindingVideoTest, NoLineShowsAPasswordOfAStreamOrOfItsEntries)
{
    ASSERT_TRUE(makeMovie(resourceDir_ + "/App/segment.ts", "0xFF0000", 0.5, false));
    const std::string segment = readFile(resourceDir_ + "/App/segment.ts");
    TestHttpServer server;
    const std::string host = server.url("").substr(std::string("http://").size());
    // The entry's own credentials hold a percent-escaped "@", a comma and a doubled "@" before the
    // host.
    server.handle("/list.m3u8", [host](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.5,\nhttp://eve:p%40ss,secret@@" + host +
                        "/segment.ts\n#EXT-X-ENDLIST\n";
    });
    server.handle("/segment.ts", [&segment](const TestHttpServer::Request&, TestHttpServer::Response& response) {
        response.body = segment;
    });
    // As script literals: a comma, a line break, a second "@". (An address
    // with a line break is refused, by a line that shows no password.)
    const std::string sources[] = {"http://bob:top,secret@" + host + "/list.m3u8",
                                   "http://bob:top\\nsecret@" + host + "/missing.mp4",
                                   "http://bob:a@secret@" + host + "/missing.mp4"};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        eval("events = []; var v = watch(new Quazel.Video(), 'v'); v.src = '" + source + "';");
        // Any first event is enough here, since only the log is checked afterwards.
        ASSERT_TRUE(waitFor("events.length >= 1"));
        eval("v = null;");
    }
    // FFmpeg's line for the entry masks everything before the host, up to the last "@".
    EXPECT_NE(logText().find("Opening 'http://***@" + host + "/segment.ts' for reading"), std::string::npos)
        << logText();
    EXPECT_NE(logText().find("MoviePlayer: cannot play http://***@" + host + "/missing.mp4"), std::string::npos)
        << logText();
    // No piece of any user name or password appears in any line.
    for (const char* secret : {"secret", "bob", "eve", "p%40ss"})
        EXPECT_EQ(logText().find(secret), std::string::npos) << logText();
}

// A playlist on disk follows the rule of its own source: every entry and
// key it names is a regular file inside the application folder, and a named
// pipe among them is refused without waiting for a writer.
TEST_F(QZBindingVideoTest, APlaylistOnDiskReadsOnlyRegularFilesOfTheApplicationFolder)
{
    ASSERT_TRUE(makeMovie(resourceDir_ + "/App/segment.ts", "0xFF0000", 0.5, false));
    // A copy placed outside the application folder, as the target of escaping entries.
    fs::copy_file(resourceDir_ + "/App/segment.ts", resourceDir_ + "/outside.ts");
    // Named as media: the demuxer reads no key of any other extension.
    writeResource("outside-key.ts", "0123456789abcdef");
    // A link inside App that resolves to the outside copy.
    fs::create_symlink("../outside.ts", resourceDir_ + "/App/link.ts");
    // Opening a named pipe for reading would block until a writer appears; the playlist case
    // expects refusal without that wait.
    ASSERT_EQ(mkfifo((resourceDir_ + "/App/pipe.ts").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string entries; // after the playlist's head
        bool plays;
        std::string logged;
    };
    // The expected ending shared by the three cases that name the outside file in different ways.
    const std::string outside = "outside.ts: it lies outside the application folder";
    const Case cases[] = {
        {"Inside", "#EXTINF:0.5,\nsegment.ts\n", true, ""},
        {"ParentFolder", "#EXTINF:0.5,\n../outside.ts\n", false, outside},
        {"AbsolutePath", "#EXTINF:0.5,\n" + resourceDir_ + "/outside.ts\n", false, outside},
        {"FileUrl", "#EXTINF:0.5,\nfile:" + resourceDir_ + "/outside.ts\n", false, outside},
        {"LinkLeadingOut", "#EXTINF:0.5,\nlink.ts\n", false, "link.ts: it lies outside the application folder"},
        {"KeyOutside", "#EXT-X-KEY:METHOD=AES-128,URI=\"../outside-key.ts\"\n#EXTINF:0.5,\nsegment.ts\n", false,
         "outside-key.ts: it lies outside the application folder"},
        {"NamedPipe", "#EXTINF:0.5,\npipe.ts\n", false, "pipe.ts: it is not a regular file"},
    };
    // Each case writes its own list file, so no case reads a list written by an earlier one.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        const std::string list = "list" + std::to_string(index++) + ".m3u8";
        writeResource("App/" + list, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n" + c.entries + "#EXT-X-ENDLIST\n");
        eval("events = []; var v = watch(new Quazel.Video(), 'v'); v.src = '" + list + "';");
        // Playlists on disk need no virtual time, so the clock step is 0.
        ASSERT_TRUE(waitFor("events.length >= (" + std::string(c.plays ? "2" : "1") + ")", 0));
        EXPECT_EQ(eval("events.join()"), c.plays ? "v:canplaythrough,v:loadedmetadata" : "v:ended");
        if (!c.logged.empty()) {
            // The "\n" requires the expected text to end the log line.
            EXPECT_NE(logText().find(c.logged + "\n"), std::string::npos) << logText();
        }
        eval("v = null;");
    }
}

TEST_F(QZBindingVideoTest, GoingAwayWhileDecoding)
{
    // A larger three-second movie with sound, so decoding is still going on when the view is
    // destroyed.
    ASSERT_TRUE(makeMovie(resourceDir_ + "/App/movies/long.mp4", "0x0000FF", 3, true, "320x240"));
    eval("var v = watch(new Quazel.Video(), 'v'); v.src = 'movies/long.mp4'; v.play();"
         "var w = new Quazel.Video(); w.src = 'movies/long.mp4'; w.src = 'movies/red.mp4'; w = null;");
    ASSERT_TRUE(waitFor("events.length >= 2", 0));
    // v is dropped while playing and garbage is collected, so the view's teardown meets wrappers
    // already released.
    eval("v.play(); v = null;");
    collectGarbage();
    // The script view goes with the movies still decoding; notifications
    // still queued reach nothing.
    destroyView();
    // Runs the loop after teardown so queued notifications are delivered; the test passes if
    // nothing crashes.
    platform::RunLoop::main().runUntil([] { return false; }, 0.1);
}

// A decoding thread preempted right after opening (a busy machine) changes
// nothing under the virtual clock: what setting src reports is queued before
// the assignment returns, so the next turns of the loop deliver it without
// any wait in real time.
TEST_F(QZBindingVideoTest, UnderTheVirtualClockReadinessDoesNotWaitForASlowDecodingThread)
{
    writeResource("App/movies/broken.mp4", "this is not a movie");
    struct StallGuard {
        // Makes the decoding thread pause 400 ms after opening; the destructor resets it to 0 so
        // later tests are unaffected.
        StallGuard() { platform::MoviePlayer::setStallAfterOpenForTesting(std::chrono::milliseconds(400)); }
        ~StallGuard() { platform::MoviePlayer::setStallAfterOpenForTesting(std::chrono::milliseconds(0)); }
    } stall;
    struct Case {
        const char* file;
        const char* events;
        bool shown;
    };
    for (const Case& c : {Case{"movies/red.mp4", "v:canplaythrough,v:loadedmetadata", true},
                          Case{"movies/broken.mp4", "v:ended", false}}) {
        eval(std::string("events = []; var v = watch(new Quazel.Video(), 'v');"
                         "v.oncanplaythrough = function () { v.play(); }; v.src = '")
             + c.file + "';");
        // Three loop iterations without advancing the clock or waiting in real time: the events
        // must already be queued when src returns.
        for (int turn = 0; turn < 3; ++turn)
            platform::RunLoop::main().iterate(false);
        EXPECT_EQ(eval("events.join()"), c.events) << c.file;
        const auto movieView = video("v")->player()->view();
        // The red movie shows because its canplaythrough handler calls play; the broken one never
        // gets there.
        EXPECT_EQ(movieView->superview() == view_.get(), c.shown) << c.file;
        eval("v.pause(); v = null;");
    }
}

// The executable run headless: the capture shows the movie over the canvas.
TEST(QZBindingVideoScreenshotTest, TheCaptureShowsTheMovieOverTheCanvas)
{
    // The process id in the folder name keeps concurrent runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("tiku-video-shot-" + std::to_string(getpid()));
    fs::create_directories(dir / "App");
    ASSERT_TRUE(makeMovie((dir / "App" / "movies" / "red.mp4").string(), "0xFF0000", 1, false, "64x32"));
    // The canvas is filled blue before the movie is set up. loop is set again after src, since a
    // value set before src is lost.
    std::ofstream(dir / "App" / "show.js") << R"JS(
var canvas = (typeof window !== 'undefined' && window.canvas) || new Quazel.Canvas();
var ctx = canvas.getContext('2d');
ctx.fillStyle = '#0000ff';
ctx.fillRect(0, 0, 320, 480);
var movie = new Quazel.Video();
movie.scalingMode = 'aspect-fit';
movie.loop = true;
movie.oncanplaythrough = function () { movie.play(); };
movie.src = 'movies/red.mp4';
movie.loop = true;
)JS";
    const fs::path shot = dir / "out.png";
    // Twenty fixed-step frames on a 320x480 screen at scale 1, then a screenshot.
    const CommandRun run = CommandRun::of(std::string(TIKU_EXECUTABLE) +
                                          " --headless --fixed-step --frames 20 --screen 320x480@1 --resources " +
                                          dir.string() + " --script show.js --screenshot " + shot.string());
    ASSERT_EQ(run.status, 0) << run.output;
    const auto image = platform::ImageDecoder::decodeFile(shot.string(), 4096);
    ASSERT_EQ(image.status, platform::ImageDecoder::Status::Decoded) << image.message << run.output;
    auto pixel = [&](int x, int y) {
        // Row-major RGBA: pixel (160, 240) on a 320-wide image starts at (240·320 + 160)·4 =
        // 307840.
        const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
        return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    };
    // Aspect fit: 64x32 becomes 320x160 in the middle, black above and below.
    const auto middle = pixel(160, 240);
    EXPECT_GT(middle[0], 200);
    EXPECT_LT(middle[1], 40);
    EXPECT_LT(middle[2], 40);
    EXPECT_EQ(pixel(160, 40), (std::array<int, 3>{0, 0, 0}));
    fs::remove_all(dir);
}

// The executable with --fixed-step, twice: a three-second movie with sound
// ends after about three seconds of refreshes, at the same refresh each time.
TEST(QZBindingVideoFixedStepTest, AMovieEndsAtTheSameRefreshOnEveryRun)
{
    const fs::path dir = fs::temp_directory_path() / ("tiku-video-steps-" + std::to_string(getpid()));
    fs::create_directories(dir / "App");
    ASSERT_TRUE(makeMovie((dir / "App" / "movies" / "three.mp4").string(), "0x00FF00", 3, true));
    // The script counts refreshes with requestAnimationFrame and logs the count when the movie
    // starts and when it ends.
    std::ofstream(dir / "App" / "play.js") << R"JS(
var refresh = 0;
function count() { refresh++; requestAnimationFrame(count); }
requestAnimationFrame(count);
var movie = new Quazel.Video();
movie.oncanplaythrough = function () { console.log('movie plays at refresh ' + refresh); movie.play(); };
movie.onended = function () { console.log('movie ended at refresh ' + refresh); };
movie.src = 'movies/three.mp4';
)JS";
    // Runs the executable for 360 fixed steps and parses the number after the end marker,
    // returning -1 when the marker is missing.
    auto endedAt = [&dir] {
        const CommandRun run = CommandRun::of(std::string(TIKU_EXECUTABLE) +
                                              " --headless --fixed-step --frames 360 --resources " + dir.string() +
                                              " --script play.js");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string marker = "movie ended at refresh ";
        const size_t at = run.output.find(marker);
        EXPECT_NE(at, std::string::npos) << run.output;
        return at == std::string::npos ? -1 : std::stoi(run.output.substr(at + marker.size()));
    };
    const int first = endedAt();
    const int second = endedAt();
    EXPECT_EQ(first, second);
    // The same expectation as the in-process virtual-clock test: about 180 refreshes for three
    // seconds, within one picture.
    EXPECT_NEAR(first, 182, 6);
    fs::remove_all(dir);
}

} // namespace
