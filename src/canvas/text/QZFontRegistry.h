#pragma once

#include <optional>
#include <string>
#include <vector>

// The font files that scripts registered for this process (the core object's
// loadFont), by PostScript name, so that the name can later be used in font
// descriptors. Main thread only.
class QZFontRegistry {
public:
    struct Entry {
        std::string postScriptName;
        std::string path;
    };

    static QZFontRegistry& shared();

    // Reads the file and registers it; logs "Loaded Font: <PostScript name>"
    // or why it failed. True on success.
    bool loadFontAtPath(const std::string& path);

    // The file registered under the name (the last one wins).
    std::optional<std::string> pathForName(const std::string& postScriptName) const;
    const std::vector<Entry>& fonts() const { return fonts_; }

private:
    QZFontRegistry() = default;
    std::vector<Entry> fonts_;
};
