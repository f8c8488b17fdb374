#pragma once

#include <charconv>
#include <string>

// A number as text with a fixed count of decimals ("%.*f"), always with a
// point: printf would follow the process locale and could write a comma.
inline std::string QZFormatFixed(double value, int decimals)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}
