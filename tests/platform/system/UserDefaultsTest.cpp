#include "platform/system/UserDefaults.h"

#include "platform/ui/Application.h"
#include "platform/system/Bundle.h"
#include "platform/Log.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/RunLoop.h"
#include "support/SqliteLockHolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <tuple>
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

// The rows of a store's database as they are on disk, read by a connection
// of its own.
std::map<std::string, std::string> rowsOnDisk(const std::string& path)
{
    std::map<std::string, std::string> rows;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, "SELECT key, value FROM items", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
                    std::string(static_cast<const char*>(sqlite3_column_blob(statement, 1)),
                                static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return rows;
}

// SQLite's default file system with its flushes to the device and its
// sleeps (a wait for another connection's lock) counted, made the default
// one while it lives: each file it opens is the default file system's own,
// answered through methods that count xSync.
class CountingFileSystem {
public:
    CountingFileSystem()
    {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "tiku-counting";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.xOpen = &open;
        vfs_.xSleep = &countedSleep;
        vfs_.pNext = nullptr;
        syncs_ = 0;
        sleeps_ = 0;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~CountingFileSystem()
    {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    CountingFileSystem(const CountingFileSystem&) = delete;
    CountingFileSystem& operator=(const CountingFileSystem&) = delete;

    static int syncs() { return syncs_; }
    static int sleeps() { return sleeps_; }
    static void forgetSleeps() { sleeps_ = 0; }

private:
    // The default file system's file follows ours in the same block.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    template <auto Member, typename = decltype(Member)>
    struct Forward;
    template <auto Member, typename Result, typename... Args>
    struct Forward<Member, Result (*sqlite3_io_methods::*)(sqlite3_file*, Args...)> {
        static Result call(sqlite3_file* file, Args... args)
        {
            sqlite3_file* inner = real(file);
            return (inner->pMethods->*Member)(inner, args...);
        }
    };

    static int sync(sqlite3_file* file, int flags)
    {
        ++syncs_;
        return Forward<&sqlite3_io_methods::xSync>::call(file, flags);
    }

    static int countedSleep(sqlite3_vfs*, int microseconds)
    {
        ++sleeps_;
        return base_->xSleep(base_, microseconds);
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* counted = reinterpret_cast<File*>(file);
        counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
        counted->base.pMethods = nullptr;
        const int status = base_->xOpen(base_, name, counted->real, flags, outFlags);
        if (counted->real->pMethods) {
            methods_ = makeMethods(counted->real->pMethods->iVersion);
            counted->base.pMethods = &methods_;
        }
        return status;
    }

    static sqlite3_io_methods makeMethods(int version)
    {
        sqlite3_io_methods m{};
        m.iVersion = version;
        m.xClose = &Forward<&sqlite3_io_methods::xClose>::call;
        m.xRead = &Forward<&sqlite3_io_methods::xRead>::call;
        m.xWrite = &Forward<&sqlite3_io_methods::xWrite>::call;
        m.xTruncate = &Forward<&sqlite3_io_methods::xTruncate>::call;
        m.xSync = &sync;
        m.xFileSize = &Forward<&sqlite3_io_methods::xFileSize>::call;
        m.xLock = &Forward<&sqlite3_io_methods::xLock>::call;
        m.xUnlock = &Forward<&sqlite3_io_methods::xUnlock>::call;
        m.xCheckReservedLock = &Forward<&sqlite3_io_methods::xCheckReservedLock>::call;
        m.xFileControl = &Forward<&sqlite3_io_methods::xFileControl>::call;
        m.xSectorSize = &Forward<&sqlite3_io_methods::xSectorSize>::call;
        m.xDeviceCharacteristics = &Forward<&sqlite3_io_methods::xDeviceCharacteristics>::call;
        m.xShmMap = &Forward<&sqlite3_io_methods::xShmMap>::call;
        m.xShmLock = &Forward<&sqlite3_io_methods::xShmLock>::call;
        m.xShmBarrier = &Forward<&sqlite3_io_methods::xShmBarrier>::call;
        m.xShmUnmap = &Forward<&sqlite3_io_methods::xShmUnmap>::call;
        m.xFetch = &Forward<&sqlite3_io_methods::xFetch>::call;
        m.xUnfetch = &Forward<&sqlite3_io_methods::xUnfetch>::call;
        return m;
    }

    static inline sqlite3_vfs* base_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline sqlite3_io_methods methods_{};
    static inline int syncs_ = 0;
    static inline int sleeps_ = 0;
};

// Root passes every permission check: this thread (the store's) gives up,
// while the object lives, the capabilities that let it, so that a folder or
// file without write permission is as read-only to it as to anyone.
// Capabilities are per thread; a user without them loses nothing.
class PermissionChecksOnThisThread {
public:
    PermissionChecksOnThisThread()
    {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct checked[2] = {saved_[0], saved_[1]};
        checked[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &header_, checked);
    }
    ~PermissionChecksOnThisThread() { syscall(SYS_capset, &header_, saved_); }
    PermissionChecksOnThisThread(const PermissionChecksOnThisThread&) = delete;
    PermissionChecksOnThisThread& operator=(const PermissionChecksOnThisThread&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
};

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

    // Sorted; the database's own log files left out.
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with("-wal") && !name.ends_with("-shm"))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string legacyPath() const { return fs::path(path_).replace_extension(".json").string(); }

    std::string configDir_;
    std::string path_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(UserDefaultsTest, OneFilePerDomainInTheConfigurationFolder)
{
    EXPECT_EQ(path_, configDir_ + "/tiku/com.example.game.sqlite");
    EXPECT_EQ(UserDefaults::pathForDomain("a/../b"), configDir_ + "/tiku/a_.._b.sqlite");
    EXPECT_EQ(UserDefaults::pathForDomain(".."), configDir_ + "/tiku/_...sqlite");
    EXPECT_EQ(UserDefaults::pathForDomain(""), configDir_ + "/tiku/_.sqlite");
}

TEST_F(UserDefaultsTest, WithoutAnAbsoluteConfigHomeTheHomeConfigFolderIsUsed)
{
    const char* home = std::getenv("HOME");
    std::string savedHome = home ? home : "";
    setenv("HOME", configDir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(UserDefaults::pathForDomain("x"), configDir_ + "/.config/tiku/x.sqlite");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDefaults::pathForDomain("x"), configDir_ + "/.config/tiku/x.sqlite");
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
    EXPECT_EQ(UserDefaults(path_).keys(), (std::vector<std::string>{"B", "a", "b", "c"}));
}

// One row per key, the value as JSON; a write touches the changed rows only
// and is on disk once synchronize returns.
TEST_F(UserDefaultsTest, SynchronizeWritesTheChangedRows)
{
    UserDefaults defaults(path_);
    defaults.setString("k", "1");
    defaults.setObject("n", Value::number(3));
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_FALSE(defaults.hasUnsavedChanges());
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"k", "\"1\""}, {"n", "3.0"}}));
    defaults.setString("k", "2");
    defaults.remove("n");
    defaults.remove("never there");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"k", "\"2\""}}));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"com.example.game.sqlite"});
}

