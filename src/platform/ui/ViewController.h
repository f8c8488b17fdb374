#pragma once

#include <functional>
#include <memory>

namespace platform {

class DisplayLink;
class View;

// Owns one view, made lazily by loadView the first time view() is asked.
// A controller may present one other controller modally: the presented
// controller's view covers the window of the presenting one, above
// everything in it, and takes its touches. Animated presentations and
// dismissals take kTransitionSeconds on the platform clock (delayed
// main-queue work), during which isBeingPresented() or isBeingDismissed()
// is true: the view slides up from below the window's bottom edge, or back
// down off it, moved at every display refresh, so that each step reaches
// the screen whether or not anything else draws. While it slides, its
// window takes no touches (Window::ignoreTouchesWhileSliding). Plain ones
// finish at once. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    // Interface-orientation bits, as orientation numbers index them.
    enum Orientation : unsigned {
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 4,
        LandscapeRight = 3,
    };

    virtual ~ViewController();

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);

    virtual void loadView();
    virtual void didReceiveMemoryWarning() {}
    virtual unsigned supportedInterfaceOrientations() const { return 1u << Portrait; }

    // Refused (false, with a log line, completion not called) while this
    // controller already presents one, or the controller is already
    // presented somewhere.
    bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = nullptr);
    // Dismisses what this controller presents; false when it presents
    // nothing or a transition is under way.
    bool dismissViewController(bool animated, std::function<void()> completion = nullptr);
    const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }

    // How long an animated transition takes, in seconds.
    static constexpr double kTransitionSeconds = 0.3;

    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

private:
    void finishPresentation(bool animated, const std::function<void()>& completion);
    void finishDismissal(bool animated, const std::function<void()>& completion);
    // The presenter moves the presented view on its way in or out, a step
    // at every display refresh until the transition finishes. The presenter
    // holds the link, not the presented controller (which the pending
    // finish holds), so no refresh is kept going for a window that is gone.
    void startTransitionFrames();
    void stepTransition();
    void stopTransitionFrames();
    // How far below its place the presented view is while it slides: 0 in
    // place, 1 a whole window's height down, off it.
    double transitionOffset() const;

    std::shared_ptr<View> view_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr; // not held: the presenter holds us
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    // While what this controller presents comes or goes, animated: when
    // that began on the platform clock, and the link that moves its view.
    double transitionStart_ = 0;
    std::shared_ptr<DisplayLink> transitionLink_;
};

} // namespace platform
