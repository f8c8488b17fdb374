#include "platform/ui/ViewController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

ViewController::~ViewController() = default;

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

} // namespace platform