// A write leaves the flush to the device to the system, as the platform's
// settings store does: the main thread never waits for the disk (a flush at
// each write held a refresh back for as long as the disk took, at every
// game over, which stores the games played and the best score). What was
// written is in the file at once all the same, for any reader and for the
// next store.
TEST_F(UserDefaultsTest, AWriteDoesNotWaitForTheDevice)
{
    CountingFileSystem fileSystem;
    {
        UserDefaults defaults(path_);
        defaults.setString("runs", "1");
        ASSERT_TRUE(defaults.synchronize());
        const int syncsBefore = CountingFileSystem::syncs();
        for (int games = 1; games <= 5; ++games) {
            defaults.setString("games", std::to_string(games));
            ASSERT_TRUE(defaults.synchronize());
        }
        EXPECT_EQ(CountingFileSystem::syncs() - syncsBefore, 0);
        EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"games", "\"5\""}, {"runs", "\"1\""}}));
    }
    UserDefaults again(path_);
    EXPECT_EQ(again.string("games"), "5");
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
    EXPECT_TRUE(rowsOnDisk(path_).empty());
}

class UserDefaultsNotifications : public UserDefaultsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UserDefaultsNotifications, PendingChangesAreWrittenAtOnce)
{
    UserDefaults defaults(path_);
    defaults.setString("k", "v");
    platform::NotificationCenter::defaultCenter().post(GetParam());
    EXPECT_FALSE(defaults.hasUnsavedChanges());
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"k", "\"v\""}}));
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
        // A key stored after the clear belongs to the same write.
        defaults.setString("", "empty key");
    }
    UserDefaults again(path_);
    EXPECT_EQ(again.keys(), std::vector<std::string>{""});
}

