#include "platform/GuardedCall.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct GuardedCase {
    const char* name;
    std::function<void()> callback;
    bool returnedNormally;
    const char* loggedLine; // none when nothing is logged
};

void PrintTo(const GuardedCase& c, std::ostream* out)
{
    *out << c.name;
}

class GuardedCallTest : public ::testing::TestWithParam<GuardedCase> {};

TEST_P(GuardedCallTest, AnExceptionEndsTheCallWithOneLogLine)
{
    std::vector<std::string> lines;
    platform::Log::setSink([&](std::string_view line) { lines.emplace_back(line); });
    const bool normal = platform::guardedCall("Worker: the job", GetParam().callback);
    platform::Log::setSink(nullptr);
    EXPECT_EQ(normal, GetParam().returnedNormally);
    if (GetParam().loggedLine)
        EXPECT_EQ(lines, std::vector<std::string>{GetParam().loggedLine});
    else
        EXPECT_TRUE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedCallTest,
    ::testing::Values(GuardedCase{"Returns", [] {}, true, nullptr},
                      GuardedCase{"Empty", nullptr, true, nullptr},
                      GuardedCase{"StandardException", [] { throw std::runtime_error("disk gone"); }, false,
                                  "Worker: the job threw: disk gone"},
                      GuardedCase{"AnythingElse", [] { throw 7; }, false, "Worker: the job threw an unknown exception"}),
    [](const ::testing::TestParamInfo<GuardedCase>& info) { return std::string(info.param.name); });

} // namespace
