#pragma once

#include "host/QZAppViewController.h"

// The game's root view controller: the engine's view controller without a
// script path, whose view then runs the bootstrap, gets the shell's native
// classes as global constructors, and runs the game bundle, which starts the
// game.
class K4AppViewController : public QZAppViewController {
public:
    K4AppViewController();

    void loadView() override;
};