struct CorruptFile {
    const char* name;
    std::string contents;
};

void PrintTo(const CorruptFile& value, std::ostream* out)
{
    *out << value.name;
}

class UserDefaultsCorruptFile : public UserDefaultsTest, public ::testing::WithParamInterface<CorruptFile> {
protected:
    // The files beside the store whose names start with the given one and
    // carry the unreadable mark.
    std::vector<std::string> keptAside(const std::string& path) const
    {
        std::vector<std::string> kept;
        const std::string prefix = fs::path(path).filename().string() + ".unreadable-";
        for (const std::string& name : filesInFolder())
            if (name.starts_with(prefix))
                kept.push_back(name);
        return kept;
    }

    // Whatever could not be read is kept whole beside the store, with a log
    // line naming both; the store starts empty and writes a new database.
    void expectKeptAsideAndReplaced(const std::string& unreadablePath)
    {
        {
            UserDefaults defaults(path_);
            EXPECT_EQ(defaults.count(), 0u);
            defaults.setString("k", "v");
            EXPECT_TRUE(defaults.synchronize());
        }
        const std::vector<std::string> kept = keptAside(unreadablePath);
        ASSERT_EQ(kept.size(), 1u) << logText();
        const std::string aside = fs::path(path_).parent_path() / kept[0];
        EXPECT_EQ(readFile(aside), GetParam().contents);
        if (unreadablePath != path_) {
            EXPECT_FALSE(fs::exists(unreadablePath));
        }
        EXPECT_NE(logText().find("UserDefaults: " + unreadablePath + " cannot be read ("), std::string::npos)
            << logText();
        EXPECT_NE(logText().find("it was kept as " + aside + "; starting with no settings."), std::string::npos)
            << logText();
        EXPECT_EQ(UserDefaults(path_).string("k"), "v");
        // Read once: the next start finds the new store and moves nothing.
        EXPECT_EQ(keptAside(unreadablePath).size(), 1u);
    }
};

TEST_P(UserDefaultsCorruptFile, AnUnreadableDatabaseIsKeptAside)
{
    if (GetParam().contents.empty())
        GTEST_SKIP() << "an empty file is an empty database";
    writeFile(path_, GetParam().contents);
    expectKeptAsideAndReplaced(path_);
}

TEST_P(UserDefaultsCorruptFile, AnUnreadableEarlierFileIsKeptAside)
{
    writeFile(legacyPath(), GetParam().contents);
    expectKeptAsideAndReplaced(legacyPath());
}

INSTANTIATE_TEST_SUITE_P(
    Contents, UserDefaultsCorruptFile,
    ::testing::Values(CorruptFile{"Empty", ""}, CorruptFile{"Truncated", "{\"a\": \"b"},
                      CorruptFile{"Array", "[1, 2]"}, CorruptFile{"Null", "null"},
                      CorruptFile{"Binary", std::string("\xFF\xFE\x00\x01", 4)},
                      CorruptFile{"TrailingGarbage", "{\"a\": \"b\"} }"}),
    [](const ::testing::TestParamInfo<CorruptFile>& info) { return std::string(info.param.name); });

// An earlier file that is a folder is kept aside like any unreadable one.
TEST_F(UserDefaultsTest, AnEarlierFileThatIsAFolderIsKeptAside)
{
    fs::create_directories(legacyPath() + "/inside");
    {
        UserDefaults defaults(path_);
        EXPECT_EQ(defaults.count(), 0u);
    }
    EXPECT_FALSE(fs::exists(legacyPath()));
    EXPECT_NE(logText().find("UserDefaults: " + legacyPath() + " cannot be read (it is a folder); it was kept as "),
              std::string::npos)
        << logText();
}

