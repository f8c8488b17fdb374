#pragma once

#include "platform/ui/View.h"

#include <memory>

namespace platform {

class ViewController;

// The application window: the root of the view tree, showing its root view
// controller's view full size.
class Window : public View {
public:
    explicit Window(Rect frame);

    void setRootViewController(std::shared_ptr<ViewController> controller);
    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }

    void setBackgroundColor(float r, float g, float b, float a);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return key_; }

    // The view that receives touches: the root controller's view.
    View* touchTarget() const;

private:
    std::shared_ptr<ViewController> root_;
    float background_[4] = {0, 0, 0, 1};
    bool key_ = false;
};

} // namespace platform
