#include "host/QZNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr uint32_t kUint32Max = std::numeric_limits<uint32_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr uint64_t kUint64Max = std::numeric_limits<uint64_t>::max();

// One input, what each target type makes of it.
struct CheckedIntegerCase {
    const char* name;
    double input;
    int32_t asInt32;
    uint32_t asUint32;
    int64_t asInt64;
    uint64_t asUint64;
    uint8_t asUint8;
};

const CheckedIntegerCase kCheckedIntegerCases[] = {
    {"NaN", kNaN, 0, 0, 0, 0, 0},
    {"PlusInfinity", kInfinity, kInt32Max, kUint32Max, kInt64Max, kUint64Max, 255},
    {"MinusInfinity", -kInfinity, kInt32Min, 0, kInt64Min, 0, 0},
    {"Huge", 1e300, kInt32Max, kUint32Max, kInt64Max, kUint64Max, 255},
    {"HugeNegative", -1e300, kInt32Min, 0, kInt64Min, 0, 0},
    {"Zero", 0, 0, 0, 0, 0, 0},
    {"NegativeZero", -0.0, 0, 0, 0, 0, 0},
    {"MinusOne", -1, -1, 0, -1, 0, 0},
    {"SmallNegativeFraction", -0.5, 0, 0, 0, 0, 0},
    {"FractionDropped", 2.9, 2, 2, 2, 2, 2},
    {"NegativeFractionTowardsZero", -2.9, -2, 0, -2, 0, 0},
    {"ByteEdge", 255.9, 255, 255, 255, 255, 255},
    {"PastByte", 256, 256, 256, 256, 256, 255},
    {"Int32MaxWithFraction", 2147483647.5, kInt32Max, 2147483647u, 2147483647, 2147483647u, 255},
    {"PastInt32", 2147483648.0, kInt32Max, 2147483648u, 2147483648, 2147483648u, 255},
    {"Int32MinWithFraction", -2147483648.9, kInt32Min, 0, -2147483648, 0, 0},
    {"PastInt32Min", -2147483649.0, kInt32Min, 0, -2147483649, 0, 0},
    {"Uint32MaxWithFraction", 4294967295.9, kInt32Max, kUint32Max, 4294967295, 4294967295u, 255},
    {"PastUint32", 4294967296.0, kInt32Max, kUint32Max, 4294967296, 4294967296u, 255},
    // 2^63 is what int64 max becomes as a double: one past the range.
    {"TwoToThe63", 9223372036854775808.0, kInt32Max, kUint32Max, kInt64Max, 9223372036854775808u, 255},
    {"LargestDoubleBelow2To63", 9223372036854774784.0, kInt32Max, kUint32Max, 9223372036854774784, 9223372036854774784u, 255},
    {"MinusTwoToThe63", -9223372036854775808.0, kInt32Min, 0, kInt64Min, 0, 0},
    {"PastInt64Min", -9223372036854777856.0, kInt32Min, 0, kInt64Min, 0, 0},
    {"TwoToThe64", 18446744073709551616.0, kInt32Max, kUint32Max, kInt64Max, kUint64Max, 255},
    {"LargestDoubleBelow2To64", 18446744073709549568.0, kInt32Max, kUint32Max, kInt64Max, 18446744073709549568u, 255},
};

class CheckedIntegerTest : public ::testing::TestWithParam<CheckedIntegerCase> {};

TEST_P(CheckedIntegerTest, ConvertsToEveryWidth)
{
    const CheckedIntegerCase& c = GetParam();
    EXPECT_EQ(QZCheckedInteger<int32_t>(c.input), c.asInt32);
    EXPECT_EQ(QZCheckedInteger<uint32_t>(c.input), c.asUint32);
    EXPECT_EQ(QZCheckedInteger<int64_t>(c.input), c.asInt64);
    EXPECT_EQ(QZCheckedInteger<uint64_t>(c.input), c.asUint64);
    EXPECT_EQ(QZCheckedInteger<uint8_t>(c.input), c.asUint8);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedIntegerTest, ::testing::ValuesIn(kCheckedIntegerCases),
    [](const ::testing::TestParamInfo<CheckedIntegerCase>& info) { return std::string(info.param.name); });

struct CheckedFloatCase {
    const char* name;
    double input;
    float expected; // NaN means NaN
};

const CheckedFloatCase kCheckedFloatCases[] = {
    {"NaN", kNaN, std::numeric_limits<float>::quiet_NaN()},
    {"Plain", 1.5, 1.5f},
    {"Negative", -2.25, -2.25f},
    {"PlusInfinity", kInfinity, std::numeric_limits<float>::infinity()},
    {"MinusInfinity", -kInfinity, -std::numeric_limits<float>::infinity()},
    {"PastFloatRange", 1e300, std::numeric_limits<float>::infinity()},
    {"PastFloatRangeNegative", -1e300, -std::numeric_limits<float>::infinity()},
    {"FloatMax", double(std::numeric_limits<float>::max()), std::numeric_limits<float>::max()},
    {"Tiny", 1e-300, 0.0f},
};

class CheckedFloatTest : public ::testing::TestWithParam<CheckedFloatCase> {};

TEST_P(CheckedFloatTest, Converts)
{
    const CheckedFloatCase& c = GetParam();
    const float result = QZCheckedFloat(c.input);
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(result));
    else
        EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckedFloatTest, ::testing::ValuesIn(kCheckedFloatCases),
    [](const ::testing::TestParamInfo<CheckedFloatCase>& info) { return std::string(info.param.name); });

} // namespace
