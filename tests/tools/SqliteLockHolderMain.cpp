// Another program holding a SQLite database, for the tests of the settings
// store: runs the statements it is given on the database and holds the locks
// they take (an open transaction, an exclusive locking mode) until a line, or
// the end, comes on its standard input; then, after the delay it was given,
// commits what it did and closes the database.
//
//   tiku_sqlite_lock_holder DATABASE STATEMENTS [DELAY_MILLISECONDS]
//
// It says "held" on standard output once the locks are taken, "error: ..."
// and exit status 1 when they cannot be.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {

// Long enough for a store that is opening the database to finish doing so.
constexpr int kOwnLockWaitMilliseconds = 10000;

int fail(sqlite3* database, const char* what)
{
    std::printf("error: %s: %s\n", what, database ? sqlite3_errmsg(database) : "no database");
    std::fflush(stdout);
    sqlite3_close(database);
    return 1;
}

void waitForRelease()
{
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s DATABASE STATEMENTS [DELAY_MILLISECONDS]\n", argv[0]);
        return 2;
    }
    const int delay = argc == 4 ? std::atoi(argv[3]) : 0;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(argv[1], &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(database, "open");
    sqlite3_busy_timeout(database, kOwnLockWaitMilliseconds);
    if (sqlite3_exec(database, argv[2], nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(database, "statements");
    std::printf("held\n");
    std::fflush(stdout);
    waitForRelease();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (sqlite3_get_autocommit(database) == 0 && sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(database, "commit");
    if (sqlite3_close(database) != SQLITE_OK)
        return fail(database, "close");
    return 0;
}
