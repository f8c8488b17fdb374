#pragma once

#include "platform/system/LaunchOptions.h"

#include <memory>
#include <string>

namespace platform {

class ApplicationDelegate;
class SDLWindowHost;
class TouchRecording;
class Window;

// Lifecycle notification names, posted on the default notification centre.
inline constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

// The application: runs the main loop for its delegate and turns window
// events (focus lost, minimised, restored, focus gained, quit) into the
// lifecycle calls and notifications.
class Application {
public:
    static Application& shared();

    // Parses the options, sets the platform up (resource folder, screen,
    // GL backend, display refresh, recorded touches), launches the delegate
    // and runs the main loop until terminate(). Returns the process exit
    // code: 2, without launching, when the --input file is unreadable or
    // malformed.
    int run(const LaunchOptions& options, std::shared_ptr<ApplicationDelegate> delegate);

    ApplicationDelegate* delegate() const { return delegate_.get(); }
    const LaunchOptions& options() const { return options_; }

    void setKeyWindow(std::shared_ptr<Window> window);
    Window* keyWindow() const { return keyWindow_.get(); }

    // Lifecycle steps; each calls the delegate, then posts its notification.
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void receiveMemoryWarning();
    // Posts will-terminate (once) and ends the main loop.
    void terminate();

    bool isActive() const { return active_; }
    // Between did-enter-background and will-enter-foreground (minimised).
    bool isInBackground() const { return inBackground_; }
    // Whether the application shows a desktop window (not headless).
    bool hasWindowHost() const { return windowHost_ != nullptr; }

private:
    Application() = default;
    void writeScreenshot();

    LaunchOptions options_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    std::shared_ptr<Window> keyWindow_;
    std::unique_ptr<SDLWindowHost> windowHost_;
    std::unique_ptr<TouchRecording> touchRecording_;
    bool active_ = false;
    bool inBackground_ = false;
    bool terminated_ = false;
};

} // namespace platform
