#include "platform/ui/ViewController.h"

#include "platform/GuardedCall.h"
#include "platform/Log.h"
#include "platform/runloop/DelayedWork.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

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
    DelayedWork::after(kTransitionSeconds, [controller, completion] { controller->finishPresentation(true, completion); });
    return true;
}

void ViewController::finishPresentation(bool animated, const std::function<void()>& completion)
{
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
    DelayedWork::after(kTransitionSeconds, [controller, completion] { controller->finishDismissal(true, completion); });
    return true;
}

void ViewController::finishDismissal(bool animated, const std::function<void()>& completion)
{
    // Kept for the callbacks: the presenter lets go of it here.
    const std::shared_ptr<ViewController> keep = shared_from_this();
    if (isViewLoaded())
        view()->removeFromSuperview();
    if (presenting_ && presenting_->presented_.get() == this)
        presenting_->presented_ = nullptr;
    presenting_ = nullptr;
    beingDismissed_ = false;
    viewDidDisappear(animated);
    runCompletion(completion);
}

} // namespace platform
