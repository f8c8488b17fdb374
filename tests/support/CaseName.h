#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A readable name for a case of a parameterised suite, made from any text:
// letters and digits stay, every run of other characters becomes one
// underscore, and the case's index follows so that names stay unique
// ("--frames 120", 2 gives "frames_120_2").
std::string caseName(std::string_view text, size_t index);
