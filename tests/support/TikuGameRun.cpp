/*
 * Prepares a throwaway copy of the game's resources and settings for runs of the built executable.
 * The constructor fills a fresh temporary root, and seedRandom and writeFile add files to its
 * resource folder. run launches the executable on both folders. stored and store read or write the
 * settings file kept under the private configuration folder, and the destructor removes the whole
 * root.
 */
#include "support/TikuGameRun.h"

#include "platform/system/UserDefaults.h"

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// mulberry32: small, fast, and the same numbers on every machine.
constexpr const char* kSeededRandom = R"(// Math.random with a fixed seed, for repeatable runs.
(function (global) {
    var state = SEED >>> 0;
    global.Math.random = function () {
        state = (state + 0x6D2B79F5) >>> 0;
        var t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}(this));
)";

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

} // namespace

TikuGameRun::TikuGameRun()
{
    static std::atomic<int> counter{0};
    // The process id plus a counter keeps roots apart within and across processes, e.g.
    // tiku-game-4321-0 then tiku-game-4321-1; remove_all clears anything left by an earlier
    // process with the same id.
    root_ = fs::temp_directory_path() / ("tiku-game-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    resourceDir_ = root_ / "resources";
    configDir_ = root_ / "config";
    fs::remove_all(root_);
    fs::create_directories(configDir_);
    fs::create_directories(resourceDir_);
    fs::copy(fs::path(TIKU_BINARY_DIR) / "App", resourceDir_ / "App", fs::copy_options::recursive);
    for (const char* file : {"Info.json", "GameNetwork.json"})
        fs::copy_file(fs::path(TIKU_BINARY_DIR) / file, resourceDir_ / file);
}

TikuGameRun::~TikuGameRun()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void TikuGameRun::seedRandom(uint32_t seed)
{
    // Each SEED token becomes the decimal seed, e.g. 42 gives var state = 42 >>> 0.
    writeFile("Quazel.js", std::regex_replace(std::string(kSeededRandom), std::regex("SEED"), std::to_string(seed)));
}

fs::path TikuGameRun::writeFile(const std::string& relativePath, const std::string& contents)
{
    const fs::path path = resourceDir_ / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

// XDG_CONFIG_HOME comes after the caller's environment words, so env lets it override any value
// they set for it.
CommandRun TikuGameRun::run(const std::string& arguments, const std::string& environment) const
{
    // Bounded from the outside, far beyond what a run needs, so that one
    // that never ends fails instead of holding the suite.
    return CommandRun::of("env " + environment + " XDG_CONFIG_HOME=" + quoted(configDir_) + " timeout 240 " +
                          TIKU_EXECUTABLE + " --headless --resources " + quoted(resourceDir_) + " " + arguments);
}

std::string TikuGameRun::bundleIdentifier() const
{
    const std::string info = readText(resourceDir_ / "Info.json");
    std::smatch match;
    // Takes the first quoted value after CFBundleIdentifier, reading the file afresh on each call
    // and without unescaping the value.
    if (!std::regex_search(info, match, std::regex(R"re("CFBundleIdentifier"\s*:\s*"([^"]*)")re")))
        return {};
    return match[1];
}

std::optional<std::string> TikuGameRun::stored(const std::string& suffix) const
{
    const std::string identifier = bundleIdentifier();
    if (identifier.empty())
        return std::nullopt;
    // The settings file is <config>/tiku/<identifier>.json and the key is identifier plus suffix,
    // e.g. com.example.game with .runCount gives com.example.game.runCount.
    platform::UserDefaults defaults((configDir_ / "tiku" / (identifier + ".json")).string());
    return defaults.string(identifier + suffix);
}

void TikuGameRun::store(const std::string& suffix, const std::string& value) const
{
    const std::string identifier = bundleIdentifier();
    fs::create_directories(configDir_ / "tiku");
    platform::UserDefaults defaults((configDir_ / "tiku" / (identifier + ".json")).string());
    defaults.setString(identifier + suffix, value);
    defaults.synchronize();
}
