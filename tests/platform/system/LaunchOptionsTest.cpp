#include "platform/system/LaunchOptions.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::LaunchOptions;

bool parse(std::vector<const char*> arguments, LaunchOptions& out, std::string& error)
{
    arguments.insert(arguments.begin(), "tiku");
    return LaunchOptions::parse(static_cast<int>(arguments.size()), arguments.data(), out, error);
}

struct GoodCase {
    std::vector<const char*> arguments;
    LaunchOptions expected;
};

LaunchOptions with(void (*change)(LaunchOptions&))
{
    LaunchOptions options;
    change(options);
    return options;
}

void printArguments(const std::vector<const char*>& arguments, std::ostream* os)
{
    if (arguments.empty())
        *os << "no arguments";
    for (size_t i = 0; i < arguments.size(); ++i)
        *os << (i ? " " : "") << (*arguments[i] ? arguments[i] : "<empty>");
}

void PrintTo(const GoodCase& c, std::ostream* os)
{
    printArguments(c.arguments, os);
}

class LaunchOptionsGoodTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(LaunchOptionsGoodTest, Parses)
{
    const GoodCase& c = GetParam();
    LaunchOptions out;
    std::string error = "stale";
    ASSERT_TRUE(parse(c.arguments, out, error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(out.headless, c.expected.headless);
    EXPECT_EQ(out.frames, c.expected.frames);
    EXPECT_EQ(out.resources, c.expected.resources);
    EXPECT_EQ(out.script, c.expected.script);
    EXPECT_EQ(out.screenshot, c.expected.screenshot);
    EXPECT_EQ(out.fixedStep, c.expected.fixedStep);
    EXPECT_FLOAT_EQ(out.screenWidth, c.expected.screenWidth);
    EXPECT_FLOAT_EQ(out.screenHeight, c.expected.screenHeight);
    EXPECT_FLOAT_EQ(out.screenScale, c.expected.screenScale);
    EXPECT_EQ(out.showHelp, c.expected.showHelp);
    EXPECT_EQ(out.input, c.expected.input);
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchOptionsGoodTest,
    ::testing::Values(GoodCase{{}, LaunchOptions{}},
        GoodCase{{"--headless"}, with([](LaunchOptions& o) { o.headless = true; })},
        GoodCase{{"--frames", "120"}, with([](LaunchOptions& o) { o.frames = 120; })},
        GoodCase{{"--frames=7"}, with([](LaunchOptions& o) { o.frames = 7; })},
        GoodCase{{"--frames", "18446744073709551615"},
            with([](LaunchOptions& o) { o.frames = 18446744073709551615ull; })},
        GoodCase{{"--resources", "/opt/game"}, with([](LaunchOptions& o) { o.resources = "/opt/game"; })},
        GoodCase{{"--script", "tests/scene.js"}, with([](LaunchOptions& o) { o.script = "tests/scene.js"; })},
        GoodCase{{"--screenshot", "out.png"}, with([](LaunchOptions& o) { o.screenshot = "out.png"; })},
        GoodCase{{"--screenshot=a=b.png"}, with([](LaunchOptions& o) { o.screenshot = "a=b.png"; })},
        GoodCase{{"--fixed-step"}, with([](LaunchOptions& o) { o.fixedStep = true; })},
        GoodCase{{"--screen", "320x568@2"}, with([](LaunchOptions& o) {
                     o.screenWidth = 320;
                     o.screenHeight = 568;
                     o.screenScale = 2;
                 })},
        GoodCase{{"--screen=1024.5x768@1.5"}, with([](LaunchOptions& o) {
                     o.screenWidth = 1024.5f;
                     o.screenHeight = 768;
                     o.screenScale = 1.5f;
                 })},
        GoodCase{{"--screen", "480x320"}, with([](LaunchOptions& o) {
                     o.screenWidth = 480;
                     o.screenHeight = 320;
                 })},
        GoodCase{{"--help"}, with([](LaunchOptions& o) { o.showHelp = true; })},
        GoodCase{{"--input", "taps.txt"}, with([](LaunchOptions& o) { o.input = "taps.txt"; })},
        // The last of a repeated option wins.
        GoodCase{{"--frames", "3", "--frames", "4"}, with([](LaunchOptions& o) { o.frames = 4; })},
        GoodCase{{"--headless", "--frames", "60", "--fixed-step", "--screenshot", "/tmp/a.png", "--resources", "r",
                     "--script", "s.js", "--screen", "568x320@1"},
            with([](LaunchOptions& o) {
                o.headless = true;
                o.frames = 60;
                o.fixedStep = true;
                o.screenshot = "/tmp/a.png";
                o.resources = "r";
                o.script = "s.js";
                o.screenWidth = 568;
                o.screenHeight = 320;
                o.screenScale = 1;
            })}),
    [](const auto& info) {
        std::string text;
        for (const char* argument : info.param.arguments)
            text += std::string(argument) + " ";
        return caseName(text.empty() ? "None" : text, info.index);
    });

struct BadCase {
    std::vector<const char*> arguments;
    const char* errorMentions;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    printArguments(c.arguments, os);
}

class LaunchOptionsBadTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(LaunchOptionsBadTest, FailsWithAClearErrorAndLeavesTheOptions)
{
    const BadCase& c = GetParam();
    LaunchOptions out;
    out.script = "untouched";
    std::string error;
    EXPECT_FALSE(parse(c.arguments, out, error));
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
    EXPECT_EQ(out.script, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchOptionsBadTest,
    ::testing::Values(BadCase{{"--bogus"}, "--bogus"}, BadCase{{"-x"}, "-x"}, BadCase{{"stray"}, "stray"},
        BadCase{{"--frames"}, "--frames"}, BadCase{{"--frames", "abc"}, "abc"}, BadCase{{"--frames", "-1"}, "-1"},
        BadCase{{"--frames", "+5"}, "+5"}, BadCase{{"--frames", " 5"}, "--frames"},
        BadCase{{"--frames", "5x"}, "5x"}, BadCase{{"--frames", "0"}, "--frames"},
        BadCase{{"--frames", ""}, "--frames"}, BadCase{{"--frames", "1.5"}, "1.5"},
        BadCase{{"--frames", "18446744073709551616"}, "18446744073709551616"},
        BadCase{{"--frames=", "5"}, "--frames"}, BadCase{{"--headless=yes"}, "--headless"},
        BadCase{{"--fixed-step=1"}, "--fixed-step"}, BadCase{{"--resources"}, "--resources"},
        BadCase{{"--resources", ""}, "--resources"}, BadCase{{"--script="}, "--script"},
        BadCase{{"--screenshot"}, "--screenshot"}, BadCase{{"--screen"}, "--screen"},
        BadCase{{"--input"}, "--input"}, BadCase{{"--input="}, "--input"},
        BadCase{{"--screen", "320"}, "320"}, BadCase{{"--screen", "320x"}, "320x"},
        BadCase{{"--screen", "x568@2"}, "x568@2"}, BadCase{{"--screen", "320x568@"}, "320x568@"},
        BadCase{{"--screen", "320x568@0"}, "320x568@0"}, BadCase{{"--screen", "0x568@2"}, "0x568@2"},
        BadCase{{"--screen", "-320x568@2"}, "-320x568@2"}, BadCase{{"--screen", "320x568@2x"}, "320x568@2x"},
        BadCase{{"--screen", "nanx568@2"}, "nanx568@2"}, BadCase{{"--screen", "infx568@2"}, "infx568@2"},
        BadCase{{"--screen", "320x1e999@2"}, "320x1e999@2"}, BadCase{{"--screen", "320@2x568"}, "320@2x568"},
        BadCase{{"--screen", "100000x568@1"}, "100000x568@1"}, BadCase{{"--screen", "320x568@100"}, "320x568@100"},
        BadCase{{"--screen", "0.1x0.1@1"}, "0.1x0.1@1"}, BadCase{{"--screen", "320x 568@2"}, "320x 568@2"},
        BadCase{{"--screen", "320x568@0x1p1"}, "320x568@0x1p1"}, BadCase{{"--screen", "320x568@-2"}, "320x568@-2"}),
    [](const auto& info) {
        std::string text;
        for (const char* argument : info.param.arguments)
            text += std::string(argument) + " ";
        return caseName(text.empty() ? "None" : text, info.index);
    });

struct QuotedCase {
    std::vector<const char*> arguments;
    // How the error quotes the value: on one line, without a password.
    const char* quoted;
};

void PrintTo(const QuotedCase& c, std::ostream* os)
{
    printArguments(c.arguments, os);
}

class LaunchOptionsQuotedTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(LaunchOptionsQuotedTest, AnErrorQuotesItsValueOnOneLineWithoutAPassword)
{
    LaunchOptions out;
    std::string error;
    EXPECT_FALSE(parse(GetParam().arguments, out, error));
    EXPECT_NE(error.find(std::string("\"") + GetParam().quoted + "\""), std::string::npos) << error;
    for (const char* hidden : {"\n", "\x1B", "\xC2\x9B", "\xE2\x80\xA8", "se,cret", "user"})
        EXPECT_EQ(error.find(hidden), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchOptionsQuotedTest,
    ::testing::Values(QuotedCase{{"--frames", "1\nInjected: frames"}, "1?Injected: frames"},
        QuotedCase{{"--frames=\xE2\x80\xA8" "2"}, "?2"},
        QuotedCase{{"--screen", "http://user:se,cret@host/"}, "http://***@host/"},
        QuotedCase{{"--screen", "320x568@\xC2\x9B" "2"}, "320x568@?2"},
        QuotedCase{{"--screen", "99999x1@1\x1B[2K"}, "99999x1@1?[2K"},
        QuotedCase{{"--no-such\x1B[2K"}, "--no-such?[2K"},
        QuotedCase{{"http://user:se,cret@host/\nInjected"}, "http://***@host/?Injected"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(LaunchOptionsTest, ExecutablePathIsThisProcess)
{
    LaunchOptions out;
    std::string error;
    ASSERT_TRUE(parse({}, out, error));
    char path[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", path, sizeof path - 1), 0);
    EXPECT_EQ(out.executablePath, path);
}

TEST(LaunchOptionsTest, UsageNamesEveryOption)
{
    const std::string usage = LaunchOptions::usage();
    for (const char* name :
        {"--headless", "--frames", "--resources", "--script", "--screenshot", "--fixed-step", "--screen", "--help"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}

} // namespace
