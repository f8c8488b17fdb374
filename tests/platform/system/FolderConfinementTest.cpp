#include "platform/system/FolderConfinement.h"

#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::FolderConfinement;

struct ConfinementCase {
    const char* name;
    // Below the temporary folder, whose "App" is the confining folder.
    std::string path;
    // What it resolves to below the temporary folder; null when refused.
    const char* resolved;
    // The refusal's reason; empty when inside.
    const char* reason;
};

void PrintTo(const ConfinementCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* kOutside = "it lies outside the application folder";

const ConfinementCase kConfinementCases[] = {
    {"Inside", "App/a.txt", "App/a.txt", ""},
    {"MissingInside", "App/none/b.txt", "App/none/b.txt", ""},
    {"BackInside", "App/sub/../a.txt", "App/a.txt", ""},
    {"TheFolderItself", "App", "App", ""},
    {"LinkInside", "App/inner.txt", "App/a.txt", ""},
    {"ParentFolder", "App/../secret.txt", nullptr, kOutside},
    {"RootedParentFolder", "App//../secret.txt", nullptr, kOutside},
    {"FolderOfASimilarName", "App-other/a.txt", nullptr, kOutside},
    {"LinkToAFile", "App/link.txt", nullptr, kOutside},
    {"LinkToAFolder", "App/up/secret.txt", nullptr, kOutside},
    {"LinkLoop", "App/loop.txt", nullptr, "its path cannot be resolved (Too many levels of symbolic links)"},
    // The system would read the path up to the NUL, a file that is there.
    {"NulAfterAFile", std::string("App/a.txt\0.png", 14), nullptr, "its path holds a NUL character"},
    {"NulBeforeAParentFolder", std::string("App/\0/../secret.txt", 19), nullptr, "its path holds a NUL character"},
};

class FolderConfinementTest : public ::testing::TestWithParam<ConfinementCase> {
protected:
    void SetUp() override
    {
        folder_.write("secret.txt", "secret");
        folder_.write("App/a.txt", "a");
        folder_.write("App-other/a.txt", "other");
        const fs::path app = folder_.file("App");
        fs::create_symlink("../secret.txt", app / "link.txt");
        fs::create_symlink("a.txt", app / "inner.txt");
        fs::create_directory_symlink("..", app / "up");
        fs::create_symlink("loop.txt", app / "loop.txt");
    }

    TemporaryFolder folder_;
};

TEST_P(FolderConfinementTest, ResolvesInsideOrRefusesInOneLine)
{
    LogCapture log;
    const std::optional<std::string> resolved =
        FolderConfinement::resolve(folder_.file("App"), folder_.file(GetParam().path), "shown/path");
    if (GetParam().resolved) {
        ASSERT_TRUE(resolved);
        EXPECT_EQ(*resolved, fs::weakly_canonical(folder_.file(GetParam().resolved)).string());
        EXPECT_TRUE(log.lines().empty()) << log.text();
    } else {
        EXPECT_FALSE(resolved);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"Error: Refused to read shown/path: " + std::string(GetParam().reason)});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FolderConfinementTest, ::testing::ValuesIn(kConfinementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder named with a closing slash (as an application folder is) is
// the same folder.
TEST(FolderConfinementFolderTest, AClosingSlashNamesTheSameFolder)
{
    TemporaryFolder folder;
    const std::string file = folder.write("App/a.txt", "a");
    LogCapture log;
    EXPECT_EQ(FolderConfinement::resolve(folder.file("App") + "/", file, "a.txt"),
              std::optional<std::string>(fs::weakly_canonical(file).string()));
    EXPECT_FALSE(FolderConfinement::resolve(folder.file("App") + "/", folder.file("App-b/a.txt"), "a.txt"));
}

} // namespace
