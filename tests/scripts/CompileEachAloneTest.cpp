// The check that compiles each grouped file alone: a build folder whose
// compile database gives it nothing to check fails, so that a step that
// breaks the database cannot pass for a clean check.
#include "support/CommandRun.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CompileEachAloneTest, ADatabaseWithNothingToCheckFails)
{
    struct Case {
        const char* name;
        const char* database;
    };
    const Case cases[] = {
        {"empty", "[]"},
        {"another project's file only",
         R"([{"directory": "/tmp", "file": "/tmp/other.cpp", "arguments": ["c++", "-c", "/tmp/other.cpp", "-o", "other.o"]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder build;
        build.write("compile_commands.json", c.database);
        const CommandRun run = CommandRun::of(std::string(TIKU_SOURCE_DIR) + "/scripts/compile-each-alone " + build.path());
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("nothing to check"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("0 of 0"), std::string::npos) << run.output;
    }
}

} // namespace
