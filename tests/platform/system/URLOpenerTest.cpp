#include "platform/Log.h"
#include "platform/system/URLOpener.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::URLOpener;

struct OpenableCase {
    const char* name;
    std::string url;
    bool openable;
};

class URLOpenerSchemeTest : public ::testing::TestWithParam<OpenableCase> {};

TEST_P(URLOpenerSchemeTest, OpensOnlyWebAndMailURLs)
{
    EXPECT_EQ(URLOpener::isOpenable(GetParam().url), GetParam().openable);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, URLOpenerSchemeTest,
    ::testing::Values(OpenableCase {"Http", "http://example.com/", true},
                      OpenableCase {"Https", "https://example.com/a?b=c#d", true},
                      OpenableCase {"MixedCase", "HtTpS://example.com", true},
                      OpenableCase {"Mailto", "mailto:someone@example.com", true},
                      OpenableCase {"File", "file:///etc/passwd", false}, OpenableCase {"Ftp", "ftp://example.com", false},
                      OpenableCase {"Script", "javascript:alert(1)", false},
                      OpenableCase {"SchemeLookalike", "httpx://example.com", false},
                      OpenableCase {"NoScheme", "example.com", false}, OpenableCase {"Option", "--help", false},
                      OpenableCase {"OptionWithColon", "-x:http", false}, OpenableCase {"Path", "/usr/bin/xterm", false},
                      OpenableCase {"Space", "http://example.com/a b", false},
                      OpenableCase {"Tab", "http://example.com/\t", false},
                      OpenableCase {"NewLine", "http://example.com/\n", false},
                      OpenableCase {"Nul", std::string("http://a\0b", 10), false},
                      OpenableCase {"Delete", "http://example.com/\x7f", false},
                      OpenableCase {"NextLine", "http://example.com/\xC2\x85", false},
                      OpenableCase {"ControlSequenceIntroducer", "http://example.com/\xC2\x9B" "2K", false},
                      OpenableCase {"LineSeparator", "http://example.com/\xE2\x80\xA8", false},
                      OpenableCase {"ParagraphSeparator", "mailto:a@b\xE2\x80\xA9", false},
                      OpenableCase {"TextBeyondAscii", "https://example.com/caf\xC3\xA9", true},
                      OpenableCase {"SchemeOnly", "https:", false}, OpenableCase {"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(URLOpenerTest, RecordOnlyKeepsWhatWouldHaveBeenOpened)
{
    std::vector<std::string> lines;
    platform::Log::setSink([&lines](std::string_view line) { lines.emplace_back(line); });
    URLOpener& opener = URLOpener::shared();
    opener.setRecordOnly(true);
    opener.clearRecordedURLs();
    EXPECT_TRUE(opener.open("https://example.com"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    EXPECT_EQ(opener.recordedURLs(), (std::vector<std::string> {"https://example.com"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Error: Not opening the URL file:///etc/passwd: only http, https and mailto URLs are opened.");
    platform::Log::setSink(nullptr);
}

// A URL refused, or one that cannot be handed on, is named without its
// password, whatever that holds.
TEST(URLOpenerTest, LinesShowNoPassword)
{
    LogCapture log;
    URLOpener& opener = URLOpener::shared();
    opener.setRecordOnly(true);
    opener.clearRecordedURLs();
    EXPECT_FALSE(opener.open("ftp://carol:hunter2@example.com/file"));
    EXPECT_FALSE(opener.open("http://bob:top secret@example.com/"));
    EXPECT_FALSE(opener.open("https://bob:top\nsecret@example.com/"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Error: Not opening the URL ftp://***@example.com/file: only http, https and mailto URLs are opened.",
                  "Error: Refused the address http://***@example.com/: it holds a space",
                  "Error: Refused the address https://***@example.com/: it holds a control character"}));
    EXPECT_TRUE(opener.recordedURLs().empty());

    // No program to hand it to.
    log.clear();
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    setenv("PATH", "/nonexistent-tiku-folder", 1);
    opener.setRecordOnly(false);
    EXPECT_FALSE(opener.open("http://carol:hunter2@example.com/"));
    opener.setRecordOnly(true);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Error: Could not open the URL http://***@example.com/: No such file or directory"}));
}

} // namespace
