#pragma once

#include "platform/Value.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class RunLoopTimer;

// Posted by a store, as its sender, when it has read a database that was
// locked when it was made: the user information is the dictionary of the
// rows read. Keys changed meanwhile keep their new values; an owner that
// keeps several entries under one key merges the rows' entries itself.
inline constexpr const char* kUserDefaultsDidReadLockedDatabaseNotification =
    "TikuUserDefaultsDidReadLockedDatabaseNotification";

// The application's persistent settings: one domain of named values per
// bundle identifier, kept in the SQLite database
// "<configuration folder>/tiku/<identifier>.sqlite" (write-ahead log, one row
// per key holding the value as JSON), the configuration folder being
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
//
// The folders on the way to the database are made at the first write, but
// when the nearest of them that existed when the store was made has gone
// since, nothing is written: the changes stay in memory, with one log line.
//
// Changes are written soon after they are made (about a second later, on the
// main run loop), when the application resigns active, goes to the
// background or terminates, when synchronize() is called, and when the store
// goes. A write is one transaction holding only the keys changed since the
// last one, so its cost follows the change, not the size of the store; it is
// in the file when it returns, and its flush to the device is left to the
// system, so that no write makes the main thread wait for the disk.
//
// Nor does the main thread wait for another program that holds the database
// locked: reads are answered from memory, and a write that finds the
// database locked keeps its changes in memory and is tried again on the run
// loop until it goes in, the last value of each key winning. A database
// locked when the store is made is waited for a second, before any setting
// is read; held longer, it is read once the lock has gone, the values
// changed meanwhile winning over the rows read. Only at termination, and
// when the store goes, does a write wait for a lock, for a bounded time,
// with one line naming what could not be kept. At termination the database
// is also closed, so that what was written is in the database file itself
// rather than in its log; a change made after that opens it again.
//
// A database that can be read but not written (a read-only folder or file)
// is read, with one line saying that changes will not be kept; they stay in
// memory.
//
// Earlier versions kept the domain as a JSON object in "<identifier>.json":
// when there is no database yet, that file is imported once and renamed to
// "<identifier>.json.imported". A file that cannot be read (a damaged
// database, JSON that does not parse) is never destroyed: it is moved aside
// in the same folder under a name with a timestamp, with a log line, and the
// store starts empty. A locked or read-only database is not damaged and
// stays where it is. Main thread only.
class UserDefaults {
public:
    // The store of the main bundle's identifier, made on first use.
    static std::shared_ptr<UserDefaults> standard();
    // Writes, closes and drops the standard store, so that the next
    // standard() reads the file again from the folder and identifier of that
    // moment (tests).
    static void resetStandard();

