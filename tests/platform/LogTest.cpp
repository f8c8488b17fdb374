#include "platform/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Log;

// Whoever writes a line, the log shows no password of an address in it,
// not to a sink, not on standard error; and the rest of the line as written.
TEST(LogTest, NoLineShowsAPassword)
{
    const std::string written = "Error: from http://carol:hunter2@host/a and //bob:p%0Asecret@other?x, ask me@host";
    const std::string shown = "Error: from http://***@host/a and //***@other?x, ask me@host";
    {
        LogCapture capture;
        Log::line(written);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{shown});
    }
    testing::internal::CaptureStderr();
    Log::line(written);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shown + "\n");

    // A report at exit goes to standard error whatever sink is set; the
    // program's own text to standard output, as written.
    LogCapture capture;
    testing::internal::CaptureStderr();
    Log::lineAtExit(written);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), shown + "\n");
    testing::internal::CaptureStdout();
    Log::output("usage: " + written + "\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: " + shown + "\n");
    EXPECT_TRUE(capture.lines().empty()) << capture.text();
}

// The text of a source file without its comments, which may name the
// streams freely; what stands in a string stays.
std::string withoutComments(const std::string& text)
{
    std::string code;
    enum class In { Code, LineComment, BlockComment, String, Character } in = In::Code;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (in) {
        case In::Code:
            if (c == '/' && next == '/') {
                in = In::LineComment;
                continue;
            }
            if (c == '/' && next == '*') {
                in = In::BlockComment;
                ++i;
                continue;
            }
            if (c == '"')
                in = In::String;
            else if (c == '\'')
                in = In::Character;
            code.push_back(c);
            break;
        case In::LineComment:
            if (c == '\n') {
                in = In::Code;
                code.push_back(c);
            }
            break;
        case In::BlockComment:
            if (c == '*' && next == '/') {
                in = In::Code;
                ++i;
            } else if (c == '\n') {
                code.push_back(c);
            }
            break;
        case In::String:
        case In::Character:
            code.push_back(c);
            if (c == '\\' && next != '\0') {
                code.push_back(next);
                ++i;
            } else if ((in == In::String && c == '"') || (in == In::Character && c == '\'') || c == '\n') {
                in = In::Code;
            }
            break;
        }
    }
    return code;
}

// Every way a C or C++ program writes to standard output or standard error
// itself, or hands a library the means to.
const std::regex& directWrite()
{
    static const std::regex pattern(
        R"(\b(stdout|stderr|STDOUT_FILENO|STDERR_FILENO)\b)"
        R"(|\bstd::(cout|cerr|clog|wcout|wcerr|wclog|print|println)\b)"
        R"(|(^|[^\w:]|::)(printf|vprintf|wprintf|puts|putchar|perror|dprintf|vdprintf)\s*\()"
        R"(|(^|[^\w:]|::)(psignal|psiginfo|warnx|vwarn|vwarnx|errx|verr|verrx|error_at_line)\s*\()"
        R"(|\b(write|writev|pwrite|send|dup2|dup3|fdopen)\s*\(\s*[12]\s*[,)])"
        R"(|/dev/(stdout|stderr|tty|fd/[12])|/proc/self/fd/[12]\b)"
        R"(|\bg_(print|printerr)\s*\()"
        R"(|\bSDL_Log(Critical|Debug|Error|Info|Message|MessageV|Verbose|Warn)?\s*\()"
        R"(|\bfmt::print)");
    return pattern;
}

// Whether a line of code writes to a standard stream: a quick look for
// the words such a write needs first, the pattern only where one stands.
bool writesToAStandardStream(const std::string& code)
{
    static const char* const kWords[] = {"stdout", "stderr", "FILENO", "std::c", "std::wc", "std::print", "print",
                                         "puts", "putchar", "perror", "write", "send", "dup", "fdopen", "/dev/",
                                         "/proc/", "SDL_Log", "warn", "errx", "verr", "psig", "error_at_line"};
    for (const char* word : kWords) {
        if (code.find(word) != std::string::npos)
            return std::regex_search(code, directWrite());
    }
    return false;
}

// The scan catches what it should and leaves writes to files alone.
TEST(LogTest, TheScanForDirectWritesCatchesEachKind)
{
    const char* caught[] = {
        "std::fprintf(stderr, \"%s\\n\", text.c_str());",
        "fputs(usage, stdout);",
        "fwrite(p, 1, n, stderr);",
        "std::cerr << x;",
        "std::cout << x;",
        "std::clog << x;",
        "std::println(\"{}\", x);",
        "printf(\"x\");",
        "std::printf(\"x\");",
        "puts(\"x\");",
        "::puts(\"x\");",
        "putchar('x');",
        "perror(\"open\");",
        "::write(2, data, size);",
        "write(1, data, size);",
        "dprintf(2, \"x\");",
        "int fd = STDERR_FILENO;",
        "std::ofstream(\"/dev/stderr\") << x;",
        "g_printerr(\"x\");",
        "SDL_Log(\"x\");",
        "SDL_LogError(category, \"x\");",
    };
    for (const char* line : caught)
        EXPECT_TRUE(writesToAStandardStream(withoutComments(line))) << line;
    const char* left[] = {
        "std::snprintf(buffer, size, \"%d\", n);",
        "std::fwrite(bytes.data(), 1, bytes.size(), file);",
        "// writes to stderr",
        "/* std::cerr */ x();",
        "file.write(data, size);",
        "Log::line(\"Error: \" + error);",
        "av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &prefix);",
        "bool write(FailureReport report);",
        "if (!write(FailureReport::Log))",
        "const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);",
        "error_ = transfer_->error();",
        "SDL_LogSetOutputFunction(&forward, nullptr);",
        "const std::string text = \"// not a comment\"; x();",
    };
    for (const char* line : left)
        EXPECT_FALSE(writesToAStandardStream(withoutComments(line))) << line;
}

// The log is the one road to the standard streams: no other file of the
// engine writes to them, so that every line it writes follows the log's
// rules (a password hidden, one line a call). The program's own output
// (the usage --help prints) goes through the log too.
TEST(LogTest, NothingElseInTheEngineWritesToTheStandardStreams)
{
    const fs::path sources = fs::path(TIKU_SOURCE_DIR) / "src";
    const fs::path road = sources / "platform" / "Log.cpp";
    size_t scanned = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || entry.path() == road
            || (extension != ".cpp" && extension != ".h" && extension != ".c" && extension != ".hpp"
                && extension != ".cc" && extension != ".inc"))
            continue;
        ++scanned;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        std::istringstream code(withoutComments(text.str()));
        std::string line;
        for (size_t number = 1; std::getline(code, line); ++number) {
            EXPECT_FALSE(writesToAStandardStream(line))
                << entry.path().lexically_relative(sources).string() << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(scanned, 100u);
}

} // namespace
