#pragma once

#include <string>

namespace platform {

// Why an advertisement could not be loaded or went away.
struct AdError {
    int code = 0;
    std::string description;

    std::string text() const { return "AdError " + std::to_string(code) + ": " + description; }
};

} // namespace platform