    // A store over one database, read now; an empty path keeps it in memory.
    // A path ending in ".json" names the earlier file: the database is the
    // same path ending in ".sqlite".
    explicit UserDefaults(std::string filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The file of a domain under the current configuration folder; empty when
    // there is no configuration folder.
    static std::string pathForDomain(const std::string& domainName);

    const std::string& filePath() const { return filePath_; }

    std::optional<Value> object(const std::string& key) const;
    // A string as it is, a number (or boolean) as its text; none otherwise.
    std::optional<std::string> string(const std::string& key) const;
    // A boolean, or a number other than 0; false otherwise.
    bool boolean(const std::string& key) const;
    bool contains(const std::string& key) const;

    void setObject(const std::string& key, Value value);
    void setString(const std::string& key, std::string value);
    void setBoolean(const std::string& key, bool value);
    void remove(const std::string& key);
    // Removes every value of the domain.
    void removeAll();

    // Every key, in the store's stable (sorted) order.
    std::vector<std::string> keys() const;
    // The key at a position of that order, or none past the end.
    std::optional<std::string> keyAt(size_t index) const;
    size_t count() const;

    // Writes pending changes now, without waiting for another program's
    // lock. False when a write was needed and did not go in; one that found
    // the database locked is tried again on the run loop.
    bool synchronize();
    bool hasUnsavedChanges() const { return dirty_; }
    // False while the database, locked when the store was made, has not
    // been read yet: reads then answer what was changed since.
    bool hasReadDatabase() const { return loadState_ == LoadState::Read; }
    // True when the database can be read but not written.
    bool isReadOnly() const { return access_ == Access::ReadOnly; }

    // The text of a number as the string reading gives it: integers without
    // a fraction, others in the shortest form that reads back the same.
    static std::string numberText(double number);

private:
    // Where a failed write is reported: the log, or standard error at exit,
    // when the log may already be gone.
    enum class FailureReport { Log, StandardError };
    // What a step does about another program's lock: while the application
    // runs it does not wait and tries again on the run loop; at the end it
    // waits a bounded time, or no longer once that was spent, and gives up.
    enum class OnLock { RetryLater, WaitThenGiveUp, GiveUp };
    // Whether the database's rows are among the values yet.
    enum class LoadState { Read, WaitingForLock };
    enum class Access { ReadWrite, ReadOnly };
    enum class LoadOutcome { Read, Locked, MovedAside };

    using Deadline = std::chrono::steady_clock::time_point;

    // What SQLite answered, and its text.
    struct Failure {
        int status;
        std::string message;
    };

    struct DatabaseClose {
        void operator()(sqlite3* database) const;
    };
    struct StatementFinalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, DatabaseClose>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

    static void finishStandardAtExit();
    bool synchronize(OnLock onLock, FailureReport report);
    // Writes what is pending, waiting a bounded time for a lock, and closes
    // the database, so that its log is folded into the file.
    void finish(FailureReport report);
    void terminate();
    void load();
    // Reads the database's rows into the values (the rows read also into
    // rows), or moves a damaged one aside.
    LoadOutcome loadDatabase(Deadline deadline, Value::Dictionary& rows);
    // Reads a database that cannot be written; none when it was read.
    std::optional<Failure> readReadOnly(Value::Dictionary& rows) const;
    void keepReadOnly(const std::string& reason);
    void mergeRows(const Value::Dictionary& rows);
    std::optional<Failure> readRows(sqlite3* database, Value::Dictionary& rows) const;
    // What SQLite last answered on the database; the same after rolling
    // back the transaction that answer broke off.
    static Failure lastFailure(sqlite3* database);
    static Failure rolledBack(sqlite3* database);
    void importLegacyFile();
    // Opens (making it when missing) the database and its statements, its
    // steps waiting for locks until the deadline.
    std::optional<Failure> openDatabase(Deadline deadline);
    void closeDatabase();
    void moveAside(const std::string& path, const std::string& reason);
    void changed();
    void scheduleWrite(double seconds);
    bool write(OnLock onLock, Deadline deadline, FailureReport report);
    std::optional<Failure> writeChanges();
    void databaseLocked(OnLock onLock, FailureReport report);
    void databaseFree(FailureReport report);
    // The pending changes in words, for the line that says they were lost.
    std::string pendingSummary() const;

    std::string filePath_;
    std::string legacyPath_;
    // The folder that held the store when it was made (the nearest existing
    // one above the database): writes stop once it is gone.
    std::string anchorFolder_;
    bool anchorGoneReported_ = false;
    Value::Dictionary values_;
    // What the database lacks: every row when cleared, then these keys
    // (stored or removed, as values_ has them).
    bool pendingClear_ = false;
    std::set<std::string> pendingKeys_;
    bool dirty_ = false;
    LoadState loadState_ = LoadState::Read;
    Access access_ = Access::ReadWrite;
    // Another program held the database at the last attempt.
    bool locked_ = false;
    // The line that names what a lock kept out of the file was given.
    bool lossReported_ = false;
    // The application has terminated: the run loop no longer turns.
    bool terminated_ = false;
    std::shared_ptr<RunLoopTimer> writeTimer_;
    Database database_;
    Statement upsert_;
    Statement erase_;
};

} // namespace platform
