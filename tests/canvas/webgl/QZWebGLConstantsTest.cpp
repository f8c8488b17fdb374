/*
 * Checks the table of number constants that QZWebGLConstants exposes: its size, that each entry is
 * a plain number constant, that no name repeats, where chosen names sit, and what values they
 * carry. Lookups go through find, and indexOf turns its result back into a position by pointer
 * difference against members, so the order checks rely on find returning a pointer into that same
 * array. The last test covers appendedTo, which builds at compile time one array holding a
 * binding's own members followed by all the constants.
 */
#include "canvas/webgl/QZWebGLConstants.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace {

// Gives the position of name in members, or kCount when find has no entry, so callers can assert
// the index is below kCount before indexing; a name stored at members[38] yields 38.
std::size_t indexOf(std::string_view name)
{
    const QZBindingMember* member = QZWebGLConstants::find(name);
    return member ? static_cast<std::size_t>(member - QZWebGLConstants::members.data()) : QZWebGLConstants::kCount;
}

TEST(QZWebGLConstantsTest, HasThreeHundredNineNamedNumberConstants)
{
    // The count is fixed at 309, so adding or dropping a constant means updating this number
    // together with the absolute positions below, such as BROWSER_DEFAULT_WEBGL at 308 as the last
    // entry.
    EXPECT_EQ(QZWebGLConstants::members.size(), 309u);
    for (const QZBindingMember& member : QZWebGLConstants::members) {
        // ASSERT ends the test before the next line builds a std::string_view from a null pointer.
        ASSERT_NE(member.name, nullptr);
        EXPECT_NE(std::string_view(member.name), "");
        EXPECT_EQ(member.kind, QZBindingMember::Kind::Constant) << member.name;
        EXPECT_EQ(member.stringValue, nullptr) << member.name;
        EXPECT_EQ(member.function, nullptr) << member.name;
        EXPECT_EQ(member.getter, nullptr) << member.name;
        EXPECT_EQ(member.setter, nullptr) << member.name;
    }
}

TEST(QZWebGLConstantsTest, NoNameTwice)
{
    std::set<std::string> seen;
    // insert returns false in .second for a name already in the set, and the message then names
    // the repeated entry.
    for (const QZBindingMember& member : QZWebGLConstants::members)
        EXPECT_TRUE(seen.insert(member.name).second) << "twice: " << member.name;
}

// One expected entry for the order test: the name that members[index] must hold.
struct Position {
    const char* name;
    std::size_t index;
};

class QZWebGLConstantsOrderTest : public ::testing::TestWithParam<Position> {};

TEST_P(QZWebGLConstantsOrderTest, SitsAtItsPlace)
{
    // Keeps members[index] on the next line from reading past the array when an index is kCount or
    // more.
    ASSERT_LT(GetParam().index, QZWebGLConstants::kCount);
    EXPECT_STREQ(QZWebGLConstants::members[GetParam().index].name, GetParam().name);
}

// Pins a sample of absolute positions, from the first entry at 0 to BROWSER_DEFAULT_WEBGL at 308,
// the last of the 309; the entries named "0" and "1" sit at 3 and 4, between COLOR_BUFFER_BIT and
// POINTS.
INSTANTIATE_TEST_SUITE_P(Spots, QZWebGLConstantsOrderTest,
                         ::testing::Values(Position{"DEPTH_BUFFER_BIT", 0}, Position{"STENCIL_BUFFER_BIT", 1},
                                           Position{"COLOR_BUFFER_BIT", 2}, Position{"0", 3}, Position{"1", 4},
                                           Position{"POINTS", 5}, Position{"TRIANGLE_FAN", 11}, Position{"ZERO", 12},
                                           Position{"FUNC_ADD", 23}, Position{"BLEND_COLOR", 37},
                                           Position{"ARRAY_BUFFER", 38}, Position{"TEXTURE_2D", 51},
                                           Position{"NO_ERROR", 61}, Position{"BYTE", 120}, Position{"FIXED", 127},
                                           Position{"UNPACK_FLIP_Y_WEBGL", 304},
                                           Position{"BROWSER_DEFAULT_WEBGL", 308}),
                         [](const ::testing::TestParamInfo<Position>& info) {
                             // Builds test names such as at_0_DEPTH_BUFFER_BIT or at_3_0; every
                             // name and index here is made of letters, digits and underscores, as
                             // gtest parameter names must be.
                             return std::string("at_") + std::to_string(info.param.index) + "_" + info.param.name;
                         });

// Pairs that must come one right after the other.
struct Neighbours {
    const char* first;
    const char* second;
};

class QZWebGLConstantsNeighbourTest : public ::testing::TestWithParam<Neighbours> {};

