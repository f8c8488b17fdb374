#pragma once

namespace platform {

// The status bar's interface orientation (1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left). It starts as the bundle's
// "UIInterfaceOrientation" setting says, portrait without one; whoever
// rotates the interface sets it.
class StatusBar {
public:
    enum Orientation : int { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

    static StatusBar& shared();

    int orientation() const;
    void setOrientation(int orientation) { orientation_ = orientation; }

private:
    StatusBar() = default;
    int orientation_ = 0; // 0: not set, read the bundle
};

} // namespace platform
