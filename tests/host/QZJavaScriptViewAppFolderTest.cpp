// Scripts read files of the application folder only: XMLHttpRequest,
// include and requireModule refuse every path that leaves it, however it is
// written, as if the file did not exist.
#include "canvas/CanvasTestSupport.h"
#include "platform/runloop/RunLoop.h"
#include "services/audio/AudioTestSupport.h"
#include "support/ScriptViewFixture.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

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
    EXPECT_EQ(readWithRequest(path), "0:|0:");
    EXPECT_EQ(logText().find("Error: Refused to read ") != std::string::npos, GetParam().refused) << logText();
    // The request's own failure line says why, rather than name an empty path.
    EXPECT_EQ(logText().find(" failed: : "), std::string::npos) << logText();
    if (GetParam().refused) {
        EXPECT_NE(logText().find(" failed: no file was named: the path was refused"), std::string::npos) << logText();
    }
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

// A path with a NUL names no file, although the file system would read it
// only up to the NUL, which names a file that is there: whatever reads it
// finds nothing.
TEST_F(QZJavaScriptViewAppFolderTest, APathWithANulReadsAsAMissingFile)
{
    const std::vector<uint8_t> png = canvastest::pngBytes(2, 2, {255, 0, 0, 255});
    writeResource("App/img.png", std::string(png.begin(), png.end()));
    audiotest::writeToneWav(resourceDir_ + "/App/tone.wav", 1, 8000, 8000); // 1.0 s
    const std::string font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    const bool haveFont = std::filesystem::exists(font);
    if (haveFont)
        std::filesystem::copy_file(font, resourceDir_ + "/App/sans.ttf");
    struct Case {
        const char* name;
        // Sets `result` once what it starts has ended.
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"asynchronous request",
         "var x = new Quazel.HttpRequest(); x.onloadend = function () { result = x.status + ':' + x.responseText; };"
         "x.open('GET', 'data/hello.txt\\u0000.png'); x.send();",
         "0:"},
        {"synchronous request",
         "var s = new Quazel.HttpRequest(); s.open('GET', 'data/hello.txt\\u0000.png', false); s.send();"
         "result = s.status + ':' + s.responseText;",
         "0:"},
        {"script", "result = q.include('lib.js\\u0000.png') + ',' + typeof included;", "false,undefined"},
        {"module", "var m = { exports: {} }; q.requireModule('mod.js\\u0000', m, m.exports); result = String(m.exports.inside);",
         "undefined"},
        {"image",
         "var img = new Quazel.Image(); img.onload = function () { result = img.width + 'x' + img.height; };"
         "img.onerror = function () { result = 'error'; }; img.src = 'img.png\\u0000.jpg';",
         "0x0"},
        {"sound",
         "var a = new Quazel.Audio('tone.wav\\u0000.mp3');"
         "a.oncanplaythrough = function () { result = String(a.duration); }; a.load();",
         "0"},
        {"font", "q.loadFont('sans.ttf\\u0000.otf'); result = 'asked';", "asked"},
    };
    eval("var q = new Quazel.QuazelCore();");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        eval("var result = undefined;");
        eval(c.script);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { tick(1); return evalBool("result !== undefined"); }, kGenerousSeconds));
        EXPECT_EQ(eval("result"), c.result);
        EXPECT_NE(logText().find(": its path holds a NUL character"), std::string::npos) << logText();
    }
    EXPECT_EQ(logText().find("Loaded Font"), std::string::npos) << logText();
    if (haveFont) {
        eval("q.loadFont('sans.ttf');");
        EXPECT_TRUE(logged("Loaded Font: LiberationSans")) << logText();
    }
}

TEST_F(QZJavaScriptViewAppFolderTest, TheStartUpScriptNextToTheFolderStillLoads)
{
    writeResource("Quazel.js", "var startedUp = 'yes';");
    destroyView();
    makeView();
    EXPECT_EQ(eval("startedUp"), "yes");
}

} // namespace
