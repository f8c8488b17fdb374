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

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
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

// Often enough that a change waits little once another program lets go of
// the database; each try costs one failed lock.
constexpr double kLockRetrySeconds = 0.25;

// How long the last write, at termination or when a store goes, waits for
// another program's lock before what it holds is given up.
constexpr auto kFinalLockWait = std::chrono::milliseconds(2000);

// How long the first read waits for another program's lock. A store made
// while the database is held starts from nothing and its changes win over
// the rows it reads later: a game that then counts or keeps a best score
// from nothing would overwrite what was stored. A short hold (a backup, a
// copy, another tool's query) is waited out before any script reads a
// setting; only a longer one leaves the store running from memory.
constexpr auto kFirstReadLockWait = std::chrono::milliseconds(1000);

// Keys named in the line that says what a lock kept out of the file.
constexpr size_t kNamedLostKeys = 5;

const char* const kWriteNotifications[] = {
    kWillResignActiveNotification,
    kDidEnterBackgroundNotification,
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

int primaryStatus(int status)
{
    return status & 0xFF;
}

// Another program holds the database: it is whole, only not ours now.
bool isLockStatus(int status)
{
    return primaryStatus(status) == SQLITE_BUSY || primaryStatus(status) == SQLITE_LOCKED;
}

// The database, or the files SQLite keeps beside it, cannot be written or
// made: a read-only folder or file.
bool isAccessStatus(int status)
{
    const int primary = primaryStatus(status);
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

// Sets how long the database's steps wait for another program's lock: until
// the deadline, not at all once it has passed.
void waitForLocksUntil(sqlite3* database, std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    sqlite3_busy_timeout(database, static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX)));
}

// A URI for the database file with one query parameter, its path escaped
// where URIs give characters a meaning.
std::string databaseUri(const std::string& path, const char* parameter)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    std::string uri = "file://";
    for (char c : error ? path : absolute.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?" + parameter;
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
        static const bool exitHandlerInstalled = std::atexit(&UserDefaults::finishStandardAtExit) == 0;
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
        slot->finish(FailureReport::Log);
    slot.reset();
}

// Also where a run ends without terminating (a library calling exit) or
// changes the store after termination.
void UserDefaults::finishStandardAtExit()
{
    if (const std::shared_ptr<UserDefaults>& slot = standardSlot())
        slot->finish(FailureReport::StandardError);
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
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : kWriteNotifications)
        center.addObserver(this, name, [this](const Notification&) { synchronize(); });
    center.addObserver(this, kWillTerminateNotification, [this](const Notification&) { terminate(); });
}

UserDefaults::~UserDefaults()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    finish(FailureReport::Log);
    writeTimer_.reset();
}

void UserDefaults::DatabaseClose::operator()(sqlite3* database) const
{
    // The last connection to close folds the write-ahead log into the
    // database file and removes it.
    sqlite3_close(database);
}

void UserDefaults::StatementFinalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

void UserDefaults::terminate()
{
    terminated_ = true;
    finish(FailureReport::Log);
}

void UserDefaults::finish(FailureReport report)
{
    if (writeTimer_)
        writeTimer_->invalidate();
    // Once a lock has held past one bounded wait, a later finish (the exit
    // after termination) does not wait for it again. A database still to be
    // read after a lock is not waited for when nothing is to be written.
    if (dirty_)
        synchronize(lossReported_ ? OnLock::GiveUp : OnLock::WaitThenGiveUp, report);
    if (dirty_ && locked_ && !lossReported_) {
        lossReported_ = true;
        reportFailure("UserDefaults: " + Url::redactedOnOneLine(filePath_) +
                          " is still locked by another program; not kept: " + pendingSummary(),
                      report == FailureReport::StandardError);
    }
    closeDatabase();
}

std::string UserDefaults::pendingSummary() const
{
    std::string text;
    if (pendingClear_)
        text = "the removal of every setting";
    if (pendingKeys_.empty())
        return text;
    if (!text.empty())
        text += " and ";
    text += "the changes to " + std::to_string(pendingKeys_.size()) +
            (pendingKeys_.size() == 1 ? " setting (" : " settings (");
    size_t named = 0;
    for (const std::string& key : pendingKeys_) {
        if (named == kNamedLostKeys) {
            text += ", ...";
            break;
        }
        text += (named++ ? ", " : "") + Url::redactedOnOneLine(key);
    }
    return text + ")";
}

void UserDefaults::load()
{
    if (filePath_.empty())
        return;
    std::error_code error;
    if (fs::exists(filePath_, error)) {
        Value::Dictionary rows;
        if (loadDatabase(std::chrono::steady_clock::now() + kFirstReadLockWait, rows) == LoadOutcome::Locked)
            databaseLocked(OnLock::RetryLater, FailureReport::Log);
    } else if (!legacyPath_.empty() && fs::exists(legacyPath_, error)) {
        importLegacyFile();
    }
}

