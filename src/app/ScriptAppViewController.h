#pragma once

#include "host/QZAppViewController.h"

#include <optional>
#include <string>

// The root view controller until the game's own exists: the engine's view
// controller without a script path, then, as the game's controller will do,
// the bootstrap script, then the script given on the command line (if any)
// in the browser-like world the bootstrap built.
class ScriptAppViewController : public QZAppViewController {
public:
    explicit ScriptAppViewController(std::optional<std::string> script);

    void loadView() override;

private:
    std::optional<std::string> script_;
};
