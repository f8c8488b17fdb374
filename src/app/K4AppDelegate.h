#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <memory>

namespace platform {
class ViewController;
class Window;
} // namespace platform

// The shell's application delegate: shows one window whose root view
// controller runs the scripts.
class K4AppDelegate : public platform::ApplicationDelegate {
public:
    bool willFinishLaunching(std::string& problem) override;
    bool didFinishLaunching() override;
    void tearDown() override;

    const std::shared_ptr<platform::Window>& window() const { return window_; }
    const std::shared_ptr<platform::ViewController>& viewController() const { return viewController_; }

protected:
    // The root view controller: the game's, or with --script the one that
    // runs that script.
    virtual std::shared_ptr<platform::ViewController> makeRootViewController();

private:
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> viewController_;
};