// A damaged page inside a real database: found by the check at open.
TEST_F(UserDefaultsTest, ADamagedDatabaseIsKeptAside)
{
    {
        UserDefaults defaults(path_);
        for (int i = 0; i < 200; ++i)
            defaults.setString("key" + std::to_string(i), std::string(100, 'x'));
    }
    std::string bytes = readFile(path_);
    ASSERT_GT(bytes.size(), 8192u);
    for (size_t i = 4096 + 8; i < 8192; ++i)
        bytes[i] = static_cast<char>(0xA5);
    writeFile(path_, bytes);
    UserDefaults defaults(path_);
    EXPECT_EQ(defaults.count(), 0u);
    EXPECT_NE(logText().find("UserDefaults: " + path_ + " cannot be read ("), std::string::npos) << logText();
    const std::vector<std::string> files = filesInFolder();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with("com.example.game.sqlite.unreadable-")) << files[0];
}

// The store of earlier versions, a JSON object, comes over whole at the first
// start, once.
TEST_F(UserDefaultsTest, TheEarlierJsonFileIsImportedOnce)
{
    writeFile(legacyPath(), "{\"high\": \"120\", \"QZGameCenter.AutoAuth\": true, \"n\": 2.5,"
                            " \"d\": {\"$date\": 5}, \"list\": [1, \"two\"]}");
    {
        UserDefaults defaults(path_);
        EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"QZGameCenter.AutoAuth", "d", "high", "list", "n"}));
        EXPECT_EQ(defaults.string("high"), "120");
        EXPECT_TRUE(defaults.object("QZGameCenter.AutoAuth")->isBoolean());
        EXPECT_EQ(*defaults.object("d"), Value::date(5));
        EXPECT_FALSE(defaults.hasUnsavedChanges());
        defaults.remove("high");
    }
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"com.example.game.json.imported", "com.example.game.sqlite"}));
    EXPECT_NE(logText().find("UserDefaults: imported 5 settings from " + legacyPath()), std::string::npos) << logText();
    UserDefaults again(path_);
    EXPECT_FALSE(again.contains("high"));
    EXPECT_EQ(again.count(), 4u);
}

// Nesting far beyond what a settings file holds neither crashes the reader
// nor the writer.
TEST_F(UserDefaultsTest, DeeplyNestedFilesAreCut)
{
    const int depth = 100000;
    writeFile(legacyPath(), "{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') + ", \"k\": \"v\"}");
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
    const std::string blockedPath = configDir_ + "/blocked/tiku/x.sqlite";
    UserDefaults defaults(blockedPath);
    defaults.setString("k", "v");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.hasUnsavedChanges());
    EXPECT_NE(logText().find("UserDefaults: could not write " + blockedPath), std::string::npos) << logText();
}

// The folders on the way are made at the first write, as on a machine
// where no program has kept settings yet.
TEST_F(UserDefaultsTest, TheFirstWriteMakesTheFoldersOnTheWay)
{
    const std::string deepPath = configDir_ + "/home/.config/tiku/x.sqlite";
    UserDefaults defaults(deepPath);
    defaults.setString("k", "v");
    EXPECT_TRUE(defaults.synchronize()) << logText();
    EXPECT_EQ(rowsOnDisk(deepPath), (std::map<std::string, std::string>{{"k", "\"v\""}}));
}

