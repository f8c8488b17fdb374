#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform {

// The application bundle: its resource folder (the folder that holds
// "App/"), its identifier and its information properties. Settings come from
// "Info.json" in the resource folder when present, then from launch options.
class Bundle {
public:
    // A few settings need a few hundred bytes.
    static constexpr uint64_t kMaxInfoFileBytes = 1024 * 1024;

    static Bundle& main();

    const std::string& resourcePath() const { return resourcePath_; }
    void setResourcePath(std::string path);

    const std::string& bundleIdentifier() const { return identifier_; }
    void setBundleIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // Information property; empty when absent.
    std::string infoValue(const std::string& key) const;
    void setInfoValue(const std::string& key, std::string value);
    bool hasInfoValue(const std::string& key) const;

    // Reads "Info.json" (a flat object of strings) from the resource folder.
    // A file that cannot be read, and each value that is not a string, is
    // named in a log line and left out.
    void loadInfoFile();

private:
    Bundle();
    std::string resourcePath_;
    std::string identifier_ = "com.k4.tiku";
    std::map<std::string, std::string> info_;
};

} // namespace platform
