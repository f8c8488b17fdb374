#pragma once

#include "support/CommandRun.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The real executable run as a player would run it, in a resource folder and
// a configuration folder of its own (removed at the end): the built App/
// folder, Info.json and GameNetwork.json are copied in, since the host reads
// no file reached through a link out of its folder, and the settings land in
// the private configuration folder, never in the user's.
class TikuGameRun {
public:
    TikuGameRun();
    ~TikuGameRun();
    TikuGameRun(const TikuGameRun&) = delete;
    TikuGameRun& operator=(const TikuGameRun&) = delete;

    // Writes Quazel.js next to App/, which the script view runs before the
    // bootstrap: Math.random becomes a generator with this seed, so a run's
    // random choices repeat.
    void seedRandom(uint32_t seed);
    // Writes a file into the resource folder and gives its path.
    std::filesystem::path writeFile(const std::string& relativePath, const std::string& contents);

    // Runs tiku headless on this run's folders with the given options
    // (status 124 when it had to be stopped), and with the environment
    // changed by `environment` (env's options and "NAME=value" words).
    CommandRun run(const std::string& arguments, const std::string& environment = "") const;

    // The identifier of the copied Info.json; empty when it names none.
    std::string bundleIdentifier() const;
    // A setting the game stored (its key without the bundle identifier
    // prefix, such as ".runCount"); none when missing.
    std::optional<std::string> stored(const std::string& suffix) const;
    // Stores a setting as the game would find it at its next start.
    void store(const std::string& suffix, const std::string& value) const;

    const std::filesystem::path& resourceDir() const { return resourceDir_; }
    const std::filesystem::path& configDir() const { return configDir_; }

private:
    std::filesystem::path root_;
    std::filesystem::path resourceDir_;
    std::filesystem::path configDir_;
};
