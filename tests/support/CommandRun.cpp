/*
 * Runs the command through popen with both streams merged, then reads until the pipe ends.
 */
#include "support/CommandRun.h"

#include <cstdio>

#include <sys/wait.h>

CommandRun CommandRun::of(const std::string& command)
{
    const std::string line = command + " 2>&1";
    CommandRun run;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // A command killed by a signal, or a popen that fails, leaves the status at -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
