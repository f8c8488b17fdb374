#pragma once

#include "platform/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class RunLoopTimer;

// The application's persistent settings: one domain of named values per
// bundle identifier, kept as a JSON object in
// "<configuration folder>/tiku/<identifier>.json", the configuration folder
// being $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
//
// Changes are written soon after they are made (about a second later, on the
// main run loop), when the application resigns active, goes to the
// background or terminates, when synchronize() is called, and when the store
// goes. A write replaces the file atomically (a temporary file renamed over
// it), with the keys in sorted order. A file that cannot be read as a JSON
// object gives an empty store and a log line; it stays as it is until the
// next write. Main thread only.
class UserDefaults {
public:
    // The store of the main bundle's identifier, made on first use.
    static std::shared_ptr<UserDefaults> standard();
    // Writes and drops the standard store, so that the next standard() reads
    // the file again from the folder and identifier of that moment (tests).
    static void resetStandard();

    // A store over one file, read now; an empty path keeps it in memory.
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

    static void synchronizeStandardAtExit();
    bool synchronize(FailureReport report);
    void load();
    void changed();
    bool write(FailureReport report);

    std::string filePath_;
    Value::Dictionary values_;
    bool dirty_ = false;
    std::shared_ptr<RunLoopTimer> writeTimer_;
};

} // namespace platform
