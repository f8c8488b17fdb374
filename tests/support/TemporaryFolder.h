#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder below /tmp, removed with everything in it when the object
// goes. path() is empty when the folder could not be made.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file below the folder ("a/b.png").
    std::string file(const std::string& name) const;

    // Writes a file below the folder, making the folders on its way; returns
    // its path.
    std::string write(const std::string& name, std::string_view contents) const;
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string path_;
};
