#include "platform/system/FileReader.h"

#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FileReader;
using Fault = FileReader::Fault;
using Streams = FileReader::Streams;

constexpr uint64_t kMiB = 1024 * 1024;

// A file of that size that takes no room on disk.
std::string sparseFile(const TemporaryFolder& folder, uint64_t size)
{
    const std::string path = folder.write("sparse.bin", "");
    fs::resize_file(path, size);
    return path;
}

// The read end of a pipe that holds these bytes, its writer gone, as a path.
struct FileReaderPipe {
    int fds[2] = {-1, -1};
    explicit FileReaderPipe(const std::string& bytes)
    {
        if (pipe(fds) != 0)
            return;
        if (::write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return;
        close(fds[1]);
        fds[1] = -1;
    }
    ~FileReaderPipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fds[0]); }
};

struct ReadCase {
    const char* name;
    // Makes what the path names and gives the path.
    std::function<std::string(const TemporaryFolder&)> make;
    uint64_t limit;
    Streams streams;
    Fault fault;
    std::string reason;
    std::string bytes;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string written(const TemporaryFolder& folder, const std::string& text)
{
    return folder.write("file.txt", text);
}

const ReadCase kReadCases[] = {
    {"Text", [](const TemporaryFolder& f) { return written(f, "hello"); }, 100, Streams::Refuse, Fault::None, "",
     "hello"},
    {"Empty", [](const TemporaryFolder& f) { return written(f, ""); }, 100, Streams::Refuse, Fault::None, "", ""},
    {"ExactlyTheLimit", [](const TemporaryFolder& f) { return written(f, std::string(16, 'x')); }, 16,
     Streams::Refuse, Fault::None, "", std::string(16, 'x')},
    {"OneByteOverTheLimit", [](const TemporaryFolder& f) { return written(f, std::string(17, 'x')); }, 16,
     Streams::Refuse, Fault::TooLarge, "it is larger than 16 bytes", ""},
    {"FarOverTheLimit", [](const TemporaryFolder& f) { return sparseFile(f, 300 * kMiB); }, 16 * kMiB,
     Streams::Refuse, Fault::TooLarge, "it is larger than 16 MiB", ""},
    {"Missing", [](const TemporaryFolder& f) { return f.file("none.txt"); }, 100, Streams::Refuse, Fault::Missing,
     "it does not exist", ""},
    {"BelowAFile", [](const TemporaryFolder& f) { return written(f, "x") + "/below"; }, 100, Streams::Refuse,
     Fault::Missing, "it does not exist", ""},
    // The system would read the path up to the NUL: a file that is there.
    {"NulAfterAFile", [](const TemporaryFolder& f) { return written(f, "x") + std::string(1, '\0') + ".png"; }, 100,
     Streams::Refuse, Fault::Missing, "it does not exist", ""},
    {"Folder",
     [](const TemporaryFolder& f) {
         fs::create_directories(f.file("folder"));
         return f.file("folder");
     },
     100, Streams::Accept, Fault::Folder, "it is a folder", ""},
    // Unreadable whoever runs the test (permissions do not stop root).
    {"LinkLoop",
     [](const TemporaryFolder& f) {
         fs::create_symlink("loop", f.file("loop"));
         return f.file("loop");
     },
     100, Streams::Refuse, Fault::Unreadable, "it cannot be opened (Too many levels of symbolic links)", ""},
    // Refused before any read: nobody writes this pipe.
    {"NamedPipeRefused",
     [](const TemporaryFolder& f) {
         mkfifo(f.file("fifo").c_str(), 0600);
         return f.file("fifo");
     },
     100, Streams::Refuse, Fault::NotAFile, "it is not a regular file", ""},
    {"NamedPipeWithoutWriterReadsEmpty",
     [](const TemporaryFolder& f) {
         mkfifo(f.file("fifo").c_str(), 0600);
         return f.file("fifo");
     },
     100, Streams::Accept, Fault::None, "", ""},
};

class FileReaderReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FileReaderReadTest, TellsWhatItFound)
{
    TemporaryFolder folder;
    const std::string path = GetParam().make(folder);
    std::string text = "stale";
    const FileReader::Result result = FileReader::read(path, GetParam().limit, text, GetParam().streams);
    EXPECT_EQ(result.fault, GetParam().fault);
    EXPECT_EQ(result.reason, GetParam().reason);
    EXPECT_EQ(text, GetParam().bytes);
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(FileReader::read(path, GetParam().limit, bytes, GetParam().streams).fault, GetParam().fault);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FileReaderReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return caseName(info.param.name, info.index); });

// A stream's length is not known up front: it is read up to one byte past
// the limit and no further.
TEST(FileReaderTest, AStreamIsReadUpToItsLimitAndNoFurther)
{
    FileReaderPipe atLimit(std::string(16, 'a'));
    std::string text;
    EXPECT_TRUE(FileReader::read(atLimit.path(), 16, text, Streams::Accept));
    EXPECT_EQ(text, std::string(16, 'a'));

    FileReaderPipe over("bbbbbbbbbbbbbbbbcdef");
    const FileReader::Result result = FileReader::read(over.path(), 16, text, Streams::Accept);
    EXPECT_EQ(result.fault, Fault::TooLarge);
    EXPECT_EQ(text, "");
    char rest[8] = {};
    EXPECT_EQ(::read(over.fds[0], rest, sizeof rest), 3) << "read past the limit";
    EXPECT_EQ(std::string(rest, 3), "def");

    FileReaderPipe refused("x");
    EXPECT_EQ(FileReader::read(refused.path(), 16, text).fault, Fault::NotAFile);
}

TEST(FileReaderTest, OpensForAReaderOfItsOwnWithTheSameChecks)
{
    TemporaryFolder folder;
    FileReader::Descriptor descriptor;
    ASSERT_TRUE(FileReader::open(folder.write("a.txt", "abc"), 3, descriptor));
    char bytes[4] = {};
    EXPECT_EQ(::read(descriptor.get(), bytes, sizeof bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), "abc");

    EXPECT_EQ(FileReader::open(folder.path(), 3, descriptor).fault, Fault::Folder);
    EXPECT_EQ(descriptor.get(), -1);
    EXPECT_EQ(FileReader::open(folder.file("a.txt"), 2, descriptor).fault, Fault::TooLarge);
    EXPECT_EQ(FileReader::open(sparseFile(folder, 4 * kMiB), FileReader::kNoLimit, descriptor).fault, Fault::None);
}

TEST(FileReaderTest, LogsEveryFaultButAMissingFile)
{
    TemporaryFolder folder;
    LogCapture log;
    std::string text;
    FileReader::logFault(folder.file("none"), FileReader::read(folder.file("none"), 10, text));
    FileReader::logFault(folder.path(), FileReader::read(folder.path(), 10, text));
    const std::string file = folder.write("ok", "x");
    FileReader::logFault(file, FileReader::read(file, 10, text));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Cannot read " + folder.path() + ": it is a folder."});
}

} // namespace
