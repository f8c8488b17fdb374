#pragma once

#include <optional>
#include <string>

// The font files that scripts registered for this process (the core object's
// loadFont), by PostScript name, so that the name can later be used in font
// descriptors. Main thread only.
class QZFontRegistry {
public:
    static QZFontRegistry& shared();

    // Registers the file and logs "Loaded Font: <PostScript name>" or why it
    // failed. True on success.
    bool loadFontAtPath(const std::string& path);

    // The file registered under the name (the last one wins).
    std::optional<std::string> pathForName(const std::string& postScriptName) const;

private:
    QZFontRegistry() = default;
};
