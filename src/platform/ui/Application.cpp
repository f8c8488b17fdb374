/*
 * Drives one application run. run() loads an optional touch recording, points the bundle at its
 * resources and asks the delegate to start. It sizes the screen, opens a window only when not
 * headless and a display exists, and picks the frame pacing. It then spins the main loop until
 * terminate() quits it, writes the screenshot and releases everything in a fixed order. The
 * lifecycle methods move between active, inactive and background, each guarded by a flag so
 * repeated calls do nothing. Each tells the delegate first and then posts a notification with the
 * application as sender.
 */
#include "platform/ui/Application.h"

#include "platform/ui/ApplicationDelegate.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/gl/GLLayer.h"
#include "platform/LibraryMessages.h"
#include "platform/Log.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/media/PngCodec.h"
#include "platform/media/SoundLibraryMessages.h"
#include "platform/net/Url.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/SDLWindowHost.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchRecording.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

std::string folderOf(const std::string& path)
{
    // "/app" gives "/", "bin/app" gives "bin", and "app" gives ".".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool displayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

void post(const char* name)
{
    NotificationCenter::defaultCenter().post(name, &Application::shared());
}

} // namespace

Application& Application::shared()
{
    // Never destroyed: whatever ends the process from inside a library
    // (Xlib's handlers call exit) must not run the teardown of the windows,
    // views and script contexts it holds from an exit handler, under the
    // script engine's feet. run() takes them down in order before it
    // returns.
    static Application* application = new Application();
    return *application;
}

int Application::run(const LaunchOptions& options, std::shared_ptr<ApplicationDelegate> delegate)
{
    SoundLibraryMessages::silence();
    LibraryMessages::forwardToLog();
    options_ = options;
    delegate_ = std::move(delegate);
    terminated_ = false;
    RunLoop& loop = RunLoop::main();

    // A recording that fails to load ends the run with 2 before anything else, and the delegate's
    // tearDown is never called.
    if (!options_.input.empty()) {
        std::string error;
        touchRecording_ = TouchRecording::load(options_.input, error);
        if (!touchRecording_) {
            Log::line("Error: " + error);
            delegate_.reset();
            return 2;
        }
    }

    Bundle::main().setResourcePath(options_.resources.empty() ? folderOf(options_.executablePath) : options_.resources);
    Bundle::main().loadInfoFile();
    // problem is scoped to this if. A refusal returns 2 before the screen is sized or a window is
    // opened.
    if (std::string problem; delegate_ && !delegate_->willFinishLaunching(problem)) {
        Log::line("Error: " + problem);
        delegate_.reset();
        touchRecording_.reset();
        return 2;
    }
    Screen::main().configure(options_.screenWidth, options_.screenHeight, options_.screenScale);

    // Headless runs or a missing display leave windowHost_ null. Unless the step is fixed, that
    // selects RealTime60Hz below.
    if (!options_.headless && displayAvailable()) {
        const Screen& screen = Screen::main();
        windowHost_ = SDLWindowHost::open(screen.bounds().width, screen.bounds().height, screen.scale());
    }
    // Capture is enabled before any frame is presented, so writeScreenshot has a frame to read.
    if (!options_.screenshot.empty())
        GLLayer::setCaptureEnabled(true);

    DisplayRefresh& refresh = DisplayRefresh::shared();
    // A fixed step takes precedence over a window's display rate.
    if (options_.fixedStep) {
        refresh.setMode(DisplayRefresh::Mode::FixedStep);
    } else if (windowHost_) {
        // Frames at the display's rate (60 Hz where it does not say), timed
        // by the clock: not every driver's swap waits for the display.
        refresh.setDisplayRate(windowHost_->displayRefreshRate());
        refresh.setMode(DisplayRefresh::Mode::DisplayRate);
    } else {
        refresh.setMode(DisplayRefresh::Mode::RealTime60Hz);
    }
    // With frames at 0 there is no limit; something else must call terminate().
    if (options_.frames > 0)
        refresh.setRefreshLimit(options_.frames, [this] { terminate(); });

    // Before the views' links exist, so recorded touches of a refresh come
    // before its drawing, as a finger's would.
    if (touchRecording_)
        touchRecording_->start();
    if (delegate_)
        delegate_->didFinishLaunching();
    becomeActive();

    // A delegate may terminate during launch. The loop is then skipped, but the screenshot and
    // teardown still run.
    if (!terminated_)
        loop.run();

    writeScreenshot();
    if (delegate_)
        delegate_->tearDown();
    keyWindow_.reset();
    delegate_.reset();
    // The window host is released after the key window and the delegate that use it.
    windowHost_.reset();
    touchRecording_.reset();
    return 0;
}

void Application::setKeyWindow(std::shared_ptr<Window> window)
{
    keyWindow_ = std::move(window);
}

void Application::resignActive()
{
    if (!active_)
        return;
    // The flag is cleared before the callbacks, so a nested call returns at once.
    active_ = false;
    if (delegate_)
        delegate_->willResignActive();
    post(kWillResignActiveNotification);
}

void Application::enterBackground()
{
    if (inBackground_)
        return;
    // Entering the background always passes through inactive first.
    resignActive();
    inBackground_ = true;
    if (delegate_)
        delegate_->didEnterBackground();
    post(kDidEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (!inBackground_)
        return;
    inBackground_ = false;
    if (delegate_)
        delegate_->willEnterForeground();
    post(kWillEnterForegroundNotification);
}

void Application::becomeActive()
{
    if (active_)
        return;
    // Becoming active brings the application to the foreground first.
    enterForeground();
    active_ = true;
    if (delegate_)
        delegate_->didBecomeActive();
    post(kDidBecomeActiveNotification);
}

void Application::receiveMemoryWarning()
{
    post(kDidReceiveMemoryWarningNotification);
    // The notification is posted before the root view controller is told.
    if (keyWindow_ && keyWindow_->rootViewController())
        keyWindow_->rootViewController()->didReceiveMemoryWarning();
}

void Application::terminate()
{
    if (terminated_)
        return;
    // Set before willTerminate, so a nested call from the delegate or the refresh limit returns
    // early. quit only stops the loop, and run() does the teardown.
    terminated_ = true;
    if (delegate_)
        delegate_->willTerminate();
    post(kWillTerminateNotification);
    RunLoop::main().quit();
}

void Application::writeScreenshot()
{
    if (options_.screenshot.empty())
        return;
    const CapturedFrame& frame = GLLayer::lastCapturedFrame();
    if (frame.width <= 0 || frame.height <= 0) {
        Log::line("Warning: nothing was presented; no screenshot written to " +
                  Url::redactedOnOneLine(options_.screenshot));
        return;
    }
    // Presented pixels are premultiplied; a PNG stores straight alpha.
    std::vector<uint8_t> straight = frame.pixels;
    // Undoes premultiplication. For alpha 128 and a stored 64: (64 × 255 + 64) / 128 = 128. min
    // clamps channels above alpha; alpha 0 and 255 are skipped as nothing changes.
    for (size_t i = 0; i + 3 < straight.size(); i += 4) {
        uint8_t a = straight[i + 3];
        if (a == 0 || a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            straight[i + c] = static_cast<uint8_t>(std::min(255, (straight[i + c] * 255 + a / 2) / a));
    }
    if (!PngCodec::writeFile(options_.screenshot, straight.data(), frame.width, frame.height))
        Log::line("Error: could not write the screenshot " + Url::redactedOnOneLine(options_.screenshot));
}

} // namespace platform
