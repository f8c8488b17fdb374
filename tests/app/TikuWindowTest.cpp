// The executable in a window of a virtual X server of the test's own
// (Xvfb), whose buffer swap does not wait for any display: what the window
// shows, read back from the server, what it shows again when the server
// loses its picture while the game is paused, and the loss of the window as
// a player's desktop may take it: destroyed from outside (as a window
// manager or `xdotool windowclose` does), or with the whole display gone.
// Skipped where Xvfb (or, for the window manager's case, twm) is not
// installed (scripts/install-deps installs both).
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Far beyond what any step needs; a step that takes this long has failed.
constexpr auto kPatience = std::chrono::seconds(60);

// Draws every frame, so that the window is being swapped when it goes, and
// says when the lifecycle pauses it.
constexpr const char* kPage = R"(
var context = canvas.getContext('2d');
var shade = 0;
function draw() {
    shade = (shade + 8) % 256;
    context.fillStyle = 'rgb(0,' + shade + ',255)';
    context.fillRect(0, 0, canvas.width, canvas.height);
    requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
window.addEventListener('pagehide', function () { console.log('the page is hidden'); });
)";

// Draws green once, then shows a banner at the bottom once one has loaded
// (about a second later): nothing is drawn by the script after the first
// frame.
constexpr const char* kBannerPage = R"(
var context = canvas.getContext('2d');
context.fillStyle = '#00ff00';
context.fillRect(0, 0, canvas.width, canvas.height);
var banner = new Quazel.AdBanner();
banner.isAtBottom = true;
banner.onload = function () { console.log('the banner loaded'); };
banner.show();
)";