// A store whose folder was taken away (a test's temporary folder, say)
// writes nothing: no folder of settings comes back that nobody reads. Its
// values stay in memory, and one line says why.
TEST_F(UserDefaultsTest, WritesNothingOnceItsFolderIsGone)
{
    {
        UserDefaults unopened(path_);
        unopened.setString("k", "v");
        UserDefaults opened(configDir_ + "/other/x.sqlite");
        opened.setString("k", "v");
        ASSERT_TRUE(opened.synchronize());
        fs::remove_all(configDir_);

        opened.setString("k", "w");
        EXPECT_FALSE(unopened.synchronize());
        EXPECT_FALSE(opened.synchronize());
        EXPECT_FALSE(opened.synchronize());
        EXPECT_TRUE(unopened.hasUnsavedChanges());
        EXPECT_EQ(opened.string("k"), "w");
    }
    EXPECT_FALSE(fs::exists(configDir_));
    EXPECT_EQ(std::count_if(log_->begin(), log_->end(),
                            [&](const std::string& line) {
                                return line == "UserDefaults: not writing " + path_ + ": the folder " + configDir_ +
                                                   " it was to be kept in is gone";
                            }),
              1)
        << logText();
    EXPECT_EQ(log_->size(), 2u) << logText();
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

// ---- Another program's locks --------------------------------------------------

// A row the other program writes under its lock, committed when it lets go:
// nothing the store writes afterwards may undo it, but a clear.
constexpr const char* kOtherProgramsRow = "INSERT OR REPLACE INTO items (key, value) VALUES ('other', '\"program\"');";

enum class LockTaken { BeforeTheStoreIsMade, WhileTheStoreRuns };

struct LockKind {
    const char* name;
    const char* statements;
    LockTaken taken;
};

struct LockedChange {
    const char* name;
    std::function<void(UserDefaults&)> change;
    // Read at once, while the lock holds.
    const char* key;
    std::optional<std::string> read;
    // In the file once the lock has gone (values as JSON).
    std::map<std::string, std::string> rowsAfter;
};

void PrintTo(const LockKind& value, std::ostream* out)
{
    *out << value.name;
}

void PrintTo(const LockedChange& value, std::ostream* out)
{
    *out << value.name;
}

class UserDefaultsLocked : public UserDefaultsTest,
                           public ::testing::WithParamInterface<std::tuple<LockKind, LockedChange>> {};

// A lock taken by another program is no damage and holds no frame back:
// the store neither moves the database aside nor waits for the lock (no
// sleep at all on its thread, while the run loop turns and retries). Reads
// answer the changes at once; once the lock goes, the database's rows join
// them, the changes winning, and the file holds the last value of each key.
TEST_P(UserDefaultsLocked, ChangesWaitInMemoryAndReachTheFileOnceTheLockGoes)
{
    const auto& [lock, change] = GetParam();
    {
        UserDefaults earlier(path_);
        earlier.setString("high", "120");
        earlier.setString("runs", "5");
    }
    CountingFileSystem fileSystem;
    const std::string statements = std::string(lock.statements) + kOtherProgramsRow;
    std::unique_ptr<SqliteLockHolder> holder;
    if (lock.taken == LockTaken::BeforeTheStoreIsMade)
        holder = std::make_unique<SqliteLockHolder>(path_, statements);
    UserDefaults defaults(path_);
    // The first read waits a while for a lock; the run does not.
    CountingFileSystem::forgetSleeps();
    if (lock.taken == LockTaken::WhileTheStoreRuns) {
        EXPECT_EQ(defaults.string("high"), "120");
        holder = std::make_unique<SqliteLockHolder>(path_, statements);
    }
    ASSERT_TRUE(holder->isHolding()) << holder->problem();

    change.change(defaults);
    EXPECT_EQ(defaults.string(change.key), change.read);
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.hasUnsavedChanges());
    // Several retries come and go under the lock.
    platform::RunLoop::main().runUntil([] { return false; }, 0.8);
    EXPECT_EQ(CountingFileSystem::sleeps(), 0) << "the main thread waited for the other program's lock";
    EXPECT_EQ(defaults.string(change.key), change.read);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"com.example.game.sqlite"});
    EXPECT_NE(logText().find("UserDefaults: " + path_ +
                             " is locked by another program; settings are kept in memory until it is free."),
              std::string::npos)
        << logText();

    ASSERT_TRUE(holder->release());
    EXPECT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return defaults.hasReadDatabase() && !defaults.hasUnsavedChanges(); }, 10))
        << logText();
    EXPECT_EQ(rowsOnDisk(path_), change.rowsAfter);
    // The store reads the database once: a row the other program wrote
    // after that is the next start's.
    std::vector<std::string> keys;
    for (const auto& [key, value] : change.rowsAfter)
        if (key != "other" || lock.taken == LockTaken::BeforeTheStoreIsMade)
            keys.push_back(key);
    EXPECT_EQ(defaults.keys(), keys);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"com.example.game.sqlite"});
}

