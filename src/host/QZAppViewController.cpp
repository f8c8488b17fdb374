/*
 * Drives one full-screen script view. The constructor reads the app's interface orientation once.
 * loadView sizes and installs the view, then loads the script at the path or evaluates none. The
 * orientation queries answer from the landscape flag and the device idiom.
 */
#include "host/QZAppViewController.h"

#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"
#include "platform/system/Device.h"
#include "platform/ui/Screen.h"

namespace {
constexpr unsigned kLandscapeMask = 24; // landscape left and right
constexpr unsigned kPortraitBothMask = 6;
constexpr unsigned kPortraitMask = 2;
} // namespace

QZAppViewController::QZAppViewController(std::optional<std::string> path) : path_(std::move(path))
{
    std::string orientation = platform::Bundle::main().infoValue("UIInterfaceOrientation");
    // A prefix test: rfind from position 0 matches only at the start. So
    // "UIInterfaceOrientationLandscapeLeft" gives true, and an empty or missing value gives false.
    landscapeMode_ = orientation.rfind("UIInterfaceOrientationLandscape", 0) == 0;
}

QZAppViewController::~QZAppViewController()
{
    setView(nullptr);
}

void QZAppViewController::loadView()
{
    platform::Rect frame = platform::Screen::main().bounds();
    if (landscapeMode_ && platform::Device::compareVersions(platform::Device::current().systemVersion(), "8.0") < 0)
        std::swap(frame.width, frame.height);
    auto view = std::make_shared<QZJavaScriptView>(frame);
    setView(view);
    // With no path the view logs the missing script as "[Anonymous]".
    if (path_)
        view->loadScriptAtPath(*path_);
    else
        view->evaluateScript(std::nullopt);
}

QZJavaScriptView* QZAppViewController::scriptView()
{
    return static_cast<QZJavaScriptView*>(view().get());
}

void QZAppViewController::didReceiveMemoryWarning()
{
    // Checked first so that a warning never reaches a view that was not loaded.
    if (isViewLoaded())
        scriptView()->clearCaches();
    platform::ViewController::didReceiveMemoryWarning();
}

unsigned QZAppViewController::supportedInterfaceOrientations() const
{
    if (landscapeMode_)
        return kLandscapeMask;
    if (platform::Device::current().userInterfaceIdiom() == platform::Device::Idiom::Pad)
        return kPortraitBothMask;
    return kPortraitMask;
}

bool QZAppViewController::shouldAutorotateToInterfaceOrientation(long orientation) const
{
    // Shifting an unsigned value by 32 or more is undefined, so those orientations and negative
    // ones are refused. Example: orientation 3 with mask 24 gives 24 >> 3 = 3, whose low bit is 1,
    // so the answer is true.
    if (orientation < 0 || orientation >= 32)
        return false;
    return (supportedInterfaceOrientations() >> orientation) & 1u;
}
