#include "platform/system/UserDefaults.h"

#include "platform/ui/Application.h"
#include "platform/system/Bundle.h"
#include "platform/system/FileReader.h"
#include "platform/Log.h"
#include "platform/net/Url.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/RunLoopTimer.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Far beyond any settings a game keeps.
constexpr uint64_t kMaxLegacyFileBytes = uint64_t(64) * 1024 * 1024;

// Soon enough that a crash loses little, late enough that a burst of changes
// makes one write.
constexpr double kWriteDelaySeconds = 1.0;

// Files nested deeper than this are not ours; the rest becomes null instead
// of exhausting the stack.
constexpr int kMaxNestingDepth = 256;

// Dates have no JSON type: they are written as an object of this one key.
constexpr const char* kDateKey = "$date";

const char* const kWriteNotifications[] = {
    kWillResignActiveNotification,
    kDidEnterBackgroundNotification,
    kWillTerminateNotification,
};

std::shared_ptr<UserDefaults>& standardSlot()
{
    // Never destroyed: an exit handler writes the store instead, so that no
    // static object it uses may have gone before it.
    static auto* slot = new std::shared_ptr<UserDefaults>();
    return *slot;
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string configurationFolder()
{
    // Relative values are invalid by the base-directory convention.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

// A domain name as one file name: no folder separators, no hidden or parent
// names.
std::string fileNameForDomain(const std::string& domainName)
{
    std::string name;
    for (char c : domainName)
        name += (c == '/' || c == '\0') ? '_' : c;
    if (name.empty() || name[0] == '.')
        name.insert(name.begin(), '_');
    return name + ".sqlite";
}

constexpr const char* kDatabaseExtension = ".sqlite";
constexpr const char* kLegacyExtension = ".json";
constexpr const char* kImportedSuffix = ".imported";

// Waits this long for another process holding the database before a write
// counts as failed.
constexpr int kBusyTimeoutMilliseconds = 2000;

std::string databasePathFor(const std::string& filePath)
{
    if (filePath.empty())
        return filePath;
    fs::path path(filePath);
    if (path.extension() == kLegacyExtension)
        path.replace_extension(kDatabaseExtension);
    return path.string();
}

std::string legacyPathFor(const std::string& databasePath)
{
    if (databasePath.empty())
        return databasePath;
    fs::path path(databasePath);
    if (path.extension() != kDatabaseExtension)
        return {};
    return path.replace_extension(kLegacyExtension).string();
}

// The nearest folder at or above the database's own that exists now: the
// store makes the folders below it when it first writes, and never that
// folder itself.
std::string userDefaultsExistingFolderAbove(const std::string& filePath)
{
    if (filePath.empty())
        return {};
    std::error_code error;
    fs::path folder = fs::absolute(fs::path(filePath), error).parent_path();
    while (!folder.empty() && !fs::is_directory(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    return folder.string();
}

// "20261215T031500Z", in UTC.
std::string timestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

Json toJson(const Value& value)
{
    if (value.isBoolean())
        return value.asBoolean();
    if (value.isNumber())
        return value.asNumber();
    if (value.isString())
        return value.asString();
    if (value.isDate())
        return Json{{kDateKey, value.asDate()}};
    if (value.isArray()) {
        Json array = Json::array();
        for (const Value& item : value.asArray())
            array.push_back(toJson(item));
        return array;
    }
    if (value.isDictionary()) {
        Json object = Json::object();
        for (const auto& [key, item] : value.asDictionary())
            object[key] = toJson(item);
        return object;
    }
    return nullptr;
}

Value fromJson(const Json& json, int depth)
{
    if (depth > kMaxNestingDepth)
        return Value::null();
    switch (json.type()) {
    case Json::value_t::boolean:
        return Value::boolean(json.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return Value::number(json.get<double>());
    case Json::value_t::string:
        return Value::string(json.get<std::string>());
    case Json::value_t::array: {
        Value::Array array;
        array.reserve(json.size());
        for (const Json& item : json)
            array.push_back(fromJson(item, depth + 1));
        return Value::array(std::move(array));
    }
    case Json::value_t::object: {
        if (json.size() == 1 && json.contains(kDateKey) && json[kDateKey].is_number())
            return Value::date(json[kDateKey].get<double>());
        Value::Dictionary dictionary;
        for (const auto& [key, item] : json.items())
            dictionary.emplace(key, fromJson(item, depth + 1));
        return Value::dictionary(std::move(dictionary));
    }
    default:
        return Value::null();
    }
}

// Text that is not UTF-8 is replaced rather than refused.
std::string valueText(const Value& value)
{
    return toJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Value> valueFromText(std::string_view text)
{
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return fromJson(json, 1);
}

// A column's bytes whole (keys may hold NULs).
std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return bytes && size > 0 ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

void reportFailure(const std::string& text, bool toStandardError)
{
    if (toStandardError) {
        Log::lineAtExit(text);
        return;
    }
    Log::line(text);
}

} // namespace

// ---- The standard store ----------------------------------------------------

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    std::shared_ptr<UserDefaults>& slot = standardSlot();
    if (!slot) {
        static const bool exitHandlerInstalled = std::atexit(&UserDefaults::synchronizeStandardAtExit) == 0;
        (void)exitHandlerInstalled;
        std::string path = pathForDomain(Bundle::main().bundleIdentifier());
        if (path.empty())
            Log::line("UserDefaults: there is no configuration folder (HOME is not set); settings are kept only "
                      "until the application quits.");
        slot = std::make_shared<UserDefaults>(std::move(path));
    }
    return slot;
}

void UserDefaults::resetStandard()
{
    std::shared_ptr<UserDefaults>& slot = standardSlot();
    if (slot)
        slot->synchronize();
    slot.reset();
}

void UserDefaults::synchronizeStandardAtExit()
{
    if (const std::shared_ptr<UserDefaults>& slot = standardSlot())
        slot->synchronize(FailureReport::StandardError);
}

std::string UserDefaults::pathForDomain(const std::string& domainName)
{
    std::string folder = configurationFolder();
    if (folder.empty())
        return {};
    return folder + "/tiku/" + fileNameForDomain(domainName);
}

// ---- Lifetime ----------------------------------------------------------------

UserDefaults::UserDefaults(std::string filePath)
    : filePath_(databasePathFor(filePath))
    , legacyPath_(legacyPathFor(filePath_))
    , anchorFolder_(userDefaultsExistingFolderAbove(filePath_))
{
    load();
    for (const char* name : kWriteNotifications)
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification&) { synchronize(); });
}

UserDefaults::~UserDefaults()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (writeTimer_)
        writeTimer_->invalidate();
    writeTimer_.reset();
    synchronize();
    closeDatabase();
}

void UserDefaults::DatabaseClose::operator()(sqlite3* database) const
{
    sqlite3_close(database);
}

void UserDefaults::StatementFinalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

void UserDefaults::load()
{
    if (filePath_.empty())
        return;
    std::error_code error;
    if (fs::exists(filePath_, error)) {
        if (loadDatabase())
            return;
        values_.clear();
    } else if (!legacyPath_.empty() && fs::exists(legacyPath_, error)) {
        importLegacyFile();
    }
}

// False when the file is not a readable settings database; it has then been
// moved aside.
bool UserDefaults::loadDatabase()
{
    std::optional<std::string> failure = openDatabase();
    if (!failure) {
        // Reading every row also proves the file: a damaged one fails here
        // or in the check, and is kept aside whole.
        sqlite3_stmt* raw = nullptr;
        int status = sqlite3_prepare_v2(database_.get(), "SELECT key, value FROM items", -1, &raw, nullptr);
        Statement rows(raw);
        while (status == SQLITE_OK || status == SQLITE_ROW) {
            if ((status = sqlite3_step(rows.get())) != SQLITE_ROW)
                break;
            std::string key = columnText(rows.get(), 0);
            std::optional<Value> value = valueFromText(columnText(rows.get(), 1));
            if (value)
                values_.emplace(std::move(key), std::move(*value));
            else
                Log::line("UserDefaults: the value of \"" + Url::redactedOnOneLine(key) + "\" in " +
                          Url::redactedOnOneLine(filePath_) + " is not readable; it is left out.");
        }
        if (status != SQLITE_DONE)
            failure = sqlite3_errmsg(database_.get());
        rows.reset();
        if (!failure) {
            status = sqlite3_prepare_v2(database_.get(), "PRAGMA quick_check", -1, &raw, nullptr);
            Statement check(raw);
            if (status != SQLITE_OK || sqlite3_step(check.get()) != SQLITE_ROW)
                failure = sqlite3_errmsg(database_.get());
            else if (const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
                     !answer || std::strcmp(answer, "ok") != 0)
                failure = answer ? answer : "the integrity check failed";
        }
    }
    if (!failure)
        return true;
    closeDatabase();
    moveAside(filePath_, *failure);
    return false;
}

void UserDefaults::importLegacyFile()
{
    std::string text;
    const FileReader::Result read = FileReader::read(legacyPath_, kMaxLegacyFileBytes, text);
    if (!read) {
        moveAside(legacyPath_, read.reason);
        return;
    }
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        moveAside(legacyPath_, "not a settings file (a JSON object)");
        return;
    }
    for (const auto& [key, item] : json.items()) {
        values_.emplace(key, fromJson(item, 1));
        pendingKeys_.insert(key);
    }
    dirty_ = !pendingKeys_.empty();
    // The earlier file goes only once its items are in the database; until
    // then every start imports it again.
    if (!write(FailureReport::Log))
        return;
    std::error_code error;
    fs::rename(legacyPath_, legacyPath_ + kImportedSuffix, error);
    Log::line("UserDefaults: imported " + std::to_string(values_.size()) + " settings from " +
              Url::redactedOnOneLine(legacyPath_) + " into " + Url::redactedOnOneLine(filePath_) +
              (error ? "; the old file could not be renamed: " + error.message() : std::string()));
}