TEST_P(QZWebGLConstantsNeighbourTest, FollowEachOther)
{
    // Only relative order is checked here, so these pairs keep holding if entries are inserted
    // elsewhere in the table; a missing first name gives kCount and stops at the assert.
    std::size_t first = indexOf(GetParam().first);
    ASSERT_LT(first, QZWebGLConstants::kCount) << GetParam().first;
    EXPECT_EQ(indexOf(GetParam().second), first + 1);
}

// Among the pairs, FIXED must sit between FLOAT and DEPTH_COMPONENT, TEXTURE0 right after
// MAX_CUBE_MAP_TEXTURE_SIZE, and UNPACK_FLIP_Y_WEBGL right after INVALID_FRAMEBUFFER_OPERATION.
INSTANTIATE_TEST_SUITE_P(Pairs, QZWebGLConstantsNeighbourTest,
                         ::testing::Values(Neighbours{"UNSIGNED_INT", "FLOAT"}, Neighbours{"FLOAT", "FIXED"},
                                           Neighbours{"FIXED", "DEPTH_COMPONENT"},
                                           Neighbours{"VERSION", "EXTENSIONS"},
                                           Neighbours{"MAX_CUBE_MAP_TEXTURE_SIZE", "TEXTURE0"},
                                           Neighbours{"TEXTURE31", "ACTIVE_TEXTURE"},
                                           Neighbours{"COMPILE_STATUS", "INFO_LOG_LENGTH"},
                                           Neighbours{"DEPTH_COMPONENT16", "STENCIL_INDEX"},
                                           Neighbours{"STENCIL_INDEX8", "DEPTH_STENCIL"},
                                           Neighbours{"STENCIL_ATTACHMENT", "DEPTH_STENCIL_ATTACHMENT"},
                                           Neighbours{"DEPTH_STENCIL_ATTACHMENT", "NONE"},
                                           Neighbours{"INVALID_FRAMEBUFFER_OPERATION", "UNPACK_FLIP_Y_WEBGL"}),
                         [](const ::testing::TestParamInfo<Neighbours>& info) {
                             // Names such as UNSIGNED_INT_then_FLOAT.
                             return std::string(info.param.first) + "_then_" + info.param.second;
                         });

TEST(QZWebGLConstantsTest, AllThirtyTwoTextureUnitsInOrder)
{
    std::size_t first = indexOf("TEXTURE0");
    // A missing TEXTURE0 gives first == kCount and fails here; otherwise this makes sure all 32
    // slots from first to first + 31 exist before they are read.
    ASSERT_LT(first + 31, QZWebGLConstants::kCount);
    for (int unit = 0; unit < 32; ++unit) {
        const QZBindingMember& member = QZWebGLConstants::members[first + unit];
        EXPECT_EQ(std::string(member.name), "TEXTURE" + std::to_string(unit));
        // Values rise by one per unit from 0x84C0: TEXTURE7 at first + 7 holds 0x84C7 and
        // TEXTURE31 holds 0x84DF.
        EXPECT_EQ(member.numberValue, 0x84C0 + unit) << member.name;
    }
}

struct Expected {
    const char* name;
    double value;
};

class QZWebGLConstantsValueTest : public ::testing::TestWithParam<Expected> {};

