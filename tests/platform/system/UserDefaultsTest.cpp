#include "platform/system/UserDefaults.h"

#include "platform/ui/Application.h"
#include "platform/system/Bundle.h"
#include "platform/Log.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::UserDefaults;
using platform::Value;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A configuration folder of its own and the log captured.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main();
        char pattern[] = "/tmp/tiku-defaults-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        configDir_ = made;
        setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
        path_ = UserDefaults::pathForDomain("com.example.game");
        auto log = log_;
        platform::Log::setSink([log](std::string_view line) { log->emplace_back(line); });
    }
    void TearDown() override
    {
        UserDefaults::resetStandard();
        platform::Log::setSink(nullptr);
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        fs::remove_all(configDir_, ignored);
    }

    std::string logText() const
    {
        std::string text;
        for (const auto& line : *log_)
            text += line + "\n";
        return text;
    }

    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string configDir_;
    std::string path_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(UserDefaultsTest, OneFilePerDomainInTheConfigurationFolder)
{
    EXPECT_EQ(path_, configDir_ + "/tiku/com.example.game.json");
    EXPECT_EQ(UserDefaults::pathForDomain("a/../b"), configDir_ + "/tiku/a_.._b.json");
    EXPECT_EQ(UserDefaults::pathForDomain(".."), configDir_ + "/tiku/_...json");
    EXPECT_EQ(UserDefaults::pathForDomain(""), configDir_ + "/tiku/_.json");
}

TEST_F(UserDefaultsTest, WithoutAnAbsoluteConfigHomeTheHomeConfigFolderIsUsed)
{
    const char* home = std::getenv("HOME");
    std::string savedHome = home ? home : "";
    setenv("HOME", configDir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(UserDefaults::pathForDomain("x"), configDir_ + "/.config/tiku/x.json");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDefaults::pathForDomain("x"), configDir_ + "/.config/tiku/x.json");
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(UserDefaultsTest, ValuesOfEveryKindSurviveANewStore)
{
    {
        UserDefaults defaults(path_);
        defaults.setString("text", "caf\xC3\xA9 \"quoted\"");
        defaults.setObject("number", Value::number(2.5));
        defaults.setBoolean("flag", true);
        defaults.setObject("date", Value::date(1700000000.5));
        defaults.setObject("list", Value::array({Value::number(1), Value::string("two"), Value::null()}));
        defaults.setObject("map", Value::dictionary({{"inner", Value::boolean(false)}}));
        EXPECT_TRUE(defaults.hasUnsavedChanges());
    }
    UserDefaults again(path_);
    EXPECT_EQ(again.string("text"), "caf\xC3\xA9 \"quoted\"");
    EXPECT_EQ(*again.object("number"), Value::number(2.5));
    EXPECT_TRUE(again.boolean("flag"));
    EXPECT_TRUE(again.object("flag")->isBoolean());
    EXPECT_EQ(*again.object("date"), Value::date(1700000000.5));
    EXPECT_EQ(*again.object("list"), Value::array({Value::number(1), Value::string("two"), Value::null()}));
    EXPECT_EQ(*again.object("map"), Value::dictionary({{"inner", Value::boolean(false)}}));
    EXPECT_EQ(again.count(), 6u);
    EXPECT_FALSE(again.hasUnsavedChanges());
}

struct StringReading {
    const char* name;
    Value value;
    std::optional<std::string> expected;
};

// Keeps test names readable: gtest would print the bytes otherwise.
void PrintTo(const StringReading& value, std::ostream* out)
{
    *out << value.name;
}

class UserDefaultsStringReading : public UserDefaultsTest, public ::testing::WithParamInterface<StringReading> {};

TEST_P(UserDefaultsStringReading, NumbersReadAsTheirText)
{
    UserDefaults defaults(path_);
    defaults.setObject("key", GetParam().value);
    EXPECT_EQ(defaults.string("key"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, UserDefaultsStringReading,
    ::testing::Values(StringReading{"String", Value::string("5"), "5"},
                      StringReading{"Integer", Value::number(5), "5"},
                      StringReading{"NegativeZero", Value::number(-0.0), "0"},
                      StringReading{"Fraction", Value::number(1.5), "1.5"},
                      StringReading{"Tenth", Value::number(0.1), "0.1"},
                      StringReading{"Large", Value::number(123456789012345.0), "123456789012345"},
                      StringReading{"Huge", Value::number(1e21), "1e+21"},
                      StringReading{"True", Value::boolean(true), "1"},
                      StringReading{"Null", Value::null(), std::nullopt},
                      StringReading{"List", Value::array(), std::nullopt},
                      StringReading{"Date", Value::date(5), std::nullopt}),
    [](const ::testing::TestParamInfo<StringReading>& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsTest, KeysAreListedAndWrittenInSortedOrder)
{
    {
        UserDefaults defaults(path_);
        for (const char* key : {"b", "a", "c", "B"})
            defaults.setString(key, key);
        EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"B", "a", "b", "c"}));
        EXPECT_EQ(defaults.keyAt(1), "a");
        EXPECT_EQ(defaults.keyAt(3), "c");
        EXPECT_FALSE(defaults.keyAt(4));
    }
    EXPECT_EQ(readFile(path_), "{\n  \"B\": \"B\",\n  \"a\": \"a\",\n  \"b\": \"b\",\n  \"c\": \"c\"\n}\n");
}

TEST_F(UserDefaultsTest, SynchronizeReplacesTheFileAndLeavesNoTemporaryFile)
{
    UserDefaults defaults(path_);
    defaults.setString("k", "1");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_FALSE(defaults.hasUnsavedChanges());
    EXPECT_EQ(readFile(path_), "{\n  \"k\": \"1\"\n}\n");
    defaults.setString("k", "2");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(readFile(path_), "{\n  \"k\": \"2\"\n}\n");
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"com.example.game.json"});
}

