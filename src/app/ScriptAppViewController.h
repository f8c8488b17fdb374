#pragma once

#include "host/QZAppViewController.h"

#include <optional>
#include <string>

// The root view controller of `--script` runs (tests, other games): the
// engine's view controller without a script path, then, as the game's
// controller does, the bootstrap script, then the script given on the command
// line in the browser-like world the bootstrap built, without the game.
class ScriptAppViewController : public QZAppViewController {
public:
    explicit ScriptAppViewController(std::optional<std::string> script);

    void loadView() override;

private:
    std::optional<std::string> script_;
};
