#include "platform/ui/ViewController.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/DelayedWork.h"
#include "platform/runloop/DisplayLink.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {

// The top of the view tree the view is in (the window when it is in one).
View* rootOf(View* view)
{
    while (view && view->superview())
        view = view->superview();
    return view;
}

void runCompletion(const std::function<void()>& completion)
{
    if (completion)
        guardedCall("ViewController: the transition completion", completion);
}

// Nothing takes a touch during a slide: neither the game beneath, which a
// tap would reach through the part of the window the sliding view does not
// cover yet (or any more), nor the sliding view itself.
void ignoreTouchesWhileSliding(View& host, const std::shared_ptr<ViewController>& controller)
{
    if (auto* window = dynamic_cast<Window*>(&host))
        window->ignoreTouchesWhileSliding(controller);
}

} // namespace

ViewController::~ViewController()
{
    if (presented_)
        presented_->presenting_ = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    if (!view_)
        loadView();
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    view_ = std::move(view);
}

void ViewController::loadView()
{
    view_ = std::make_shared<View>(Screen::main().bounds());
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                          std::function<void()> completion)
{
    if (!controller || controller.get() == this)
        return false;
    if (presented_ || beingDismissed_) {
        Log::line("ViewController: cannot present while another controller is presented here");
        return false;
    }
    if (controller->presenting_) {
        Log::line("ViewController: the controller is already presented");
        return false;
    }
    View* host = rootOf(view().get());
    std::shared_ptr<View> shown = controller->view();
    if (!host || !shown)
        return false;
    presented_ = controller;
    controller->presenting_ = this;
    controller->beingPresented_ = true;
    shown->setFrame(host->bounds());
    controller->viewWillAppear(animated);
    host->addSubview(shown);
    if (!animated) {
        controller->finishPresentation(false, completion);
        return true;
    }
    // From below the window's bottom edge, before anything draws it.
    startTransitionFrames();
    DelayedWork::after(kTransitionSeconds, [controller, completion] { controller->finishPresentation(true, completion); });
    // Last: the views told that their touches are cancelled find the
    // transition under way.
    ignoreTouchesWhileSliding(*host, controller);
    return true;
}

void ViewController::finishPresentation(bool animated, const std::function<void()>& completion)
{
    if (presenting_)
        presenting_->stopTransitionFrames();
    if (isViewLoaded() && view_->superview())
        view_->setFrame(view_->superview()->bounds());
    beingPresented_ = false;
    viewDidAppear(animated);
    runCompletion(completion);
}

bool ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    std::shared_ptr<ViewController> controller = presented_;
    if (!controller || controller->beingPresented_ || controller->beingDismissed_)
        return false;
    controller->beingDismissed_ = true;
    controller->viewWillDisappear(animated);
    if (!animated) {
        controller->finishDismissal(false, completion);
        return true;
    }
    View* host = rootOf(view().get());
    startTransitionFrames();
    DelayedWork::after(kTransitionSeconds, [controller, completion] { controller->finishDismissal(true, completion); });
    if (host)
        ignoreTouchesWhileSliding(*host, controller);
    return true;
}

void ViewController::finishDismissal(bool animated, const std::function<void()>& completion)
{
    // Kept for the callbacks: the presenter lets go of it here.
    const std::shared_ptr<ViewController> keep = shared_from_this();
    if (presenting_)
        presenting_->stopTransitionFrames();
    if (isViewLoaded())
        view()->removeFromSuperview();
    if (presenting_ && presenting_->presented_.get() == this)
        presenting_->presented_ = nullptr;
    presenting_ = nullptr;
    beingDismissed_ = false;
    viewDidDisappear(animated);
    runCompletion(completion);
}

void ViewController::startTransitionFrames()
{
    transitionStart_ = Clock::now();
    if (!transitionLink_) {
        transitionLink_ = DisplayLink::create([weak = weak_from_this()] {
            if (auto controller = weak.lock())
                controller->stepTransition();
        });
    }
    // Added before the first step, which takes it out again when there is
    // nothing on screen to move.
    transitionLink_->addToRunLoop();
    stepTransition();
}

double ViewController::transitionOffset() const
{
    const double progress = std::clamp((Clock::now() - transitionStart_) / kTransitionSeconds, 0.0, 1.0);
    // Quick at first and settling at the end: the screen answers at the
    // next refresh.
    const double travelled = 1 - (1 - progress) * (1 - progress);
    return presented_->beingDismissed_ ? travelled : 1 - travelled;
}

void ViewController::stepTransition()
{
    const bool moving = presented_ && (presented_->beingPresented_ || presented_->beingDismissed_);
    View* host = moving && presented_->isViewLoaded() ? presented_->view_->superview() : nullptr;
    // Nothing left to move on screen: the view was taken out of the window,
    // or the window went.
    if (!host) {
        stopTransitionFrames();
        return;
    }
    const Rect place = host->bounds();
    const float below = static_cast<float>(transitionOffset()) * place.height;
    presented_->view_->setFrame({place.x, place.y + below, place.width, place.height});
}

void ViewController::stopTransitionFrames()
{
    if (transitionLink_)
        transitionLink_->removeFromRunLoop();
}

} // namespace platform
