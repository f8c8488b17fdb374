/*
 * Loads fonts through a script's q.loadFont call and checks what it logs and what the shared font
 * library registers. Every test runs on a fixture that makes the view and defines q, so each eval
 * can pass loadFont a path relative to the App folder under resourceDir_. The success test copies
 * an installed font in and follows its name through registration, locate, descriptor and font
 * creation. The parameterised suites cover missing, non-font, empty, folder, link-loop, oversized
 * and pipe files, and the last tests refuse paths that leave the App folder. Failure tests compare
 * exact log text, so the wording of those lines is itself under test.
 */
#include "canvas/text/QZFont.h"

#include "canvas/text/QZFontDescriptor.h"
#include "support/ScriptViewFixture.h"

#include "platform/text/FontLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Tests that need a real font copy this one into the App folder, and they skip rather than fail
// when it is absent.
const char* const kInstalledFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class QZFontLoadTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        // Defined anew for every test, because gtest builds a fresh fixture each time, so no test
        // sees another test's q.
        eval("var q = new Quazel.QuazelCore();");
    }
};

TEST_F(QZFontLoadTest, ARealFontFileIsRegisteredAndItsNameThenMakesDescriptors)
{
    if (!std::filesystem::exists(kInstalledFont))
        GTEST_SKIP() << "no font to copy";
    std::filesystem::create_directories(resourceDir_ + "/App/fonts");
    std::filesystem::copy_file(kInstalledFont, resourceDir_ + "/App/fonts/game.ttf");

    // The script path is relative, so 'fonts/game.ttf' resolves to the copy under
    // resourceDir_/App, and that full path is what the registration must record.
    eval("q.loadFont('fonts/game.ttf')");
    // The logged name comes from the font data, not from the file name game.ttf.
    EXPECT_TRUE(logged("Loaded Font: DejaVuSerif")) << logText();
    const std::string copied = resourceDir_ + "/App/fonts/game.ttf";
    EXPECT_EQ(platform::FontLibrary::shared().registeredPath("DejaVuSerif"), copied);
    // Registered fonts come before installed ones of the same name.
    auto file = platform::FontLibrary::shared().locate("DejaVuSerif");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->path, copied);
    // Building a descriptor from the font's own name, then a font from that descriptor, shows the
    // name is usable once registered.
    auto descriptor = QZFontDescriptor::descriptorWithName("DejaVuSerif", 16);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_NE(QZFont::create(descriptor, true, 0, 1), nullptr);
}

// name labels the test, contents is written as bad.ttf, and line must appear somewhere in the log.
struct FailureCase {
    const char* name;
    const char* contents; // null: no file at all
    const char* line;
};

