#pragma once

#include "app/K4AppDelegate.h"

// The game's application delegate: starts crash and usage reporting before
// the shell's launch.
class AppDelegate : public K4AppDelegate {
public:
    bool didFinishLaunching() override;
};
