/*
 * Keeps one shared status bar; until an orientation is set, each read asks the bundle again.
 */
#include "platform/ui/StatusBar.h"

#include "platform/system/Bundle.h"

#include <string>

namespace platform {

StatusBar& StatusBar::shared()
{
    static StatusBar bar;
    return bar;
}

int StatusBar::orientation() const
{
    // Zero means unset; any other number is returned as set.
    if (orientation_ != 0)
        return orientation_;
    const std::string setting = Bundle::main().infoValue("UIInterfaceOrientation");
    if (setting == "UIInterfaceOrientationPortraitUpsideDown")
        return PortraitUpsideDown;
    if (setting == "UIInterfaceOrientationLandscapeRight")
        return LandscapeRight;
    if (setting == "UIInterfaceOrientationLandscapeLeft")
        return LandscapeLeft;
    // A missing or unknown setting reads as portrait.
    return Portrait;
}

} // namespace platform