TEST_P(QZWebGLConstantsValueTest, ReadsItsValue)
{
    const QZBindingMember* member = QZWebGLConstants::find(GetParam().name);
    ASSERT_NE(member, nullptr) << GetParam().name;
    // numberValue is a double; every expected value here is a small integer, which a double holds
    // exactly, so exact equality is the right comparison.
    EXPECT_EQ(member->numberValue, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QZWebGLConstantsValueTest,
    ::testing::Values(
        Expected{"DEPTH_BUFFER_BIT", 0x0100}, Expected{"STENCIL_BUFFER_BIT", 0x0400},
        Expected{"COLOR_BUFFER_BIT", 0x4000}, Expected{"0", 0}, Expected{"1", 1}, Expected{"POINTS", 0},
        Expected{"TRIANGLES", 0x0004}, Expected{"ZERO", 0}, Expected{"ONE", 1}, Expected{"SRC_ALPHA", 0x0302},
        Expected{"ONE_MINUS_SRC_ALPHA", 0x0303}, Expected{"FUNC_ADD", 0x8006}, Expected{"ARRAY_BUFFER", 0x8892},
        Expected{"ELEMENT_ARRAY_BUFFER", 0x8893}, Expected{"STATIC_DRAW", 0x88E4}, Expected{"TEXTURE_2D", 0x0DE1},
        Expected{"BLEND", 0x0BE2}, Expected{"DEPTH_TEST", 0x0B71}, Expected{"NO_ERROR", 0},
        Expected{"INVALID_ENUM", 0x0500}, Expected{"UNPACK_ALIGNMENT", 0x0CF5}, Expected{"UNSIGNED_BYTE", 0x1401},
        Expected{"FLOAT", 0x1406}, Expected{"FIXED", 0x140C}, Expected{"RGB", 0x1907}, Expected{"RGBA", 0x1908},
        Expected{"FRAGMENT_SHADER", 0x8B30}, Expected{"VERTEX_SHADER", 0x8B31},
        Expected{"MAX_VERTEX_ATTRIBS", 0x8869}, Expected{"COMPILE_STATUS", 0x8B81}, Expected{"LINK_STATUS", 0x8B82},
        Expected{"INFO_LOG_LENGTH", 0x8B84}, Expected{"SHADER_COMPILER", 0x8DFA},
        Expected{"NUM_SHADER_BINARY_FORMATS", 0x8DF9}, Expected{"EXTENSIONS", 0x1F03}, Expected{"NEAREST", 0x2600},
        Expected{"LINEAR", 0x2601}, Expected{"CLAMP_TO_EDGE", 0x812F}, Expected{"TEXTURE0", 0x84C0},
        Expected{"TEXTURE7", 0x84C7}, Expected{"TEXTURE31", 0x84DF}, Expected{"FRAMEBUFFER", 0x8D40},
        Expected{"RENDERBUFFER", 0x8D41}, Expected{"STENCIL_INDEX", 0x1901}, Expected{"STENCIL_INDEX8", 0x8D48},
        Expected{"DEPTH_STENCIL", 0x84F9}, Expected{"COLOR_ATTACHMENT0", 0x8CE0},
        Expected{"DEPTH_STENCIL_ATTACHMENT", 0x821A}, Expected{"NONE", 0}, Expected{"FRAMEBUFFER_COMPLETE", 0x8CD5},
        Expected{"INVALID_FRAMEBUFFER_OPERATION", 0x0506}, Expected{"UNPACK_FLIP_Y_WEBGL", 0x9240},
        Expected{"UNPACK_PREMULTIPLY_ALPHA_WEBGL", 0x9241}, Expected{"CONTEXT_LOST_WEBGL", 0x9242},
        Expected{"UNPACK_COLORSPACE_CONVERSION_WEBGL", 0x9243}, Expected{"BROWSER_DEFAULT_WEBGL", 0x9244}),
    [](const ::testing::TestParamInfo<Expected>& info) { return std::string(info.param.name); });

// find matches whole, case-sensitive names only: a lower-case spelling, a prefix of TEXTURE_2D and
// the empty string all miss, and "2" misses even though "0" and "1" are entries.
TEST(QZWebGLConstantsTest, FindsOnlyExactNames)
{
    EXPECT_EQ(QZWebGLConstants::find("texture_2d"), nullptr);
    EXPECT_EQ(QZWebGLConstants::find("TEXTURE_2"), nullptr);
    EXPECT_EQ(QZWebGLConstants::find(""), nullptr);
    EXPECT_EQ(QZWebGLConstants::find("2"), nullptr);
    // Extension constants live on their extension objects, not the context.
    EXPECT_EQ(QZWebGLConstants::find("VERTEX_ARRAY_BINDING_OES"), nullptr);
    EXPECT_EQ(QZWebGLConstants::find("HALF_FLOAT_OES"), nullptr);
}

TEST(QZWebGLConstantsTest, AppendsAfterABindingsOwnMembers)
{
    // appendedTo is constexpr, so the joined array is built at compile time; the binding's own
    // members come first, unchanged, then the constants in table order.
    constexpr auto all = QZWebGLConstants::appendedTo(
        std::array<QZBindingMember, 2>{QZConstant("own", 7), QZConstant("other", "text")});
    // A wrong joined length breaks the build through static_assert instead of failing at run time.
    static_assert(all.size() == 2 + QZWebGLConstants::kCount);
    EXPECT_STREQ(all[0].name, "own");
    EXPECT_EQ(all[0].numberValue, 7);
    EXPECT_STREQ(all[1].stringValue, "text");
    // Constant number index lands at 2 + index, so DEPTH_BUFFER_BIT sits at all[2].
    for (std::size_t index = 0; index < QZWebGLConstants::kCount; ++index) {
        EXPECT_STREQ(all[2 + index].name, QZWebGLConstants::members[index].name);
        EXPECT_EQ(all[2 + index].numberValue, QZWebGLConstants::members[index].numberValue);
    }
}

} // namespace
