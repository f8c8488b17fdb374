#pragma once

#include <string>

// A program run to its end through the shell, for tests that check an
// executable from the outside.
struct CommandRun {
    int status = -1;    // exit code; -1 when the program did not exit by itself
    std::string output; // standard output and standard error, interleaved

    // Appends "2>&1" so messages written to either stream land in output.
    static CommandRun of(const std::string& command);
};
