#include "platform/system/FolderConfinement.h"

#include "platform/Log.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::string> FolderConfinement::resolve(const std::string& folder, const std::string& path,
                                                      const std::string& shown)
{
    namespace fs = std::filesystem;
    // The file system reads a path up to its first NUL: what follows would
    // be dropped, and the path would name another file than the one asked.
    if (path.find('\0') != std::string::npos) {
        Log::line("Error: Refused to read " + Url::redactedOnOneLine(shown) + ": its path holds a NUL character");
        return std::nullopt;
    }
    std::error_code rootError;
    std::error_code fileError;
    fs::path root = fs::weakly_canonical(fs::path(folder), rootError);
    if (root.has_relative_path() && root.filename().empty())
        root = root.parent_path();
    const fs::path file = fs::weakly_canonical(fs::path(path), fileError);
    if (rootError || fileError) {
        // A loop of links, say: where it leads cannot be told.
        Log::line("Error: Refused to read " + Url::redactedOnOneLine(shown) + ": its path cannot be resolved (" +
                  (rootError ? rootError : fileError).message() + ")");
        return std::nullopt;
    }
    // Compared element by element: "App-other" does not lie inside "App".
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) {
        Log::line("Error: Refused to read " + Url::redactedOnOneLine(shown) +
                  ": it lies outside the application folder");
        return std::nullopt;
    }
    return file.string();
}

} // namespace platform
