#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace platform {

class DisplayLink;
class GameNetworkBanner;
class View;
class Window;

// Shows the network's completion banners over the game in the key window,
// one after the other, each for kSeconds of the platform clock (virtual in
// fixed-step runs and tests): it slides in from above the top edge, rests,
// slides out and is taken away. Its picture moves at every display refresh.
//
// A banner never lies over a screen presented over the game (an
// interstitial advertisement with its close button, the network's own
// screens): one due while such a screen is up waits for it to go, and one
// on show when such a screen comes up is hidden, its time stopped, until
// the game shows again. So nothing the player has to tap is covered, and
// every banner is seen in full. Its time stops, as the game's does, while
// the application is away (from will-resign-active or did-enter-background
// until will-enter-foreground or did-become-active): the banner on show
// stays where it is and runs the rest of its time once the application is
// back, and none waiting starts meanwhile. Termination takes the banner on
// show and those waiting away. With no window there is nobody to show a
// banner to, and it is dropped. Main thread only.
class GameNetworkBannerPresenter {
public:
    static constexpr double kSeconds = 3;
    static constexpr double kSlideSeconds = 0.3;

    GameNetworkBannerPresenter();
    ~GameNetworkBannerPresenter();
    GameNetworkBannerPresenter(const GameNetworkBannerPresenter&) = delete;
    GameNetworkBannerPresenter& operator=(const GameNetworkBannerPresenter&) = delete;

    // Queues a banner with the title after those already waiting.
    void show(std::string title);

    // The banner in the window now (hidden while covered); null when none.
    const std::shared_ptr<GameNetworkBanner>& current() const { return banner_; }
    // The titles still waiting for their turn.
    size_t waitingCount() const { return waiting_.size(); }

private:
    void observeApplication();
    void stop();
    void resume();
    void dropAll();
    void step();
    void advance(double seconds);
    void startNext();
    void finish();
    void keepStepping();
    static bool isCovered(const Window& window);
    // Where the banner is after that many seconds in sight (0 to 1).
    static float shownAfter(double seconds);

    std::deque<std::string> waiting_;
    std::shared_ptr<GameNetworkBanner> banner_;
    // The window the banner is in; not held.
    std::weak_ptr<View> window_;
    // Seconds the banner has been in sight; time spent covered or with the
    // application away does not count.
    double shownFor_ = 0;
    // The application is away: no time passes, no banner starts.
    bool stopped_ = false;
    double lastStep_ = 0;
    std::shared_ptr<DisplayLink> link_;
};

} // namespace platform
