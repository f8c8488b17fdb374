#include "host/QZEncodedNumber.h"

#include "host/QZScriptValue.h"
#include "host/ScriptTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// The engine this is built with must pass the check: if it fails, every
// number argument takes the slow engine call again, silently but for one
// log line.
TEST(QZEncodedNumber, TheEngineEncodingIsConfirmed)
{
    ScriptTestContext script;
    EXPECT_TRUE(QZEncodedNumber::confirm(script.get()));
}

struct EncodedCase {
    const char* name;
    const char* script;
};

// Numbers the engine makes along different paths: parsed literals, the
// interpreter's and the optimising compilers' integer and double results,
// typed array reads, and values of every other kind (which read as none).
const EncodedCase kEncodedCases[] = {
    {"Integer", "42"},
    {"NegativeZero", "-0"},
    {"IntegerOverflowToDouble", "0x7fffffff + 1"},
    {"Fraction", "1 / 3"},
    {"NaN", "0 / 0"},
    {"Infinity", "1 / 0"},
    {"SmallestDouble", "Number.MIN_VALUE"},
    {"LoopSum", "(function () { var s = 0; for (var i = 0; i < 20000; i++) s += 0.1; return s; })()"},
    {"LoopIntegers", "(function () { var s = 0; for (var i = 0; i < 20000; i++) s = (s + i) | 0; return s; })()"},
    {"Float32Read", "new Float32Array([2.5])[0]"},
    {"Float64Read", "new Float64Array([-1e-310])[0]"},
    {"Uint32Read", "new Uint32Array([4294967295])[0]"},
    {"MathResult", "Math.sqrt(2)"},
    {"String", "'12'"},
    {"Boolean", "true"},
    {"Null", "null"},
    {"Undefined", "undefined"},
    {"Object", "({ valueOf: function () { return 3; } })"},
    {"BigInt", "10n"},
    {"Symbol", "Symbol('s')"},
};

class EncodedNumberTest : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedNumberTest, ReadsNumbersAsTheEngineDoesAndRefusesTheRest)
{
    ScriptTestContext script;
    ASSERT_TRUE(QZEncodedNumber::confirm(script.get()));
    JSValueRef value = script.evaluate(GetParam().script);
    const std::optional<double> read = QZEncodedNumber::read(script.get(), value);
    if (!JSValueIsNumber(script.get(), value)) {
        EXPECT_FALSE(read) << *read;
        return;
    }
    ASSERT_TRUE(read);
    const double engine = JSValueToNumber(script.get(), value, nullptr);
    if (std::isnan(engine)) {
        EXPECT_TRUE(std::isnan(*read)) << *read;
        return;
    }
    EXPECT_EQ(*read, engine);
    EXPECT_EQ(std::signbit(*read), std::signbit(engine));
}

INSTANTIATE_TEST_SUITE_P(Table, EncodedNumberTest, ::testing::ValuesIn(kEncodedCases),
    [](const ::testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

TEST(QZEncodedNumber, WithoutAContextNothingIsCheckedOrRead)
{
    EXPECT_FALSE(QZEncodedNumber::decode(nullptr));
    // A null context answers the result of a check already run, and runs none.
    ScriptTestContext script;
    const bool confirmed = QZEncodedNumber::confirm(script.get());
    EXPECT_EQ(QZEncodedNumber::confirm(nullptr), confirmed);
}

} // namespace
