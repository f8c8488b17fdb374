#include "canvas/text/QZFont.h"

#include "canvas/text/QZFontDescriptor.h"
#include "support/ScriptViewFixture.h"

#include "platform/text/FontLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kInstalledFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class QZFontLoadTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        eval("var q = new Quazel.QuazelCore();");
    }
};

TEST_F(QZFontLoadTest, ARealFontFileIsRegisteredAndItsNameThenMakesDescriptors)
{
    if (!std::filesystem::exists(kInstalledFont))
        GTEST_SKIP() << "no font to copy";
    std::filesystem::create_directories(resourceDir_ + "/App/fonts");
    std::filesystem::copy_file(kInstalledFont, resourceDir_ + "/App/fonts/game.ttf");

    eval("q.loadFont('fonts/game.ttf')");
    EXPECT_TRUE(logged("Loaded Font: DejaVuSerif")) << logText();
    const std::string copied = resourceDir_ + "/App/fonts/game.ttf";
    EXPECT_EQ(platform::FontLibrary::shared().registeredPath("DejaVuSerif"), copied);
    // Registered fonts come before installed ones of the same name.
    auto file = platform::FontLibrary::shared().locate("DejaVuSerif");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->path, copied);
    auto descriptor = QZFontDescriptor::descriptorWithName("DejaVuSerif", 16);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_NE(QZFont::create(descriptor, true, 0, 1), nullptr);
}

struct FailureCase {
    const char* name;
    const char* contents; // null: no file at all
    const char* line;
};

class QZFontLoadFailureTest : public QZFontLoadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QZFontLoadFailureTest, LogsWhyAndRegistersNothing)
{
    const FailureCase& c = GetParam();
    if (c.contents)
        writeResource("App/fonts/bad.ttf", c.contents);
    eval("q.loadFont('fonts/bad.ttf')");
    EXPECT_NE(logText().find(c.line), std::string::npos) << logText();
    EXPECT_EQ(logText().find("Loaded Font:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, QZFontLoadFailureTest,
    ::testing::Values(FailureCase{"Missing", nullptr, "Failed to load font. Data at path is null"},
                      FailureCase{"NotAFont", "this is not a font", "Failed to load font: "},
                      FailureCase{"Empty", "", "Failed to load font: "}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct UnreadableFontCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
};

class QZFontLoadUnreadableTest : public QZFontLoadTest, public ::testing::WithParamInterface<UnreadableFontCase> {};

// A file that is there but cannot be read says why, then what the
// registration says of any file it could not read.
TEST_P(QZFontLoadUnreadableTest, SaysWhyAndRegistersNothing)
{
    const std::string path = resourceDir_ + "/App/fonts/bad.ttf";
    std::filesystem::create_directories(resourceDir_ + "/App/fonts");
    GetParam().make(path);
    clearLog();
    eval("q.loadFont('fonts/bad.ttf')");
    EXPECT_EQ(log_->lines(), (std::vector<std::string>{"Error: Cannot read " + path + ": " + GetParam().reason + ".",
                                                       "Failed to load font. Data at path is null"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, QZFontLoadUnreadableTest,
    ::testing::Values(
        UnreadableFontCase{"Folder", [](const std::string& path) { std::filesystem::create_directories(path); },
                           "it is a folder"},
        UnreadableFontCase{"LinkLoop",
                           [](const std::string& path) { std::filesystem::create_symlink("bad.ttf", path); },
                           "it cannot be opened (Too many levels of symbolic links)"},
        UnreadableFontCase{"TooLarge",
                           [](const std::string& path) {
                               std::ofstream(path) << "OTTO";
                               std::filesystem::resize_file(path, platform::FontLibrary::kMaxFontFileBytes + 1);
                           },
                           "it is larger than 64 MiB"}),
    [](const ::testing::TestParamInfo<UnreadableFontCase>& info) { return std::string(info.param.name); });

TEST_F(QZFontLoadTest, AMissingFileLogsExactlyTheLine)
{
    eval("q.loadFont('fonts/nowhere.otf')");
    EXPECT_TRUE(logged("Failed to load font. Data at path is null"));
    EXPECT_EQ(QZFontDescriptor::descriptorWithName("nowhere", 12), nullptr);
}

} // namespace
