/*
 * Runs a separate helper program that takes SQLite locks, and talks to it through two pipes. The
 * constructor spawns it with the database path, the statements and the release delay as arguments,
 * and blocks until it prints its first line: "held" sets isHolding(), and any other text, or none,
 * becomes problem(). The parent keeps the write end of the program's stdin as the release signal.
 * releaseSoon() closes it, release() also reaps the process, and the destructor calls release().
 */
#include "support/SqliteLockHolder.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The program's first line of output.
std::string readLine(int fd)
{
    std::string line;
    char byte = 0;
    // Reads one byte at a time, so nothing after the newline is consumed. End of file or a read
    // error returns what was gathered so far, which is empty if the program printed nothing.
    for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1 || byte == '\n')
            return line;
        line += byte;
    }
}

} // namespace

SqliteLockHolder::SqliteLockHolder(const std::string& databasePath, const std::string& statements,
                                   int releaseDelayMilliseconds)
{
    int input[2];
    int output[2];
    // O_CLOEXEC keeps every parent pipe end out of the spawned program. The dup2 copies on its
    // stdin and stdout do not carry the flag, so they survive the exec.
    if (pipe2(input, O_CLOEXEC) != 0) {
        problem_ = "no pipe";
        return;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        problem_ = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string delay = std::to_string(releaseDelayMilliseconds);
    std::vector<char*> argv = {const_cast<char*>(TIKU_SQLITE_LOCK_HOLDER), const_cast<char*>(databasePath.c_str()),
                               const_cast<char*>(statements.c_str()), const_cast<char*>(delay.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here. Otherwise readLine would never see end of file after
    // the program exits, and the program would never see its input end.
    close(input[0]);
    close(output[1]);
    toProgram_ = input[1];
    if (spawned != 0) {
        // toProgram_ is already set, so a later release() still closes it, but it skips waitpid
        // because pid_ is -1.
        pid_ = -1;
        close(output[0]);
        problem_ = "could not start " TIKU_SQLITE_LOCK_HOLDER;
        return;
    }
    const std::string answer = readLine(output[0]);
    close(output[0]);
    holding_ = answer == "held";
    if (!holding_)
        problem_ = answer.empty() ? "the program ended without holding the database" : answer;
}

SqliteLockHolder::~SqliteLockHolder()
{
    release();
}

// The end of its input is its signal: closing, unlike writing, cannot
// raise SIGPIPE here when the program has ended already.
void SqliteLockHolder::releaseSoon()
{
    if (toProgram_ < 0)
        return;
    close(toProgram_);
    toProgram_ = -1;
}

bool SqliteLockHolder::release()
{
    releaseSoon();
    if (pid_ < 0)
        return false;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    holding_ = false;
    // True only for a normal exit with code 0. A process ended by a signal gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
