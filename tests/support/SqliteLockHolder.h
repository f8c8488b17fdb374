#pragma once

#include <string>

#include <sys/types.h>

// Another program that holds a SQLite database locked: a process of its own
// (tests/tools/SqliteLockHolderMain.cpp) that runs the statements on the
// database and holds the locks they take until released, then commits what
// they did. The constructor returns once the locks are held, or the program
// has ended without taking them.
class SqliteLockHolder {
public:
    // In write-ahead-log mode a transaction of any kind leaves readers be;
    // the exclusive locking mode keeps every other connection out.
    static constexpr const char* kExclusive = "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;";
    static constexpr const char* kWriteTransaction = "BEGIN IMMEDIATE;";

    // releaseDelayMilliseconds: how long it holds on once told to release.
    SqliteLockHolder(const std::string& databasePath, const std::string& statements,
                     int releaseDelayMilliseconds = 0);
    // Releases, and waits for the program to end.
    ~SqliteLockHolder();
    SqliteLockHolder(const SqliteLockHolder&) = delete;
    SqliteLockHolder& operator=(const SqliteLockHolder&) = delete;

    // Whether the locks were taken; otherwise problem() says why.
    bool isHolding() const { return holding_; }
    const std::string& problem() const { return problem_; }

    // Tells the program to let go (after its delay), without waiting.
    void releaseSoon();
    // Releases and waits until the program has ended; true when it
    // committed and closed the database cleanly.
    bool release();

private:
    pid_t pid_ = -1;
    int toProgram_ = -1;
    bool holding_ = false;
    std::string problem_;
};
