/*
 * Makes a unique folder with mkdtemp, which fills in the XXXXXX of the pattern in place. On
 * destruction it deletes the whole tree, ignoring errors. file() and write() join the folder and a
 * relative name with '/'.
 */
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>

#include <stdlib.h>

TemporaryFolder::TemporaryFolder()
{
    char pattern[] = "/tmp/tiku-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    // When mkdtemp fails, path_ stays empty and the destructor removes nothing.
    path_ = made ? made : "";
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryFolder::file(const std::string& name) const
{
    return path_ + "/" + name;
}

std::string TemporaryFolder::write(const std::string& name, std::string_view contents) const
{
    const std::string at = file(name);
    // A nested name such as "a/b.png" gets its parent folders made first. This overload throws if
    // they cannot be made.
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    std::ofstream(at, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return at;
}

std::string TemporaryFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
