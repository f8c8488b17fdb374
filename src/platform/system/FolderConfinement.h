#pragma once

#include <optional>
#include <string>

namespace platform {

// The one rule for every file a script names, directly or through what it
// loads (a playlist's entries and keys): the file counts only where its
// path, once "..", "." and symbolic links are resolved, stays inside the
// application folder. Safe from any thread.
class FolderConfinement {
public:
    // The resolved path of `path` (absolute, or relative to the working
    // folder) when it lies inside `folder`; none otherwise, with one line
    // naming the path as `shown`:
    // "Error: Refused to read <shown>: it lies outside the application folder",
    // "...: its path cannot be resolved (<why>)" (a loop of links, say), or
    // "...: its path holds a NUL character" (no file has such a name).
    static std::optional<std::string> resolve(const std::string& folder, const std::string& path,
                                              const std::string& shown);
};

} // namespace platform
