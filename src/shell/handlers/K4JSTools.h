#pragma once

#include "shell/bridge/BXObject.h"

#include <string>

// Script tools that have no instances: `K4JSTools.displaySimpleAlert(title,
// message, buttonTitle)` shows a one-button alert and returns at once;
// pressing the button only closes it.
class K4JSTools : public BXObject {
public:
    static void displaySimpleAlert(const std::string& title, const std::string& description,
                                   const std::string& buttonTitle);

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }
};