// Removals are written on the store's schedule, but they are written: a
// removed value never comes back in the next store.
TEST_F(UserDefaultsTest, RemovalsAreWrittenWhenTheStoreGoes)
{
    {
        UserDefaults defaults(path_);
        defaults.setString("keep", "1");
        defaults.setString("drop", "2");
        defaults.synchronize();
        defaults.remove("drop");
    }
    UserDefaults again(path_);
    EXPECT_FALSE(again.contains("drop"));
    EXPECT_EQ(again.string("keep"), "1");
}

TEST_F(UserDefaultsTest, ChangesAreWrittenSoonOnTheRunLoop)
{
    UserDefaults defaults(path_);
    defaults.setString("drop", "2");
    defaults.synchronize();
    defaults.remove("drop");
    EXPECT_TRUE(defaults.hasUnsavedChanges());
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return !defaults.hasUnsavedChanges(); }, 10));
    EXPECT_EQ(readFile(path_), "{}\n");
}

class UserDefaultsNotifications : public UserDefaultsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UserDefaultsNotifications, PendingChangesAreWrittenAtOnce)
{
    UserDefaults defaults(path_);
    defaults.setString("k", "v");
    platform::NotificationCenter::defaultCenter().post(GetParam());
    EXPECT_FALSE(defaults.hasUnsavedChanges());
    EXPECT_EQ(readFile(path_), "{\n  \"k\": \"v\"\n}\n");
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, UserDefaultsNotifications,
                         ::testing::Values(platform::kWillResignActiveNotification,
                                           platform::kDidEnterBackgroundNotification,
                                           platform::kWillTerminateNotification),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(name.find("Application") + 11);
                         });

TEST_F(UserDefaultsTest, RemoveAllEmptiesTheDomain)
{
    {
        UserDefaults defaults(path_);
        defaults.setString("a", "1");
        defaults.setBoolean("QZGameCenter.AutoAuth", true);
        defaults.synchronize();
        defaults.removeAll();
        EXPECT_EQ(defaults.count(), 0u);
    }
    EXPECT_EQ(UserDefaults(path_).count(), 0u);
}

struct CorruptFile {
    const char* name;
    std::string contents;
};

void PrintTo(const CorruptFile& value, std::ostream* out)
{
    *out << value.name;
}

class UserDefaultsCorruptFile : public UserDefaultsTest, public ::testing::WithParamInterface<CorruptFile> {};

TEST_P(UserDefaultsCorruptFile, GivesAnEmptyStoreAndStaysUntilTheNextWrite)
{
    writeFile(path_, GetParam().contents);
    {
        UserDefaults defaults(path_);
        EXPECT_EQ(defaults.count(), 0u);
        EXPECT_NE(logText().find("UserDefaults: " + path_ + " is not a settings file"), std::string::npos)
            << logText();
        EXPECT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(readFile(path_), GetParam().contents);
    {
        UserDefaults defaults(path_);
        defaults.setString("k", "v");
    }
    EXPECT_EQ(UserDefaults(path_).string("k"), "v");
}

INSTANTIATE_TEST_SUITE_P(
    Contents, UserDefaultsCorruptFile,
    ::testing::Values(CorruptFile{"Empty", ""}, CorruptFile{"Truncated", "{\"a\": \"b"},
                      CorruptFile{"Array", "[1, 2]"}, CorruptFile{"Null", "null"},
                      CorruptFile{"Binary", std::string("\xFF\xFE\x00\x01", 4)},
                      CorruptFile{"TrailingGarbage", "{} }"}),
    [](const ::testing::TestParamInfo<CorruptFile>& info) { return std::string(info.param.name); });

// Nesting far beyond what a settings file holds neither crashes the reader
// nor the writer.
TEST_F(UserDefaultsTest, DeeplyNestedFilesAreCut)
{
    const int depth = 100000;
    writeFile(path_, "{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"k\": \"v\"}");
    UserDefaults defaults(path_);
    EXPECT_EQ(defaults.string("k"), "v");
    ASSERT_TRUE(defaults.object("deep"));
    defaults.setString("other", "x");
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, AFailedWriteIsLoggedAndRetried)
{
    // A file where the folder should be: nothing can be written below it.
    writeFile(configDir_ + "/blocked", "");
    const std::string blockedPath = configDir_ + "/blocked/tiku/x.json";
    UserDefaults defaults(blockedPath);
    defaults.setString("k", "v");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.hasUnsavedChanges());
    EXPECT_NE(logText().find("UserDefaults: could not write " + blockedPath), std::string::npos) << logText();
}

TEST_F(UserDefaultsTest, TheStandardStoreBelongsToTheMainBundle)
{
    const std::string savedIdentifier = platform::Bundle::main().bundleIdentifier();
    platform::Bundle::main().setBundleIdentifier("com.example.game");
    auto standard = UserDefaults::standard();
    EXPECT_EQ(standard->filePath(), path_);
    EXPECT_EQ(UserDefaults::standard(), standard);
    standard->setString("k", "v");
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults(path_).string("k"), "v");
    EXPECT_NE(UserDefaults::standard(), standard);
    platform::Bundle::main().setBundleIdentifier(savedIdentifier);
}

TEST_F(UserDefaultsTest, AnEmptyPathKeepsValuesInMemory)
{
    UserDefaults defaults("");
    defaults.setString("k", "v");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.string("k"), "v");
}

} // namespace
