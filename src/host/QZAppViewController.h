#pragma once

#include "platform/ui/ViewController.h"

#include <optional>
#include <string>

class QZJavaScriptView;

// The engine's view controller: one full-screen script view that loads the
// script at `path` when the view loads.
class QZAppViewController : public platform::ViewController {
public:
    explicit QZAppViewController(std::optional<std::string> path);
    ~QZAppViewController() override;

    void loadView() override;
    void didReceiveMemoryWarning() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(long orientation) const;

    bool landscapeMode() const { return landscapeMode_; }
    QZJavaScriptView* scriptView();

private:
    bool landscapeMode_ = false;
    std::optional<std::string> path_;
};