// Only a file that is not a settings database is moved aside: one that
// another program holds is read once it lets go, and one that cannot be
// written is read without writing.
UserDefaults::LoadOutcome UserDefaults::loadDatabase(Deadline deadline, Value::Dictionary& rows)
{
    rows.clear();
    std::optional<Failure> failure = openDatabase(deadline);
    if (!failure)
        failure = readRows(database_.get(), rows);
    if (!failure) {
        loadState_ = LoadState::Read;
        if (sqlite3_db_readonly(database_.get(), "main") == 1) {
            closeDatabase();
            keepReadOnly("the file cannot be written");
        }
        mergeRows(rows);
        return LoadOutcome::Read;
    }
    closeDatabase();
    rows.clear();
    if (isAccessStatus(failure->status)) {
        std::optional<Failure> readOnlyFailure = readReadOnly(rows);
        if (!readOnlyFailure) {
            loadState_ = LoadState::Read;
            keepReadOnly(failure->status == SQLITE_READONLY_DIRECTORY ? "its folder cannot be written"
                                                                      : failure->message);
            mergeRows(rows);
            return LoadOutcome::Read;
        }
        if (!isAccessStatus(readOnlyFailure->status))
            failure = readOnlyFailure;
    }
    if (isLockStatus(failure->status)) {
        loadState_ = LoadState::WaitingForLock;
        return LoadOutcome::Locked;
    }
    loadState_ = LoadState::Read;
    moveAside(filePath_, failure->message);
    return LoadOutcome::MovedAside;
}

UserDefaults::Failure UserDefaults::lastFailure(sqlite3* database)
{
    return Failure{sqlite3_extended_errcode(database), sqlite3_errmsg(database)};
}

// Taken before the rollback, which would answer for itself.
UserDefaults::Failure UserDefaults::rolledBack(sqlite3* database)
{
    Failure failure = lastFailure(database);
    sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
}

// Reading every row also proves the file: a damaged one fails here or in
// the check, and is kept aside whole. One read transaction, so that a lock
// taken between the two finds them both done or neither begun.
std::optional<UserDefaults::Failure> UserDefaults::readRows(sqlite3* database, Value::Dictionary& rows) const
{
    if (sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rolledBack(database);
    sqlite3_stmt* raw = nullptr;
    int status = sqlite3_prepare_v2(database, "SELECT key, value FROM items", -1, &raw, nullptr);
    Statement select(raw);
    while (status == SQLITE_OK || status == SQLITE_ROW) {
        if ((status = sqlite3_step(select.get())) != SQLITE_ROW)
            break;
        std::string key = columnText(select.get(), 0);
        std::optional<Value> value = valueFromText(columnText(select.get(), 1));
        if (value)
            rows.emplace(std::move(key), std::move(*value));
        else
            Log::line("UserDefaults: the value of \"" + Url::redactedOnOneLine(key) + "\" in " +
                      Url::redactedOnOneLine(filePath_) + " is not readable; it is left out.");
    }
    select.reset();
    if (status != SQLITE_DONE)
        return rolledBack(database);
    status = sqlite3_prepare_v2(database, "PRAGMA quick_check", -1, &raw, nullptr);
    Statement check(raw);
    if (status != SQLITE_OK || sqlite3_step(check.get()) != SQLITE_ROW)
        return rolledBack(database);
    const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!answer || std::strcmp(answer, "ok") != 0) {
        Failure failure{SQLITE_CORRUPT, answer ? answer : "the integrity check failed"};
        check.reset();
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure;
    }
    check.reset();
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    return std::nullopt;
}

