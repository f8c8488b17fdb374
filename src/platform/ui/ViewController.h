#pragma once

#include <memory>

namespace platform {

class View;

// Owns one view, made lazily by loadView the first time view() is asked.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    // Interface-orientation bits, as orientation numbers index them.
    enum Orientation : unsigned {
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 4,
        LandscapeRight = 3,
    };

    virtual ~ViewController();

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);

    virtual void loadView();
    virtual void didReceiveMemoryWarning() {}
    virtual unsigned supportedInterfaceOrientations() const { return 1u << Portrait; }

private:
    std::shared_ptr<View> view_;
};

} // namespace platform
