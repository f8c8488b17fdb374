#include "support/CommandRun.h"
#include "support/ScriptViewFixture.h"
#include "support/SqliteLockHolder.h"

#include "platform/system/Bundle.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/UserDefaults.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::UserDefaults;

// The rows of a settings database file alone, without the log files that
// may lie beside it: a copy is read.
std::map<std::string, std::string> rowsOfTheFileAlone(const std::string& path)
{
    const fs::path copy = fs::path(path).parent_path() / "alone" / "copy.sqlite";
    fs::create_directories(copy.parent_path());
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    std::map<std::string, std::string> rows;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, "SELECT key, value FROM items", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    fs::remove_all(copy.parent_path());
    return rows;
}

// The standard store lives in a configuration folder of the test's own.
class QZBindingLocalStorageTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        configDir_ = resourceDir_ + "/config";
        setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
        UserDefaults::resetStandard();
        makeView();
        eval("var s = new Quazel.LocalStorage();");
    }
    void TearDown() override
    {
        ScriptViewFixture::TearDown();
        UserDefaults::resetStandard();
        unsetenv("XDG_CONFIG_HOME");
    }

    std::string storePath() const
    {
        return UserDefaults::pathForDomain(platform::Bundle::main().bundleIdentifier());
    }

    std::string configDir_;
};

TEST_F(QZBindingLocalStorageTest, AMissingKeyReadsAsNull)
{
    EXPECT_TRUE(evalBool("s.getItem('never') === null"));
    EXPECT_EQ(eval("s.length"), "0");
}

TEST_F(QZBindingLocalStorageTest, ValuesAreStoredAsTheirStrings)
{
    eval("s.setItem('five', 5); s.setItem('obj', {}); s.setItem(7, true); s.setItem('u', undefined);");
    EXPECT_EQ(eval("typeof s.getItem('five') + ':' + s.getItem('five')"), "string:5");
    EXPECT_EQ(eval("s.getItem('obj')"), "[object Object]");
    EXPECT_EQ(eval("s.getItem(7)"), "true");
    EXPECT_EQ(eval("s.getItem('u')"), "undefined");
    EXPECT_EQ(eval("s.length"), "4");
}

TEST_F(QZBindingLocalStorageTest, NativeNumbersReadAsTheirText)
{
    UserDefaults::standard()->setObject("score", platform::Value::number(1250));
    UserDefaults::standard()->setObject("ratio", platform::Value::number(0.5));
    UserDefaults::standard()->setObject("list", platform::Value::array());
    EXPECT_EQ(eval("s.getItem('score') + ',' + s.getItem('ratio') + ',' + s.getItem('list')"), "1250,0.5,null");
}

TEST_F(QZBindingLocalStorageTest, TooFewArgumentsDoNothing)
{
    EXPECT_EQ(eval("typeof s.setItem('only')"), "undefined");
    EXPECT_TRUE(evalBool("s.getItem('only') === null"));
    EXPECT_EQ(eval("s.length"), "0");
    EXPECT_EQ(eval("typeof s.getItem() + typeof s.key() + typeof s.removeItem()"), "undefinedundefinedundefined");
    EXPECT_FALSE(UserDefaults::standard()->hasUnsavedChanges());
}

TEST_F(QZBindingLocalStorageTest, AThrowingConversionStoresNothingAndThrowsInTheCaller)
{
    eval("var bad = { toString: function () { throw new Error('no'); } };"
         "var thrown = [];"
         "[function () { s.setItem(bad, 'v'); }, function () { s.setItem('k', bad); }].forEach(function (f) {"
         "  try { f(); } catch (e) { thrown.push(e.message); }"
         "});");
    EXPECT_EQ(eval("thrown.join()"), "no,no");
    EXPECT_EQ(eval("s.length"), "0");
    EXPECT_TRUE(evalBool("s.getItem('k') === null"));
    EXPECT_EQ(eval("try { s.getItem(bad); 'returned' } catch (e) { e.message }"), "no");
    EXPECT_EQ(eval("try { s.key({ valueOf: function () { throw new Error('no'); } }); 'returned' } catch (e) { e.message }"), "no");
}