// Read-only, SQLite still makes the shared-memory file beside a database
// with a write-ahead log; where that cannot be made either, the file is
// read as it is, without its log.
std::optional<UserDefaults::Failure> UserDefaults::readReadOnly(Value::Dictionary& rows) const
{
    std::optional<Failure> failure;
    for (const char* parameter : {"mode=ro", "immutable=1"}) {
        rows.clear();
        sqlite3* raw = nullptr;
        const int status = sqlite3_open_v2(databaseUri(filePath_, parameter).c_str(), &raw,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        Database database(raw);
        if (status != SQLITE_OK)
            failure = Failure{status, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(status)};
        else
            failure = readRows(database.get(), rows);
        if (!failure || !isAccessStatus(failure->status))
            return failure;
    }
    return failure;
}

void UserDefaults::keepReadOnly(const std::string& reason)
{
    access_ = Access::ReadOnly;
    Log::line("UserDefaults: " + Url::redactedOnOneLine(filePath_) + " can only be read (" + reason +
              "); its settings are read, but changes to them will not be kept.");
}

// The rows of a database read after a lock: what changed meanwhile wins.
void UserDefaults::mergeRows(const Value::Dictionary& rows)
{
    if (pendingClear_)
        return;
    for (const auto& [key, value] : rows)
        if (!pendingKeys_.count(key))
            values_.emplace(key, value);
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
    if (!write(OnLock::RetryLater, std::chrono::steady_clock::now(), FailureReport::Log))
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

std::optional<UserDefaults::Failure> UserDefaults::openDatabase(Deadline deadline)
{
    if (database_) {
        waitForLocksUntil(database_.get(), deadline);
        return std::nullopt;
    }
    std::error_code error;
    fs::create_directories(fs::path(filePath_).parent_path(), error);
    sqlite3* raw = nullptr;
    int status = sqlite3_open_v2(filePath_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database database(raw);
    if (status != SQLITE_OK)
        return Failure{status, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(status)};
    waitForLocksUntil(database.get(), deadline);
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
        return lastFailure(database.get());
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    if (sqlite3_prepare_v2(database.get(), "INSERT OR REPLACE INTO items (key, value) VALUES (?1, ?2)", -1, &upsert,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(database.get(), "DELETE FROM items WHERE key = ?1", -1, &erase, nullptr) != SQLITE_OK) {
        Failure failure{sqlite3_extended_errcode(database.get()), sqlite3_errmsg(database.get())};
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        return failure;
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
    // Before a locked database is read, the key may be among its rows.
    if (values_.erase(key) || loadState_ == LoadState::WaitingForLock) {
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
    // After termination the run loop no longer turns: the change goes in at
    // once, and the database is closed again so that it is in the file
    // itself.
    if (terminated_) {
        synchronize();
        closeDatabase();
        return;
    }
    if (writeTimer_ && writeTimer_->isValid())
        return;
    scheduleWrite(kWriteDelaySeconds);
}

void UserDefaults::scheduleWrite(double seconds)
{
    writeTimer_ = RunLoopTimer::schedule(seconds, false, [this] { synchronize(); });
}

// ---- Writing -------------------------------------------------------------------

bool UserDefaults::synchronize()
{
    return synchronize(OnLock::RetryLater, FailureReport::Log);
}

bool UserDefaults::synchronize(OnLock onLock, FailureReport report)
{
    if (writeTimer_)
        writeTimer_->invalidate();
    const Deadline deadline =
        std::chrono::steady_clock::now() +
        (onLock == OnLock::WaitThenGiveUp ? Deadline::duration(kFinalLockWait) : Deadline::duration::zero());
    std::optional<Value> readLate;
    if (loadState_ == LoadState::WaitingForLock) {
        Value::Dictionary rows;
        const LoadOutcome outcome = loadDatabase(deadline, rows);
        if (outcome == LoadOutcome::Locked) {
            databaseLocked(onLock, report);
            return !dirty_;
        }
        databaseFree(report);
        if (outcome == LoadOutcome::Read)
            readLate = Value::dictionary(std::move(rows));
    }
    bool written = true;
    if (dirty_)
        written = write(onLock, deadline, report);
    // After the write, so that an owner that stores what it merges from
    // the rows starts a write of its own rather than joining this one.
    if (readLate && report == FailureReport::Log)
        NotificationCenter::defaultCenter().post(kUserDefaultsDidReadLockedDatabaseNotification, this,
                                                 std::make_shared<const Value>(std::move(*readLate)));
    return written;
}

bool UserDefaults::write(OnLock onLock, Deadline deadline, FailureReport report)
{
    if (filePath_.empty()) {
        pendingClear_ = false;
        pendingKeys_.clear();
        dirty_ = false;
        return true;
    }
    // Said once, when it was read.
    if (access_ == Access::ReadOnly)
        return false;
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
    std::optional<Failure> failure = openDatabase(deadline);
    if (!failure)
        failure = writeChanges();
    if (failure && isLockStatus(failure->status)) {
        databaseLocked(onLock, report);
        return false;
    }
    if (failure) {
        reportFailure("UserDefaults: could not write " + Url::redactedOnOneLine(filePath_) + ": " + failure->message,
                      report == FailureReport::StandardError);
        return false;
    }
    pendingClear_ = false;
    pendingKeys_.clear();
    dirty_ = false;
    databaseFree(report);
    return true;
}

// One transaction: every pending change, or none of them.
std::optional<UserDefaults::Failure> UserDefaults::writeChanges()
{
    sqlite3* database = database_.get();
    if (sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rolledBack(database);
    if (pendingClear_ && sqlite3_exec(database, "DELETE FROM items", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rolledBack(database);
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
            return rolledBack(database);
    }
    if (sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return rolledBack(database);
    return std::nullopt;
}

// The changes stay in memory, where reads find them, and are tried again on
// the run loop; the main thread never waits for the other program.
void UserDefaults::databaseLocked(OnLock onLock, FailureReport report)
{
    if (!locked_)
        reportFailure("UserDefaults: " + Url::redactedOnOneLine(filePath_) +
                          " is locked by another program; settings are kept in memory until it is free.",
                      report == FailureReport::StandardError);
    locked_ = true;
    if (onLock == OnLock::RetryLater)
        scheduleWrite(kLockRetrySeconds);
}

void UserDefaults::databaseFree(FailureReport report)
{
    if (!locked_)
        return;
    locked_ = false;
    reportFailure("UserDefaults: " + Url::redactedOnOneLine(filePath_) + " is free again.",
                  report == FailureReport::StandardError);
}

} // namespace platform
