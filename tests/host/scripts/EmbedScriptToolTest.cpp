// The build step that embeds script texts: a script the engine cannot parse,
// or that is not UTF-8, fails the build and leaves no source behind.
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One row of the table: the script text handed to the tool and whether the build step should take
// it. When it is refused, `message` must appear somewhere in the tool's output.
struct EmbedCase {
    const char* name;
    const char* script;
    bool accepted;
    const char* message; // part of the tool's output when refused
};

// ctest shows the case by its name.
void PrintTo(const EmbedCase& value, std::ostream* out)
{
    *out << value.name;
}

class EmbedScriptToolTest : public ::testing::TestWithParam<EmbedCase> {
protected:
    void SetUp() override
    {
        // The process id in the directory name keeps separate test processes from sharing in.js
        // and out.cpp. Within one process the cases run in turn, and each TearDown removes the
        // directory.
        dir_ = fs::temp_directory_path() / ("tiku-embed-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    CommandRun embed(const std::string& script)
    {
        // Binary mode writes the bytes of the case unchanged, including the ones that are not
        // UTF-8.
        std::ofstream(dir_ / "in.js", std::ios::binary) << script;
        // The tool's arguments are the input path, the output path and the symbol name. Later
        // checks look for that name with "Length" appended.
        std::string command = std::string(TIKU_BINARY_DIR) + "/tiku_embed_script " + (dir_ / "in.js").string() + " "
                              + (dir_ / "out.cpp").string() + " kTestScript";
        return CommandRun::of(command);
    }

    fs::path dir_;
};

TEST_P(EmbedScriptToolTest, ChecksTheScript)
{
    CommandRun run = embed(GetParam().script);
    if (GetParam().accepted) {
        EXPECT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(fs::exists(dir_ / "out.cpp"));
        std::stringstream source;
        source << std::ifstream(dir_ / "out.cpp").rdbuf();
        // The generated source must state the length in bytes, not in characters. For UTF8Text
        // each multibyte character counts once for every byte it uses.
        EXPECT_NE(source.str().find("kTestScriptLength = " + std::to_string(std::string(GetParam().script).size()) + ";"),
                  std::string::npos)
            << source.str();
    } else {
        // A refusal must be exit status 1 exactly, must name file and line where the case gives
        // one, and must leave no out.cpp behind.
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
    }
}

// The Surrogate row expects no line number in its message, so only the reason is matched.
const EmbedCase kEmbedCases[] = {
    {"Plain", "var a = 1;\n", true, ""},
    {"UTF8Text", "var s = 'h\xC3\xA9 \xE2\x82\xAC';\n", true, ""},
    {"SyntaxError", "var a = 1;\nvar b = ;\n", false, "in.js:2: SyntaxError"},
    {"NotUTF8", "var a = 1;\nvar s = '\xFF';\n", false, "in.js:2: not UTF-8"},
    {"Surrogate", "var s = '\xED\xA0\x80';\n", false, "not UTF-8"},
};
// Each test takes the name field of its case, so names must be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(Embed, EmbedScriptToolTest, ::testing::ValuesIn(kEmbedCases),
                         [](const ::testing::TestParamInfo<EmbedCase>& info) { return info.param.name; });

} // namespace