TEST_F(QZBindingLocalStorageTest, SetItemWritesAtOnce)
{
    eval("s.setItem('high', 'score');");
    EXPECT_FALSE(UserDefaults::standard()->hasUnsavedChanges());
    UserDefaults fresh(storePath());
    EXPECT_EQ(fresh.string("high"), "score");
}

TEST_F(QZBindingLocalStorageTest, ARemovedItemNeverComesBack)
{
    eval("s.setItem('a', '1'); s.setItem('b', '2'); s.removeItem('a');");
    EXPECT_TRUE(evalBool("s.getItem('a') === null"));
    // Written by the store's own schedule, without another setItem.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([] { return !UserDefaults::standard()->hasUnsavedChanges(); }, 10));
    UserDefaults fresh(storePath());
    EXPECT_FALSE(fresh.contains("a"));
    EXPECT_EQ(fresh.string("b"), "2");
}

TEST_F(QZBindingLocalStorageTest, ClearRemovesEveryDefaultOfTheApplication)
{
    UserDefaults::standard()->setBoolean("QZGameCenter.AutoAuth", true);
    eval("s.setItem('a', '1');");
    // The other defaults count too.
    EXPECT_EQ(eval("s.length"), "2");
    EXPECT_EQ(eval("s.getItem('QZGameCenter.AutoAuth')"), "1");
    eval("s.clear();");
    EXPECT_EQ(eval("s.length"), "0");
    EXPECT_FALSE(UserDefaults::standard()->contains("QZGameCenter.AutoAuth"));
    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults(storePath()).count(), 0u);
}

struct KeyCase {
    const char* name;
    const char* index;
    const char* expected; // "undefined" or the key
};

// Keeps test names readable: gtest would print the bytes otherwise.
void PrintTo(const KeyCase& value, std::ostream* out)
{
    *out << value.name;
}