// Green at every frame and a banner at the bottom once one has loaded,
// until the lifecycle first pauses it: from then on the script draws
// nothing, even when the lifecycle resumes it (only the host can paint the
// window again). A frame that runs after the pause, or a timer that runs
// while paused, says so.
constexpr const char* kPausingPage = R"(
var context = canvas.getContext('2d');
var hidden = false;
var paused = false;
var frame = 0;
function draw() {
    if (hidden) {
        console.log('a frame ran after the pause');
        return;
    }
    context.fillStyle = '#00ff00';
    context.fillRect(0, 0, canvas.width, canvas.height);
    frame = requestAnimationFrame(draw);
}
frame = requestAnimationFrame(draw);
setInterval(function () {
    if (paused)
        console.log('a timer ran while paused');
}, 50);
var banner = new Quazel.AdBanner();
banner.isAtBottom = true;
banner.onload = function () { console.log('the banner loaded'); };
banner.show();
window.addEventListener('pagehide', function () {
    hidden = true;
    paused = true;
    cancelAnimationFrame(frame);
    console.log('the page is hidden');
});
window.addEventListener('pageshow', function () {
    if (paused)
        console.log('the page was shown again');
    paused = false;
});
)";

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A started program; stopped when still running at the end.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pid_ <= 0)
            return;
        // Asked first: an X server that is killed leaves its socket and
        // lock file behind in the shared temporary folder.
        kill(pid_, SIGTERM);
        for (int waited = 0; waited < 300; ++waited) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

    // Standard output and error go to `output` (nothing when empty); `fd`
    // of the parent is given to the child as `childFd` (none when -1).
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const std::string& output, int fd = -1, int childFd = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd, childFd);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            pid_ = -1;
        return result == 0;
    }

    // The wait status once it ended, none while it runs after the patience.
    std::optional<int> waitForEnd()
    {
        const auto deadline = Clock::now() + kPatience;
        while (pid_ > 0 && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    bool running()
    {
        return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
    }

    void signal(int number)
    {
        if (pid_ > 0)
            kill(pid_, number);
    }

private:
    pid_t pid_ = -1;
};

// The top-level window named `name` once it shows, or none.
Window findWindow(Display* display, const char* name)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            // Only once it shows: the executable makes its window hidden.
            XWindowAttributes attributes;
            if (std::strcmp(title, name) == 0 && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree(title);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// A virtual X server of the test's own and the executable in a window of it.
class XvfbSession {
public:
    XvfbSession() = default;
    ~XvfbSession()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // Starts the server and the executable running `page`; false (with a
    // failure) when either cannot start or no window shows.
    bool start(const std::string& xvfb, const std::string& page)
    {
        if (temporary_.path().empty()) {
            ADD_FAILURE() << "no temporary folder";
            return false;
        }
        temporary_.write("resources/App/page.js", page);
        // The server picks a free display and writes its number to the pipe.
        int pipeFds[2] = {-1, -1};
        if (pipe(pipeFds) != 0) {
            ADD_FAILURE() << "no pipe";
            return false;
        }
        const bool started = server_.start(
            {xvfb, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1400x24"}, {"PATH=/usr/bin:/bin"},
            (folder() / "xvfb.log").string(), pipeFds[1], 3);
        close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (started && read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (number.empty()) {
            ADD_FAILURE() << "Xvfb did not start\n" << readText(folder() / "xvfb.log");
            return false;
        }
        const std::string displayName = ":" + number;
        displayName_ = displayName;
        display_ = XOpenDisplay(displayName.c_str());
        if (!display_) {
            ADD_FAILURE() << "no connection to " << displayName;
            return false;
        }

        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (text.rfind("SDL_VIDEODRIVER=", 0) != 0 && text.rfind("DISPLAY=", 0) != 0
                && text.rfind("WAYLAND_DISPLAY=", 0) != 0 && text.rfind("XDG_CONFIG_HOME=", 0) != 0)
                environment.push_back(text);
        }
        environment.push_back("DISPLAY=" + displayName);
        environment.push_back("XDG_CONFIG_HOME=" + (folder() / "config").string());
        if (!game_.start({TIKU_EXECUTABLE, "--resources", (folder() / "resources").string(), "--script", "page.js"},
                         environment, log().string())) {
            ADD_FAILURE() << "tiku did not start";
            return false;
        }
        for (const auto deadline = Clock::now() + kPatience; !window_ && Clock::now() < deadline && game_.running();
             std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            window_ = findWindow(display_, "tiku");
        if (!window_)
            ADD_FAILURE() << "no window showed\n" << readText(log());
        return window_ != 0;
    }

    // The window's pixel at (x, y) as the server shows it: 0xRRGGBB.
    unsigned long pixel(int x, int y) { return pixelOf(window_, x, y); }
    // The screen's pixel at (x, y), whichever window shows there.
    unsigned long screenPixel(int x, int y) { return pixelOf(DefaultRootWindow(display_), x, y); }

    // Gives the window the keyboard focus, then takes it away, until the
    // page says it was paused; false (with a failure) when it never does.
    bool pauseByFocusLoss()
    {
        // The focus goes nowhere, and the pointer leaves the window: nothing
        // gives the focus back.
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 0, 0);
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline && game_.running();) {
            XSetInputFocus(display_, window_, RevertToNone, CurrentTime);
            XSync(display_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            XSetInputFocus(display_, None, RevertToNone, CurrentTime);
            XSync(display_, False);
            for (const auto retry = Clock::now() + std::chrono::seconds(2); Clock::now() < retry;
                 std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
                if (readText(log()).find("the page is hidden") != std::string::npos)
                    return true;
            }
        }
        ADD_FAILURE() << "the page was not paused by the focus loss\n" << readText(log());
        return false;
    }

    // Maps a window of one colour over the whole of the game's window,
    // waits until the screen shows it, and takes it away again.
    bool passAWindowOver(unsigned long colour)
    {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window_, &attributes);
        XSetWindowAttributes settings;
        settings.override_redirect = True;
        settings.background_pixel = colour;
        const Window cover = XCreateWindow(display_, DefaultRootWindow(display_), x, y,
            static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height), 0, CopyFromParent,
            InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
        XMapRaised(display_, cover);
        XSync(display_, False);
        bool shown = false;
        for (const auto deadline = Clock::now() + kPatience; !shown && Clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            shown = screenPixel(x + attributes.width / 2, y + attributes.height / 2) == colour;
        XDestroyWindow(display_, cover);
        XSync(display_, False);
        if (!shown)
            ADD_FAILURE() << "the covering window never showed";
        return shown;
    }

    // Starts the window manager with the pointer off the game's window (so
    // that it gives the game no focus), and waits until it frames the game's
    // window. False when it cannot start or frame it.
    bool startWindowManager(const std::string& program)
    {
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 0, 0);
        XSync(display_, False);
        // A home of its own, so that no one's own configuration changes it.
        const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "DISPLAY=" + displayName_,
            "HOME=" + (folder() / "home").string()};
        fs::create_directories(folder() / "home");
        if (!windowManager_.start({program}, environment, (folder() / "wm.log").string()))
            return false;
        for (const auto deadline = Clock::now() + kPatience; Clock::now() < deadline && windowManager_.running();
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display_, window_, &root, &parent, &children, &count) && children)
                XFree(children);
            if (parent != 0 && parent != root)
                return true;
        }
        return false;
    }

    void destroyWindow()
    {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        closeConnection();
    }
    void stopServer()
    {
        // Nothing more is asked of a connection whose server goes.
        closeConnection();
        server_.signal(SIGTERM);
    }

    Child& game() { return game_; }
    fs::path folder() const { return temporary_.path(); }
    fs::path log() const { return folder() / "tiku.log"; }