INSTANTIATE_TEST_SUITE_P(
    Locks, UserDefaultsLocked,
    ::testing::Combine(
        ::testing::Values(LockKind{"ExclusiveAtStart", SqliteLockHolder::kExclusive, LockTaken::BeforeTheStoreIsMade},
                          LockKind{"WriteLockWhileRunning", SqliteLockHolder::kWriteTransaction,
                                   LockTaken::WhileTheStoreRuns}),
        ::testing::Values(
            LockedChange{"Set", [](UserDefaults& d) { d.setString("runs", "6"); }, "runs", "6",
                         {{"high", "\"120\""}, {"other", "\"program\""}, {"runs", "\"6\""}}},
            LockedChange{"SetTwiceTheLastWins",
                         [](UserDefaults& d) {
                             d.setString("runs", "6");
                             d.setString("runs", "7");
                         },
                         "runs", "7", {{"high", "\"120\""}, {"other", "\"program\""}, {"runs", "\"7\""}}},
            LockedChange{"Remove", [](UserDefaults& d) { d.remove("high"); }, "high", std::nullopt,
                         {{"other", "\"program\""}, {"runs", "\"5\""}}},
            LockedChange{"RemoveThenSet",
                         [](UserDefaults& d) {
                             d.remove("high");
                             d.setString("high", "200");
                         },
                         "high", "200", {{"high", "\"200\""}, {"other", "\"program\""}, {"runs", "\"5\""}}},
            LockedChange{"ClearThenSet",
                         [](UserDefaults& d) {
                             d.removeAll();
                             d.setString("a", "1");
                         },
                         "a", "1", {{"a", "\"1\""}}},
            LockedChange{"SetThenClear",
                         [](UserDefaults& d) {
                             d.setString("a", "1");
                             d.removeAll();
                         },
                         "a", std::nullopt, {}})),
    [](const ::testing::TestParamInfo<std::tuple<LockKind, LockedChange>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A short hold at start (a backup, another tool's query) is waited out
// before the first setting is read: the store starts with what was stored,
// so that a game counting on from it overwrites nothing.
TEST_F(UserDefaultsTest, ALockAtStartThatGoesSoonIsWaitedForBeforeTheFirstRead)
{
    {
        UserDefaults earlier(path_);
        earlier.setString("high", "120");
    }
    SqliteLockHolder holder(path_, SqliteLockHolder::kExclusive, 100);
    ASSERT_TRUE(holder.isHolding()) << holder.problem();
    holder.releaseSoon();
    UserDefaults defaults(path_);
    EXPECT_TRUE(defaults.hasReadDatabase());
    EXPECT_EQ(defaults.string("high"), "120");
    defaults.setString("runs", "1");
    EXPECT_TRUE(defaults.synchronize()) << logText();
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"high", "\"120\""}, {"runs", "\"1\""}}));
    EXPECT_EQ(logText().find("locked"), std::string::npos) << logText();
}

// At termination a write may wait for a lock, for a while: what was kept in
// memory goes in once the other program lets go.
TEST_F(UserDefaultsTest, AtTerminationAWriteWaitsForALockThatGoesSoon)
{
    {
        UserDefaults earlier(path_);
        earlier.setString("runs", "5");
    }
    UserDefaults defaults(path_);
    SqliteLockHolder holder(path_, SqliteLockHolder::kWriteTransaction, 300);
    ASSERT_TRUE(holder.isHolding()) << holder.problem();
    defaults.setString("runs", "6");
    EXPECT_FALSE(defaults.synchronize());
    holder.releaseSoon();
    platform::NotificationCenter::defaultCenter().post(platform::kWillTerminateNotification);
    EXPECT_FALSE(defaults.hasUnsavedChanges()) << logText();
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"runs", "\"6\""}}));
}

// A lock that outlasts the wait at termination costs the changes made
// under it, and one line names them.
TEST_F(UserDefaultsTest, ALockThatOutlastsTheWaitAtTerminationIsNamedWithWhatWasNotKept)
{
    {
        UserDefaults earlier(path_);
        earlier.setString("runs", "5");
    }
    UserDefaults defaults(path_);
    SqliteLockHolder holder(path_, SqliteLockHolder::kWriteTransaction);
    ASSERT_TRUE(holder.isHolding()) << holder.problem();
    defaults.setString("runs", "6");
    defaults.setString("high", "7");
    platform::NotificationCenter::defaultCenter().post(platform::kWillTerminateNotification);
    EXPECT_TRUE(defaults.hasUnsavedChanges());
    EXPECT_EQ(std::count(log_->begin(), log_->end(),
                         "UserDefaults: " + path_ +
                             " is still locked by another program; not kept: the changes to 2 settings (high, runs)"),
              1)
        << logText();
    ASSERT_TRUE(holder.release());
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"runs", "\"5\""}}));
}