class LocalStorageKey : public QZBindingLocalStorageTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LocalStorageKey, IndexesTheSortedKeys)
{
    eval("s.setItem('b', '2'); s.setItem('a', '1'); s.setItem('c', '3');");
    EXPECT_EQ(eval(std::string("String(s.key(") + GetParam().index + "))"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, LocalStorageKey,
    ::testing::Values(KeyCase{"First", "0", "a"}, KeyCase{"Last", "2", "c"}, KeyCase{"Length", "s.length", "undefined"},
                      KeyCase{"Negative", "-1", "undefined"}, KeyCase{"Fraction", "1.7", "b"},
                      KeyCase{"NegativeFraction", "-0.5", "a"}, KeyCase{"NumericString", "'2'", "c"},
                      KeyCase{"NaN", "NaN", "a"}, KeyCase{"Huge", "1e300", "undefined"},
                      KeyCase{"Infinity", "Infinity", "undefined"}, KeyCase{"MinusInfinity", "-Infinity", "undefined"},
                      KeyCase{"BeyondInt64", "18446744073709551616", "undefined"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingLocalStorageTest, OrdinaryPropertiesStoreNothing)
{
    eval("s.foo = 'bar';");
    EXPECT_EQ(eval("s.length"), "0");
    EXPECT_TRUE(evalBool("s.getItem('foo') === null"));
}

TEST_F(QZBindingLocalStorageTest, ACorruptStoreStartsEmpty)
{
    UserDefaults::resetStandard();
    fs::create_directories(fs::path(storePath()).parent_path());
    std::ofstream(storePath()) << "{ not json";
    EXPECT_EQ(eval("s.length"), "0");
    EXPECT_TRUE(evalBool("s.getItem('a') === null"));
    EXPECT_NE(logText().find("UserDefaults: " + storePath() + " cannot be read ("), std::string::npos) << logText();
    eval("s.setItem('a', 'b');");
    EXPECT_EQ(UserDefaults(storePath()).string("a"), "b");
}

// Two runs of the application: what the first stored and removed is what the
// second finds, the removal written only by the store's own schedule or at
// the end of the run.
TEST_F(QZBindingLocalStorageTest, ItemsSurviveARestartOfTheApplication)
{
    const fs::path app = fs::path(resourceDir_) / "child";
    fs::create_directories(app / "App");
    std::ofstream(app / "App" / "first.js") << "var s = new Quazel.LocalStorage();"
                                               "s.setItem('a', 'one'); s.setItem('b', 'two'); s.removeItem('a');";
    std::ofstream(app / "App" / "second.js")
        << "var s = new Quazel.LocalStorage();"
           "throw new Error('items ' + s.getItem('a') + ' ' + s.getItem('b') + ' ' + s.length);";
    auto run = [&](const std::string& script) {
        return CommandRun::of("XDG_CONFIG_HOME='" + configDir_ + "/child' " + TIKU_EXECUTABLE +
                              " --headless --fixed-step --frames 2 --resources '" + app.string() + "' --script " +
                              script)
            .output;
    };
    run("first.js");
    std::string output = run("second.js");
    EXPECT_NE(output.find("Error: items null two 1 at line 1 in second.js"), std::string::npos) << output;
}

// A run that quits leaves its items in the database file itself, with no
// log file beside it that they would depend on.
TEST_F(QZBindingLocalStorageTest, AQuitLeavesTheItemsInTheDatabaseFileItself)
{
    const fs::path app = fs::path(resourceDir_) / "child";
    fs::create_directories(app / "App");
    std::ofstream(app / "App" / "store.js") << "var s = new Quazel.LocalStorage();"
                                               "s.setItem('runs', '6'); s.setItem('high', '120');"
                                               "s.setItem('drop', 'x'); s.removeItem('drop');";
    const CommandRun run = CommandRun::of("XDG_CONFIG_HOME='" + configDir_ + "/child' " + TIKU_EXECUTABLE +
                                          " --headless --fixed-step --frames 2 --resources '" + app.string() +
                                          "' --script store.js");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(configDir_ + "/child/tiku"))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << "a log file is left beside the database";
    EXPECT_EQ(rowsOfTheFileAlone(files[0].string()),
              (std::map<std::string, std::string>{{"high", "\"120\""}, {"runs", "\"6\""}}));
}

// Items stored while another program holds the database are read back at
// once, and join the items it held once it lets go.
TEST_F(QZBindingLocalStorageTest, ItemsStoredWhileAnotherProgramHoldsTheDatabaseAreKept)
{
    eval("s.setItem('high', '120'); s.setItem('runs', '5'); s.setItem('kept', '1');");
    UserDefaults::resetStandard();
    SqliteLockHolder holder(storePath(), SqliteLockHolder::kExclusive);
    ASSERT_TRUE(holder.isHolding()) << holder.problem();
    eval("s.setItem('runs', '6'); s.removeItem('high'); s.setItem('runs', '7');");
    EXPECT_EQ(eval("s.getItem('runs') + ',' + s.getItem('high')"), "7,null");
    ASSERT_TRUE(holder.release());
    EXPECT_TRUE(platform::RunLoop::main().runUntil(
        [] { return UserDefaults::standard()->hasReadDatabase() && !UserDefaults::standard()->hasUnsavedChanges(); },
        10))
        << logText();
    EXPECT_EQ(eval("s.getItem('kept') + ',' + s.getItem('runs') + ',' + s.getItem('high') + ',' + s.length"),
              "1,7,null,2");
    UserDefaults::resetStandard();
    EXPECT_EQ(rowsOfTheFileAlone(storePath()),
              (std::map<std::string, std::string>{{"kept", "\"1\""}, {"runs", "\"7\""}}));
}

} // namespace