private:
    unsigned long pixelOf(Window window, int x, int y)
    {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    void closeConnection()
    {
        if (display_)
            XCloseDisplay(display_);
        display_ = nullptr;
    }

    TemporaryFolder temporary_;
    Child server_;
    Child game_;
    // Stopped before the game and the server.
    Child windowManager_;
    Display* display_ = nullptr;
    std::string displayName_;
    Window window_ = 0;
};

// The script draws once and never again; the banner that appears a second
// later reaches the window all the same.
TEST(TikuWindowTest, ABannerReachesTheWindowWhileTheScriptDrawsNothing)
{
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbSession session;
    ASSERT_TRUE(session.start(xvfb, kBannerPage));
    // The window is the screen's 320 x 568 points at scale 2; the banner
    // covers the bottom 50 points, its label in the middle.
    auto bannerShows = [&] {
        const unsigned long at = session.pixel(40, 1136 - 50);
        return ((at >> 16) & 0xFF) < 100 && ((at >> 8) & 0xFF) < 140 && (at & 0xFF) > 150;
    };
    bool shown = false;
    for (const auto deadline = Clock::now() + std::chrono::seconds(20); !shown && Clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        shown = bannerShows();
    const std::string output = readText(session.log());
    EXPECT_TRUE(shown) << std::hex << session.pixel(40, 1136 - 50) << "\n" << output;
    EXPECT_NE(output.find("the banner loaded"), std::string::npos) << output;
    EXPECT_EQ(session.pixel(320, 300), 0x00FF00u) << "the script's frame stays underneath";
    session.destroyWindow();
    EXPECT_TRUE(session.game().waitForEnd().has_value());
}

// The banner at the bottom of the 320 x 568 point window at scale 2: it
// covers the bottom 50 points, its label in the middle.
bool bannerShowsAt(unsigned long pixel)
{
    return ((pixel >> 16) & 0xFF) < 100 && ((pixel >> 8) & 0xFF) < 140 && (pixel & 0xFF) > 150;
}

enum class Exposure { AnotherWindowPassesOver, AWindowManagerStarts };

struct ExposureCase {
    const char* name;
    Exposure exposure;
    // Whether the page stays paused throughout. A window manager's
    // reparenting may look like a minimise and a restore, and the restore
    // resumes the page through the lifecycle; the page draws nothing more
    // either way.
    bool pauseHolds;
};

void PrintTo(const ExposureCase& exposure, std::ostream* out)
{
    *out << exposure.name;
}

class TikuWindowExposeTest : public testing::TestWithParam<ExposureCase> {};

// The game is paused (focus lost) and draws nothing; the server loses the
// window's picture; the window shows the last frame and the banner over it
// again, and no frame or timer of the script ran for it. The paused window
// destroyed from outside then ends the run as a running one does.
TEST_P(TikuWindowExposeTest, APausedWindowShowsItsLastFrameAgain)
{
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    const Exposure exposure = GetParam().exposure;
    const std::string windowManager = findProgram("twm");
    if (exposure == Exposure::AWindowManagerStarts && windowManager.empty())
        GTEST_SKIP() << "twm is not installed (scripts/install-deps installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.start(xvfb, kPausingPage));
    bool banner = false;
    for (const auto deadline = Clock::now() + kPatience; !banner && Clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(100)))
        banner = bannerShowsAt(session.pixel(40, 1136 - 50));
    ASSERT_TRUE(banner) << std::hex << session.pixel(40, 1136 - 50) << "\n" << readText(session.log());
    ASSERT_TRUE(session.pauseByFocusLoss());

    switch (exposure) {
    case Exposure::AnotherWindowPassesOver:
        ASSERT_TRUE(session.passAWindowOver(0xFF00FF));
        break;
    case Exposure::AWindowManagerStarts:
        if (!session.startWindowManager(windowManager))
            GTEST_SKIP() << "twm did not start or did not frame the window\n"
                         << readText(session.folder() / "wm.log");
        break;
    }

    auto frameShows = [&] {
        return session.pixel(320, 300) == 0x00FF00u && session.pixel(600, 600) == 0x00FF00u
            && bannerShowsAt(session.pixel(40, 1136 - 50)) && bannerShowsAt(session.pixel(600, 1136 - 50));
    };
    bool shown = false;
    for (const auto deadline = Clock::now() + kPatience; !shown && Clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(50)))
        shown = frameShows();
    const std::string output = readText(session.log());
    EXPECT_TRUE(shown) << std::hex << "frame " << session.pixel(320, 300) << ", banner "
                       << session.pixel(40, 1136 - 50) << "\n"
                       << output;
    if (GetParam().pauseHolds) {
        EXPECT_EQ(output.find("the page was shown again"), std::string::npos) << "the pause did not hold\n" << output;
    }
    EXPECT_EQ(output.find("a frame ran after the pause"), std::string::npos) << output;
    EXPECT_EQ(output.find("a timer ran while paused"), std::string::npos) << output;

    session.destroyWindow();
    const std::optional<int> status = session.game().waitForEnd();
    const std::string end = readText(session.log());
    ASSERT_TRUE(status.has_value()) << "still running\n" << end;
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << end;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << end;
    EXPECT_EQ(occurrences(end, "SDLWindowHost: the window was destroyed from outside; quitting"), 1u) << end;
}