void UserDefaults::moveAside(const std::string& path, const std::string& reason)
{
    std::string aside = path + ".unreadable-" + timestamp();
    std::error_code error;
    for (int n = 2; fs::exists(aside, error); ++n)
        aside = path + ".unreadable-" + timestamp() + "-" + std::to_string(n);
    fs::rename(path, aside, error);
    if (error) {
        // Still never overwritten: the store keeps to memory until a write
        // finds the file gone.
        Log::line("UserDefaults: " + Url::redactedOnOneLine(path) + " cannot be read (" + reason +
                  ") and could not be moved aside (" + error.message() + "); starting with no settings.");
        return;
    }
    // A database's log files belong to it: they travel with it.
    for (const char* companion : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + companion, ignored))
            fs::rename(path + companion, aside + companion, ignored);
    }
    Log::line("UserDefaults: " + Url::redactedOnOneLine(path) + " cannot be read (" + reason + "); it was kept as " +
              Url::redactedOnOneLine(aside) + "; starting with no settings.");
}

std::optional<std::string> UserDefaults::openDatabase()
{
    if (database_)
        return std::nullopt;
    std::error_code error;
    fs::create_directories(fs::path(filePath_).parent_path(), error);
    sqlite3* raw = nullptr;
    int status = sqlite3_open_v2(filePath_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database database(raw);
    if (status != SQLITE_OK)
        return raw ? sqlite3_errmsg(raw) : sqlite3_errstr(status);
    sqlite3_busy_timeout(database.get(), kBusyTimeoutMilliseconds);
    // Write-ahead log: a write costs one append, and is in the file once
    // synchronize() returns, for any reader and past a crash of the
    // process. The flush to the device is the system's, as the platform's
    // settings store leaves it: a flush at each commit made the main thread
    // wait for the disk (a tenth of a second on a busy one) at every write,
    // holding refreshes back. The log is flushed at its checkpoints.
    const char* setup = "PRAGMA journal_mode=WAL;"
                        "PRAGMA synchronous=NORMAL;"
                        "CREATE TABLE IF NOT EXISTS items (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);";
    if (sqlite3_exec(database.get(), setup, nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::string(sqlite3_errmsg(database.get()));
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    if (sqlite3_prepare_v2(database.get(), "INSERT OR REPLACE INTO items (key, value) VALUES (?1, ?2)", -1, &upsert,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(database.get(), "DELETE FROM items WHERE key = ?1", -1, &erase, nullptr) != SQLITE_OK) {
        std::string message = sqlite3_errmsg(database.get());
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        return message;
    }
    database_ = std::move(database);
    upsert_.reset(upsert);
    erase_.reset(erase);
    return std::nullopt;
}

void UserDefaults::closeDatabase()
{
    upsert_.reset();
    erase_.reset();
    database_.reset();
}

// ---- Reading -------------------------------------------------------------------

std::optional<Value> UserDefaults::object(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    const Value& value = it->second;
    if (value.isString())
        return value.asString();
    if (value.isNumber() || value.isBoolean())
        return numberText(value.asNumber());
    return std::nullopt;
}

bool UserDefaults::boolean(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    const Value& value = it->second;
    return (value.isBoolean() || value.isNumber()) && value.asBoolean();
}

bool UserDefaults::contains(const std::string& key) const
{
    return values_.count(key) != 0;
}

std::vector<std::string> UserDefaults::keys() const
{
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_)
        keys.push_back(key);
    return keys;
}

std::optional<std::string> UserDefaults::keyAt(size_t index) const
{
    if (index >= values_.size())
        return std::nullopt;
    return std::next(values_.begin(), static_cast<std::ptrdiff_t>(index))->first;
}

size_t UserDefaults::count() const
{
    return values_.size();
}

std::string UserDefaults::numberText(double number)
{
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number > 0 ? "inf" : "-inf";
    if (number == 0)
        return "0"; // also -0
    char buffer[64];
    if (std::trunc(number) == number && std::fabs(number) < 1e21) {
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
        if (error == std::errc())
            return std::string(buffer, end);
    }
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// ---- Changing -------------------------------------------------------------------

void UserDefaults::setObject(const std::string& key, Value value)
{
    values_[key] = std::move(value);
    pendingKeys_.insert(key);
    changed();
}

void UserDefaults::setString(const std::string& key, std::string value)
{
    setObject(key, Value::string(std::move(value)));
}

void UserDefaults::setBoolean(const std::string& key, bool value)
{
    setObject(key, Value::boolean(value));
}

void UserDefaults::remove(const std::string& key)
{
    if (values_.erase(key)) {
        pendingKeys_.insert(key);
        changed();
    }
}

void UserDefaults::removeAll()
{
    values_.clear();
    pendingKeys_.clear();
    // Written even when nothing was stored: the database may hold rows this
    // store could not read.
    pendingClear_ = true;
    changed();
}

void UserDefaults::changed()
{
    dirty_ = true;
    if (writeTimer_ && writeTimer_->isValid())
        return;
    writeTimer_ = RunLoopTimer::schedule(kWriteDelaySeconds, false, [this] { synchronize(); });
}

// ---- Writing -------------------------------------------------------------------

bool UserDefaults::synchronize()
{
    return synchronize(FailureReport::Log);
}

bool UserDefaults::synchronize(FailureReport report)
{
    if (writeTimer_)
        writeTimer_->invalidate();
    if (!dirty_)
        return true;
    return write(report);
}

bool UserDefaults::write(FailureReport report)
{
    if (filePath_.empty()) {
        pendingClear_ = false;
        pendingKeys_.clear();
        dirty_ = false;
        return true;
    }
    // Its folder was taken away (a test's temporary folder, a removed
    // configuration folder): making it again would leave a store behind
    // that nobody reads. The changes stay in memory.
    std::error_code gone;
    if (!anchorFolder_.empty() && !fs::is_directory(anchorFolder_, gone)) {
        if (!anchorGoneReported_)
            reportFailure("UserDefaults: not writing " + Url::redactedOnOneLine(filePath_) + ": the folder " +
                              Url::redactedOnOneLine(anchorFolder_) + " it was to be kept in is gone",
                          report == FailureReport::StandardError);
        anchorGoneReported_ = true;
        return false;
    }
    std::optional<std::string> failure = openDatabase();
    if (!failure)
        failure = writeChanges();
    if (failure) {
        reportFailure("UserDefaults: could not write " + Url::redactedOnOneLine(filePath_) + ": " + *failure,
                      report == FailureReport::StandardError);
        return false;
    }
    pendingClear_ = false;
    pendingKeys_.clear();
    dirty_ = false;
    return true;
}

// One transaction: every pending change, or none of them.
std::optional<std::string> UserDefaults::writeChanges()
{
    sqlite3* database = database_.get();
    auto failed = [database]() -> std::optional<std::string> {
        std::string message = sqlite3_errmsg(database);
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        return message;
    };
    if (sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::string(sqlite3_errmsg(database));
    if (pendingClear_ && sqlite3_exec(database, "DELETE FROM items", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    for (const std::string& key : pendingKeys_) {
        auto it = values_.find(key);
        sqlite3_stmt* statement = it != values_.end() ? upsert_.get() : erase_.get();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (it != values_.end()) {
            const std::string text = valueText(it->second);
            sqlite3_bind_blob(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        const int status = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (status != SQLITE_DONE)
            return failed();
    }
    if (sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    return std::nullopt;
}

} // namespace platform