class QZFontLoadFailureTest : public QZFontLoadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QZFontLoadFailureTest, LogsWhyAndRegistersNothing)
{
    const FailureCase& c = GetParam();
    // A null contents writes no file at all, while the empty string writes a zero-byte file, and
    // the two log different lines.
    if (c.contents)
        writeResource("App/fonts/bad.ttf", c.contents);
    eval("q.loadFont('fonts/bad.ttf')");
    EXPECT_NE(logText().find(c.line), std::string::npos) << logText();
    // A failed load must not also report a loaded font.
    EXPECT_EQ(logText().find("Loaded Font:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, QZFontLoadFailureTest,
    ::testing::Values(FailureCase{"Missing", nullptr, "Failed to load font. Data at path is null"},
                      FailureCase{"NotAFont", "this is not a font", "Failed to load font: "},
                      FailureCase{"Empty", "", "Failed to load font: "}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// make builds an unreadable entry at the font path, and firstLine is the exact reason line it must
// cause.
struct UnreadableFontCase {
    const char* name;
    void (*make)(const std::string& path);
    // "<path>" stands for the file's full path.
    const char* firstLine;
};

class QZFontLoadUnreadableTest : public QZFontLoadTest, public ::testing::WithParamInterface<UnreadableFontCase> {};

// A file that is there but cannot be read says why, then what the
// registration says of any file it could not read. A loop of links cannot
// be told to stay inside the application folder: it is refused before any
// open.
TEST_P(QZFontLoadUnreadableTest, SaysWhyAndRegistersNothing)
{
    const std::string path = resourceDir_ + "/App/fonts/bad.ttf";
    std::filesystem::create_directories(resourceDir_ + "/App/fonts");
    GetParam().make(path);
    // Only the lines of this one load are compared, so lines logged during setup are dropped
    // first.
    clearLog();
    eval("q.loadFont('fonts/bad.ttf')");
    std::string first = GetParam().firstLine;
    // The placeholder is six characters long, hence the 6, and only its first occurrence is
    // replaced.
    if (const size_t at = first.find("<path>"); at != std::string::npos)
        first.replace(at, 6, path);
    // Exactly two lines, the specific reason and then the generic failure line, so no load or
    // registration line may follow.
    EXPECT_EQ(log_->lines(), (std::vector<std::string>{first, "Failed to load font. Data at path is null"}));
}

// In LinkLoop the link bad.ttf points at the name bad.ttf in its own folder, that is at itself, so
// resolving it loops; its line quotes the script's relative path, while the other cases quote the
// full path.
INSTANTIATE_TEST_SUITE_P(
    Files, QZFontLoadUnreadableTest,
    ::testing::Values(
        UnreadableFontCase{"Folder", [](const std::string& path) { std::filesystem::create_directories(path); },
                           "Error: Cannot read <path>: it is a folder."},
        UnreadableFontCase{"LinkLoop",
                           [](const std::string& path) { std::filesystem::create_symlink("bad.ttf", path); },
                           "Error: Refused to read fonts/bad.ttf: its path cannot be resolved (Too many levels of "
                           "symbolic links)"},
        UnreadableFontCase{"TooLarge",
                           [](const std::string& path) {
                               // resize_file grows the four written bytes to one byte past
                               // kMaxFontFileBytes, so the size limit is reached without writing
                               // the whole file.
                               std::ofstream(path) << "OTTO";
                               std::filesystem::resize_file(path, platform::FontLibrary::kMaxFontFileBytes + 1);
                           },
                           "Error: Cannot read <path>: it is larger than 64 MiB."},
        // Nobody writes it: refused before any read, without waiting.
        UnreadableFontCase{"NamedPipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
                           "Error: Cannot read <path>: it is not a regular file."}),
    [](const ::testing::TestParamInfo<UnreadableFontCase>& info) { return std::string(info.param.name); });

// Fonts follow the rule of every file a script names: inside the
// application folder only, links resolved; a font outside reads as a
// missing file and registers nothing.
TEST_F(QZFontLoadTest, AFontOutsideTheApplicationFolderReadsAsAMissingOne)
{
    if (!std::filesystem::exists(kInstalledFont))
        GTEST_SKIP() << "no font to copy";
    // The outside copy sits in resourceDir_, one level above App, where no script path may reach.
    const std::string outside = resourceDir_ + "/outside.ttf";
    std::filesystem::copy_file(kInstalledFont, outside);
    std::filesystem::create_directories(resourceDir_ + "/App/fonts");
    // From App/fonts, ../../outside.ttf lands on the outside copy, so this case escapes through a
    // symbolic link.
    std::filesystem::create_symlink("../../outside.ttf", resourceDir_ + "/App/fonts/link.ttf");
    // Three escapes: a parent step taken from App, a parent step taken after entering fonts, and
    // the link. Each must log the same two lines, quoting its own script path.
    for (const char* path : {"../outside.ttf", "fonts/../../outside.ttf", "fonts/link.ttf"}) {
        SCOPED_TRACE(path);
        clearLog();
        eval(std::string("q.loadFont('") + path + "')");
        EXPECT_EQ(log_->lines(),
                  (std::vector<std::string>{"Error: Refused to read " + std::string(path) +
                                                ": it lies outside the application folder",
                                            "Failed to load font. Data at path is null"}));
    }
    // The check only rules out the outside copy, so it holds whatever other tests registered under
    // that name.
    EXPECT_NE(platform::FontLibrary::shared().registeredPath("DejaVuSerif"), outside);
}

TEST_F(QZFontLoadTest, AMissingFileLogsExactlyTheLine)
{
    eval("q.loadFont('fonts/nowhere.otf')");
    EXPECT_TRUE(logged("Failed to load font. Data at path is null"));
    // A failed load registers no name, so no descriptor exists for the file's stem.
    EXPECT_EQ(QZFontDescriptor::descriptorWithName("nowhere", 12), nullptr);
}

} // namespace
