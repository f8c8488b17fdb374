/*
 * Connects a platform view controller to this script-visible object. It owns a private platform
 * subclass that holds a raw back-pointer to this object. That subclass forwards appear and
 * disappear events to the delegate, but only while the delegate is a live K4IADHandler. Its
 * supported orientations mirror the key window's root controller. The destructor clears the
 * back-pointer, so later platform calls fall back to the base controller's defaults.
 */
#include "shell/handlers/K4InterstitialViewContoller.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"
#include "shell/handlers/K4IADHandler.h"

namespace {

// The platform controller calls its owner back; the owner clears the link
// before it goes.
class InterstitialPlatformController : public platform::ViewController {
public:
    explicit InterstitialPlatformController(K4InterstitialViewContoller* owner) : owner_(owner) {}
    void forget() { owner_ = nullptr; }

    void viewWillAppear(bool animated) override
    {
        if (owner_)
            owner_->viewWillAppear(animated);
    }
    void viewDidDisappear(bool animated) override
    {
        if (owner_)
            owner_->viewDidDisappear(animated);
    }
    // With no owner, the base class's answer is used.
    unsigned supportedInterfaceOrientations() const override
    {
        return owner_ ? static_cast<unsigned>(owner_->supportedInterfaceOrientations())
                      : ViewController::supportedInterfaceOrientations();
    }

private:
    K4InterstitialViewContoller* owner_; // not held: it owns us
};

} // namespace

K4InterstitialViewContoller::K4InterstitialViewContoller()
    : m_platformController(std::make_shared<InterstitialPlatformController>(this))
{
}

K4InterstitialViewContoller::~K4InterstitialViewContoller()
{
    // This cast is valid because the constructor always creates an InterstitialPlatformController.
    static_cast<InterstitialPlatformController*>(m_platformController.get())->forget();
}

void K4InterstitialViewContoller::viewWillAppear(bool animated)
{
    // Kept for the call: the delegate may let go of us.
    const auto keep = shared_from_this();
    // The delegate is weak. If it is gone or is not a K4IADHandler, nothing is forwarded.
    if (auto handler = std::dynamic_pointer_cast<K4IADHandler>(delegate()))
        handler->viewWillAppear(animated);
}

void K4InterstitialViewContoller::viewDidDisappear(bool animated)
{
    const auto keep = shared_from_this();
    if (auto handler = std::dynamic_pointer_cast<K4IADHandler>(delegate()))
        handler->viewDidDisappear(animated);
}

unsigned long K4InterstitialViewContoller::supportedInterfaceOrientations()
{
    platform::Window* window = platform::Application::shared().keyWindow();
    if (window && window->rootViewController())
        return window->rootViewController()->supportedInterfaceOrientations();
    // The qualified call bypasses the override, which would call back into this method.
    return m_platformController->ViewController::supportedInterfaceOrientations();
}

const BXClass& K4InterstitialViewContoller::classRecord()
{
    static const BXClass record("K4InterstitialViewContoller", &BXObject::classRecord(),
                                BXAlloc<K4InterstitialViewContoller>, {
        BXInstanceMethod<&K4InterstitialViewContoller::viewWillAppear>("viewWillAppear:"),
        BXInstanceMethod<&K4InterstitialViewContoller::viewDidDisappear>("viewDidDisappear:"),
        BXInstanceMethod<&K4InterstitialViewContoller::supportedInterfaceOrientations>("supportedInterfaceOrientations"),
        BXInstanceMethod<&K4InterstitialViewContoller::delegate>("delegate"),
        BXInstanceMethod<&K4InterstitialViewContoller::setDelegate>("setDelegate:"),
    });
    return record;
}
