#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reads script and module files: the whole file as UTF-8 text, or none when
// it is missing, unreadable or not valid UTF-8.
class QZTextFile {
public:
    static std::optional<std::string> readUTF8(const std::string& path);
    static bool isValidUTF8(std::string_view bytes);
};