INSTANTIATE_TEST_SUITE_P(Exposures, TikuWindowExposeTest,
    testing::Values(ExposureCase{"AnotherWindowPassesOver", Exposure::AnotherWindowPassesOver, true},
                    ExposureCase{"AWindowManagerStarts", Exposure::AWindowManagerStarts, false}),
    [](const testing::TestParamInfo<ExposureCase>& info) { return std::string(info.param.name); });

enum class Loss { WindowDestroyed, DisplayGone, DisplayGoneAsTheWindowShows };

struct LossCase {
    const char* name;
    Loss loss;
    const char* logLine;
};

void PrintTo(const LossCase& loss, std::ostream* out)
{
    *out << loss.name;
}

class TikuWindowLossTest : public testing::TestWithParam<LossCase> {};

TEST_P(TikuWindowLossTest, LosingTheWindowQuitsThroughTheLifecycle)
{
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed";
    const Loss loss = GetParam().loss;
    XvfbSession session;
    ASSERT_TRUE(session.start(xvfb, kPage));
    // A few frames into the window first, or none: the server goes as soon
    // as the window shows, while the host is still setting up.
    if (loss != Loss::DisplayGoneAsTheWindowShows)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(session.game().running()) << readText(session.log());

    if (loss == Loss::WindowDestroyed)
        session.destroyWindow();
    else
        session.stopServer();

    const std::optional<int> status = session.game().waitForEnd();
    const std::string output = readText(session.log());
    ASSERT_TRUE(status.has_value()) << "still running\n" << output;
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n" << output;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << output;
    EXPECT_EQ(occurrences(output, GetParam().logLine), 1u) << output;
    // The lifecycle's terminate paused the page, after the loss was seen.
    EXPECT_LT(output.find(GetParam().logLine), output.find("the page is hidden")) << output;
    EXPECT_EQ(output.find("X Error"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Losses, TikuWindowLossTest,
    testing::Values(LossCase{"WindowDestroyed", Loss::WindowDestroyed,
                             "SDLWindowHost: the window was destroyed from outside; quitting"},
                    LossCase{"DisplayGone", Loss::DisplayGone,
                             "SDLWindowHost: the connection to the display was lost; quitting"},
                    LossCase{"DisplayGoneAsTheWindowShows", Loss::DisplayGoneAsTheWindowShows,
                             "SDLWindowHost: the connection to the display was lost; quitting"}),
    [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

} // namespace
