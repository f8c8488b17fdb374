#pragma once

#include "platform/Value.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class RunLoopTimer;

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
// Earlier versions kept the domain as a JSON object in "<identifier>.json":
// when there is no database yet, that file is imported once and renamed to
// "<identifier>.json.imported". A file that cannot be read (database or JSON)
// is never destroyed: it is moved aside in the same folder under a name with
// a timestamp, with a log line, and the store starts empty. Main thread only.
class UserDefaults {
public:
    // The store of the main bundle's identifier, made on first use.
    static std::shared_ptr<UserDefaults> standard();
    // Writes and drops the standard store, so that the next standard() reads
    // the file again from the folder and identifier of that moment (tests).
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

    // Writes pending changes now. False when a write was needed and failed.
    bool synchronize();
    bool hasUnsavedChanges() const { return dirty_; }

    // The text of a number as the string reading gives it: integers without
    // a fraction, others in the shortest form that reads back the same.
    static std::string numberText(double number);

private:
    // Where a failed write is reported: the log, or standard error at exit,
    // when the log may already be gone.
    enum class FailureReport { Log, StandardError };

    struct DatabaseClose {
        void operator()(sqlite3* database) const;
    };
    struct StatementFinalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, DatabaseClose>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

    static void synchronizeStandardAtExit();
    bool synchronize(FailureReport report);
    void load();
    bool loadDatabase();
    void importLegacyFile();
    // Opens (making it when missing) the database and its statements; the
    // error text when that fails.
    std::optional<std::string> openDatabase();
    void closeDatabase();
    void moveAside(const std::string& path, const std::string& reason);
    void changed();
    bool write(FailureReport report);
    std::optional<std::string> writeChanges();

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
    std::shared_ptr<RunLoopTimer> writeTimer_;
    Database database_;
    Statement upsert_;
    Statement erase_;
};

} // namespace platform
