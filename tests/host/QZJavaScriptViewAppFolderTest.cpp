// Scripts read files of the application folder only: XMLHttpRequest,
// include and requireModule refuse every path that leaves it, however it is
// written, as if the file did not exist.
#include "platform/runloop/RunLoop.h"
#include "support/ScriptViewFixture.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace {

using platform::RunLoop;

constexpr double kGenerousSeconds = 30;

struct EscapeCase {
    const char* name;
    // Relative to the application folder; "<root>" stands for the resource
    // folder's absolute path (the application folder's parent).
    const char* path;
    // An absolute path under "file://" names a file below the folder, which
    // simply does not exist: nothing is refused.
    bool refused = true;
};

void PrintTo(const EscapeCase& c, std::ostream* out)
{
    *out << c.name;
}

class QZJavaScriptViewAppFolderTest : public ScriptViewFixture, public ::testing::WithParamInterface<EscapeCase> {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        // Next to the application folder, where the start-up script lives.
        writeResource("secret.txt", "SECRET");
        writeResource("secret.js", "var leaked = true; exports.leaked = true;");
        writeResource("App/data/hello.txt", "hello");
        writeResource("App/lib.js", "var included = true;");
        writeResource("App/mod.js", "exports.inside = true;");
        namespace fs = std::filesystem;
        fs::create_symlink(fs::path(resourceDir_) / "secret.txt", fs::path(resourceDir_) / "App/link.txt");
        fs::create_symlink(fs::path(resourceDir_) / "secret.js", fs::path(resourceDir_) / "App/link.js");
        fs::create_directory_symlink(fs::path(resourceDir_), fs::path(resourceDir_) / "App/up");
        makeView();
    }

    std::string expand(const std::string& path) const
    {
        const std::string marker = "<root>";
        const size_t at = path.find(marker);
        return at == std::string::npos ? path : path.substr(0, at) + resourceDir_ + path.substr(at + marker.size());
    }

    // Asynchronous and synchronous reads; "status:text" of each.
    std::string readWithRequest(const std::string& path)
    {
        eval("var done = false; var a = new Quazel.HttpRequest(); a.onloadend = function () { done = true; };"
             "a.open('GET', '" + path + "'); a.send();");
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return evalBool("done"); }, kGenerousSeconds));
        return eval("var s = new Quazel.HttpRequest(); s.open('GET', '" + path + "', false); s.send();"
                    "a.status + ':' + a.responseText + '|' + s.status + ':' + s.responseText");
    }
};

TEST_P(QZJavaScriptViewAppFolderTest, APathThatLeavesTheFolderReadsAsAMissingFile)
{
    const std::string path = expand(GetParam().path);
    EXPECT_EQ(readWithRequest(path), "0:null|0:null");
    EXPECT_EQ(logText().find("Error: Refused to read ") != std::string::npos, GetParam().refused) << logText();
}

const EscapeCase kRequestCases[] = {
    {"DotDot", "../secret.txt"},
    {"DotDotInside", "data/../../secret.txt"},
    {"EncodedDots", "%2e%2e/secret.txt"},
    {"EncodedDotsUpperCase", "data/%2E%2E/%2e%2E/secret.txt"},
    {"EncodedSlash", "..%2fsecret.txt"},
    {"FileUrlWithoutHost", "file:///../secret.txt"},
    {"FileUrlOfLocalhost", "file://localhost<root>/secret.txt", false},
    {"FileUrlOfLocalhostDotDot", "file://localhost/../secret.txt"},
    {"SymbolicLinkToAFile", "link.txt"},
    {"SymbolicLinkToAFolder", "up/secret.txt"},
};

INSTANTIATE_TEST_SUITE_P(Table, QZJavaScriptViewAppFolderTest, ::testing::ValuesIn(kRequestCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST_F(QZJavaScriptViewAppFolderTest, FilesInsideTheFolderStillRead)
{
    EXPECT_EQ(readWithRequest("data/hello.txt"), "200:hello|200:hello");
    EXPECT_EQ(readWithRequest("data/../data/./hello.txt"), "200:hello|200:hello");
    EXPECT_EQ(readWithRequest("file:///data/hello.txt"), "200:hello|200:hello");
    EXPECT_EQ(readWithRequest("file://localhost/data/hello.txt"), "200:hello|200:hello");
    EXPECT_EQ(logText().find("Refused"), std::string::npos) << logText();
}

TEST_F(QZJavaScriptViewAppFolderTest, IncludeEvaluatesOnlyFilesOfTheFolder)
{
    eval("var q = new Quazel.QuazelCore();");
    for (const char* path : {"../secret.js", "lib/../../secret.js", "link.js", "up/secret.js"}) {
        EXPECT_EQ(eval(std::string("q.include('") + path + "')"), "false") << path;
        EXPECT_TRUE(logged("Error: Refused to read " + std::string(path) + ": it lies outside the application folder"))
            << logText();
        EXPECT_TRUE(logged("Error: The script " + std::string(path) + " does not exist or appears to be empty."));
    }
    EXPECT_EQ(eval("typeof leaked"), "undefined");
    EXPECT_EQ(eval("q.include('lib.js') + ',' + included"), "true,true");
}

TEST_F(QZJavaScriptViewAppFolderTest, RequireModuleLoadsOnlyModulesOfTheFolder)
{
    eval("var q = new Quazel.QuazelCore();");
    for (const char* id : {"../secret", "link", "up/secret"}) {
        eval(std::string("var m = { exports: {} }; q.requireModule('") + id + "', m, m.exports);");
        EXPECT_EQ(eval("m.exports.leaked === undefined"), "true") << id;
        EXPECT_TRUE(logged("Error: Can't Find Module " + std::string(id))) << logText();
    }
    EXPECT_EQ(eval("var m = { exports: {} }; q.requireModule('mod', m, m.exports); m.exports.inside"), "true");
}

TEST_F(QZJavaScriptViewAppFolderTest, TheStartUpScriptNextToTheFolderStillLoads)
{
    writeResource("Quazel.js", "var startedUp = 'yes';");
    destroyView();
    makeView();
    EXPECT_EQ(eval("startedUp"), "yes");
}

} // namespace
