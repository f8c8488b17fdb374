#pragma once

#include "shell/bridge/BXObject.h"

#include <memory>

namespace platform {
class ViewController;
}

// The view controller that interstitial advertisements are presented in.
// Its appearing and disappearing are passed on to its delegate (the
// advertising handler), which tells the game. The platform side is a
// controller of its own that this object owns and that calls back here.
class K4InterstitialViewContoller : public BXObject {
public:
    K4InterstitialViewContoller();
    ~K4InterstitialViewContoller() override;

    void viewWillAppear(bool animated);
    void viewDidDisappear(bool animated);
    // What the application's root view controller supports.
    unsigned long supportedInterfaceOrientations();

    // Not held.
    std::shared_ptr<BXObject> delegate() const { return _delegate.lock(); }
    void setDelegate(const std::shared_ptr<BXObject>& delegate) { _delegate = delegate; }

    // What the platform presents and dismisses.
    const std::shared_ptr<platform::ViewController>& platformController() const { return m_platformController; }

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    std::weak_ptr<BXObject> _delegate;
    std::shared_ptr<platform::ViewController> m_platformController;
};
