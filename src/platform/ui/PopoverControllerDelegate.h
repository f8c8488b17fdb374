#pragma once

namespace platform {

class PopoverController;

// Told when the user dismissed a popover by tapping outside it.
class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual void popoverControllerDidDismissPopover(PopoverController& popover) = 0;
};

} // namespace platform