// A normal quit closes the database: what was written is in the database
// file itself, not only in its write-ahead log, so that the file alone (a
// copy, or one whose log was lost) holds the settings. A change made after
// that goes into the file itself too.
TEST_F(UserDefaultsTest, TerminationLeavesTheSettingsInTheDatabaseFileItself)
{
    auto rowsOfTheFileAlone = [this] {
        const std::string copy = configDir_ + "/alone/copy.sqlite";
        fs::create_directories(fs::path(copy).parent_path());
        fs::copy_file(path_, copy, fs::copy_options::overwrite_existing);
        std::map<std::string, std::string> rows = rowsOnDisk(copy);
        fs::remove_all(fs::path(copy).parent_path());
        return rows;
    };
    UserDefaults defaults(path_);
    defaults.setString("runs", "6");
    ASSERT_TRUE(defaults.synchronize());
    platform::NotificationCenter::defaultCenter().post(platform::kWillTerminateNotification);
    EXPECT_FALSE(fs::exists(path_ + "-wal"));
    EXPECT_EQ(rowsOfTheFileAlone(), (std::map<std::string, std::string>{{"runs", "\"6\""}}));

    defaults.setString("late", "1");
    EXPECT_FALSE(defaults.hasUnsavedChanges());
    EXPECT_FALSE(fs::exists(path_ + "-wal"));
    EXPECT_EQ(rowsOfTheFileAlone(), (std::map<std::string, std::string>{{"late", "\"1\""}, {"runs", "\"6\""}}));
}

struct ReadOnlyPlace {
    const char* name;
    fs::perms folder;
    fs::perms file;
};

void PrintTo(const ReadOnlyPlace& value, std::ostream* out)
{
    *out << value.name;
}

class UserDefaultsReadOnly : public UserDefaultsTest, public ::testing::WithParamInterface<ReadOnlyPlace> {
protected:
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(fs::path(path_).parent_path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        UserDefaultsTest::TearDown();
    }
};

// A database that can be read but not written is read: its settings are
// there, one line says changes will not be kept, and nothing is moved,
// written or said again; changes live in memory.
TEST_P(UserDefaultsReadOnly, ASettingsFileThatCannotBeWrittenIsReadAndLeftAsItIs)
{
    {
        UserDefaults earlier(path_);
        earlier.setString("high", "120");
    }
    const fs::path folder = fs::path(path_).parent_path();
    fs::permissions(path_, GetParam().file);
    fs::permissions(folder, GetParam().folder);
    {
        PermissionChecksOnThisThread checked;
        UserDefaults defaults(path_);
        EXPECT_EQ(defaults.string("high"), "120");
        EXPECT_TRUE(defaults.isReadOnly());
        defaults.setString("runs", "1");
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_EQ(defaults.string("runs"), "1");
        platform::NotificationCenter::defaultCenter().post(platform::kDidEnterBackgroundNotification);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"com.example.game.sqlite"});
    EXPECT_EQ(rowsOnDisk(path_), (std::map<std::string, std::string>{{"high", "\"120\""}}));
    ASSERT_EQ(log_->size(), 1u) << logText();
    EXPECT_TRUE(log_->front().starts_with("UserDefaults: " + path_ + " can only be read (")) << logText();
    EXPECT_TRUE(log_->front().ends_with("); its settings are read, but changes to them will not be kept."))
        << logText();
}

constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kWritableFolder = kReadOnlyFolder | fs::perms::owner_write;
constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kWritableFile = kReadOnlyFile | fs::perms::owner_write;

INSTANTIATE_TEST_SUITE_P(Places, UserDefaultsReadOnly,
                         ::testing::Values(ReadOnlyPlace{"ReadOnlyFolder", kReadOnlyFolder, kWritableFile},
                                           ReadOnlyPlace{"ReadOnlyFile", kWritableFolder, kReadOnlyFile},
                                           ReadOnlyPlace{"ReadOnlyFolderAndFile", kReadOnlyFolder, kReadOnlyFile}),
                         [](const ::testing::TestParamInfo<ReadOnlyPlace>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
