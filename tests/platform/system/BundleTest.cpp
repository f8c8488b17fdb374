#include "platform/system/Bundle.h"

#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Bundle;

// The main bundle over a resource folder of the test's own; its folder and
// identifier are put back afterwards.
class BundleInfoFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath_ = Bundle::main().resourcePath();
        savedIdentifier_ = Bundle::main().bundleIdentifier();
        Bundle::main().setResourcePath(folder_.path());
    }
    void TearDown() override
    {
        Bundle::main().setResourcePath(savedPath_);
        Bundle::main().setBundleIdentifier(savedIdentifier_);
    }

    std::string infoPath() const { return folder_.file("Info.json"); }

    TemporaryFolder folder_;
    LogCapture log_;
    std::string savedPath_;
    std::string savedIdentifier_;
};

// Each key is named on one line and without a password, whatever it holds.
TEST_F(BundleInfoFileTest, ValuesThatAreNotStringsAreNamedAndLeftOut)
{
    folder_.write("Info.json", R"({"CFBundleIdentifier": 7, "TikuTestKept": "yes", "TikuTestList": [1],
                                  "TikuTestFlag": true, "TikuTestNothing": null, "Tiku\nTestObject": {},
                                  "Tiku\u0000\u001b[2K\u009b\u2028Key": 1, "http://user:se,cret@host/\u007f": 2})");
    Bundle::main().loadInfoFile();
    EXPECT_EQ(Bundle::main().bundleIdentifier(), savedIdentifier_);
    EXPECT_EQ(Bundle::main().infoValue("TikuTestKept"), "yes");
    for (const char* key : {"TikuTestList", "TikuTestFlag", "TikuTestNothing"})
        EXPECT_FALSE(Bundle::main().hasInfoValue(key)) << key;
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{
                  "Warning: Info.json: the value of \"CFBundleIdentifier\" is a number, not a string; ignored.",
                  "Warning: Info.json: the value of \"Tiku??[2K??Key\" is a number, not a string; ignored.",
                  "Warning: Info.json: the value of \"Tiku?TestObject\" is an object, not a string; ignored.",
                  "Warning: Info.json: the value of \"TikuTestFlag\" is a boolean, not a string; ignored.",
                  "Warning: Info.json: the value of \"TikuTestList\" is an array, not a string; ignored.",
                  "Warning: Info.json: the value of \"TikuTestNothing\" is null, not a string; ignored.",
                  "Warning: Info.json: the value of \"http://***@host/?\" is a number, not a string; ignored.",
              }))
        << log_.text();
}

struct UnreadableInfoCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
};

void PrintTo(const UnreadableInfoCase& c, std::ostream* os)
{
    *os << c.name;
}

class BundleUnreadableInfoFileTest : public BundleInfoFileTest,
                                     public ::testing::WithParamInterface<UnreadableInfoCase> {};

// The run goes on with the settings' defaults, saying why.
TEST_P(BundleUnreadableInfoFileTest, IsNamedInOneLineAndLeftOut)
{
    GetParam().make(infoPath());
    Bundle::main().loadInfoFile();
    EXPECT_EQ(Bundle::main().bundleIdentifier(), savedIdentifier_);
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"Warning: Cannot read " + infoPath() + ": " + GetParam().reason +
                                                     "; the settings keep their defaults."});
}

INSTANTIATE_TEST_SUITE_P(
    Table, BundleUnreadableInfoFileTest,
    ::testing::Values(
        UnreadableInfoCase{"Folder", [](const std::string& path) { fs::create_directories(path); }, "it is a folder"},
        UnreadableInfoCase{"LinkLoop", [](const std::string& path) { fs::create_symlink("Info.json", path); },
                           "it cannot be opened (Too many levels of symbolic links)"},
        UnreadableInfoCase{"TooLarge",
                           [](const std::string& path) {
                               std::ofstream(path) << "{}";
                               fs::resize_file(path, Bundle::kMaxInfoFileBytes + 1);
                           },
                           "it is larger than 1 MiB"}),
    [](const auto& info) { return caseName(info.param.name, info.index); });

TEST_F(BundleInfoFileTest, AMissingFileIsNoFault)
{
    Bundle::main().loadInfoFile();
    EXPECT_EQ(Bundle::main().bundleIdentifier(), savedIdentifier_);
    EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

} // namespace
