// Script files that are there but cannot be run: a folder, a file that
// cannot be opened, one too large. Each opener says why in one line, adds
// its own message, runs nothing and goes on.
#include "support/CaseName.h"
#include "support/ScriptViewFixture.h"

#include "host/QZTextFile.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

enum class ScriptFault { Folder, LinkLoop, TooLarge };

struct ScriptOpener {
    const char* name;
    // Where the file lies, below the resource folder.
    const char* file;
    // Opens it (after the view is made, unless it is the start-up script).
    const char* script;
    // The opener's own line.
    const char* line;
    // Whether it resolves links first, to refuse files that lie outside the
    // application folder.
    bool resolves;
};

const ScriptOpener kScriptOpeners[] = {
    {"StartUpScript", "Quazel.js", nullptr, "Error: The script ../Quazel.js does not exist or appears to be empty.",
     false},
    {"LoadScript", "App/target.js", nullptr, "Error: The script target.js does not exist or appears to be empty.",
     false},
    {"Include", "App/target.js", "new Quazel.QuazelCore().include('target.js')",
     "Error: The script target.js does not exist or appears to be empty.", true},
    {"RequireModule", "App/target.js",
     "var m = { exports: {} }; new Quazel.QuazelCore().requireModule('target', m, m.exports); "
     "Object.keys(m.exports).length",
     "Error: Can't Find Module target", true},
};

struct ScriptFileCase {
    ScriptOpener opener;
    ScriptFault fault;
};

const char* scriptFaultName(ScriptFault fault)
{
    switch (fault) {
    case ScriptFault::Folder:
        return "Folder";
    case ScriptFault::LinkLoop:
        return "LinkLoop";
    case ScriptFault::TooLarge:
        return "TooLarge";
    }
    return "";
}

const char* scriptFaultReason(ScriptFault fault)
{
    switch (fault) {
    case ScriptFault::Folder:
        return "it is a folder";
    case ScriptFault::LinkLoop:
        return "it cannot be opened (Too many levels of symbolic links)";
    case ScriptFault::TooLarge:
        return "it is larger than 32 MiB";
    }
    return "";
}

void PrintTo(const ScriptFileCase& c, std::ostream* os)
{
    *os << c.opener.name << " " << scriptFaultName(c.fault);
}

class QZJavaScriptViewFileTest : public ScriptViewFixture, public ::testing::WithParamInterface<ScriptFileCase> {
protected:
    // Makes the faulty file at a path below the resource folder.
    void makeFaulty(const std::string& relativePath)
    {
        const fs::path path = fs::path(resourceDir_) / relativePath;
        fs::create_directories(path.parent_path());
        switch (GetParam().fault) {
        case ScriptFault::Folder:
            fs::create_directories(path);
            break;
        case ScriptFault::LinkLoop:
            fs::create_symlink(path.filename(), path);
            break;
        case ScriptFault::TooLarge:
            // Valid script text, made too large without taking room on disk.
            std::ofstream(path) << "var ran = true;//";
            fs::resize_file(path, QZTextFile::kMaxBytes + 1);
            break;
        }
    }
};

TEST_P(QZJavaScriptViewFileTest, SaysWhyRunsNothingAndGoesOn)
{
    const ScriptOpener& opener = GetParam().opener;
    makeFaulty(opener.file);
    makeView();
    if (opener.script)
        eval(opener.script);
    else if (std::string(opener.file) != "Quazel.js")
        view_->loadScriptAtPath("target.js");

    const std::string fileName = fs::path(opener.file).filename().string();
    size_t reasons = 0;
    if (opener.resolves && GetParam().fault == ScriptFault::LinkLoop) {
        reasons = loggedCount("Error: Refused to read target.js: its path cannot be resolved (Too many levels of "
                              "symbolic links)");
    } else {
        const std::string reasonLine = fileName + ": " + scriptFaultReason(GetParam().fault) + ".";
        for (const std::string& line : log_->lines())
            reasons += line.starts_with("Error: Cannot read ") && line.ends_with(reasonLine);
    }
    EXPECT_EQ(reasons, 1u) << logText();
    EXPECT_EQ(loggedCount(opener.line), 1u) << logText();
    EXPECT_EQ(eval("typeof ran"), "undefined");
    EXPECT_EQ(eval("[1, 2].length"), "2");
}

std::vector<ScriptFileCase> scriptFileCases()
{
    std::vector<ScriptFileCase> cases;
    for (const ScriptOpener& opener : kScriptOpeners) {
        for (ScriptFault fault : {ScriptFault::Folder, ScriptFault::LinkLoop, ScriptFault::TooLarge})
            cases.push_back({opener, fault});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, QZJavaScriptViewFileTest, ::testing::ValuesIn(scriptFileCases()),
                         [](const auto& info) {
                             return caseName(std::string(info.param.opener.name) + " " +
                                                 scriptFaultName(info.param.fault),
                                             info.index);
                         });

} // namespace
