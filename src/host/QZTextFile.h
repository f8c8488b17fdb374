#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reads script, module and shader files: the whole file as UTF-8 text, or
// none when it is missing, a folder, unreadable, too large or not valid
// UTF-8. Every fault but a missing file is logged with its reason; the
// callers add their own message.
class QZTextFile {
public:
    // Far above any script a game ships (the game bundle is under 1 MiB).
    static constexpr uint64_t kMaxBytes = uint64_t(32) * 1024 * 1024;

    static std::optional<std::string> readUTF8(const std::string& path);
    // Why the file cannot be read as a script ("it is a folder", "it does
    // not exist", "it is not UTF-8 text"); empty when it can. Logs nothing.
    static std::string problem(const std::string& path);
    static bool isValidUTF8(std::string_view bytes);
};
