#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace platform {

Window::Window(Rect frame) : View(frame) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (root_ && root_->isViewLoaded())
        root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    if (root_)
        addSubview(root_->view());
}

void Window::setBackgroundColor(float r, float g, float b, float a)
{
    background_[0] = r;
    background_[1] = g;
    background_[2] = b;
    background_[3] = a;
}

void Window::makeKeyAndVisible()
{
    key_ = true;
    setHidden(false);
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

View* Window::touchTarget() const
{
    if (root_ && root_->isViewLoaded())
        return root_->view().get();
    return nullptr;
}

} // namespace platform
