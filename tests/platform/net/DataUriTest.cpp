/*
 * Table-driven tests of DataUri::decode, which takes a whole data: URI and returns its payload
 * bytes, or no value when it refuses the URI. Each case gives an input and either the expected
 * bytes as a string or nullopt for a refusal.
 */
#include "platform/net/DataUri.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using platform::DataUri;

struct DataUriCase {
    const char* name;
    std::string uri;
    std::optional<std::string> expected;
};

void PrintTo(const DataUriCase& c, std::ostream* out)
{
    *out << c.name;
}

class DataUriTest : public ::testing::TestWithParam<DataUriCase> {};

TEST_P(DataUriTest, Decodes)
{
    const auto decoded = DataUri::decode(GetParam().uri);
    if (!GetParam().expected) {
        EXPECT_FALSE(decoded);
        return;
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *GetParam().expected);
}

// The base64 marker matches in any case. Padding may be left off. Whitespace and percent escapes
// are undone, and the URL-safe alphabet is accepted. A foreign character, data after padding, or a
// single leftover character of six bits is refused. Plain payloads are percent-decoded, but a %
// not followed by two hex digits stays as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataUriTest,
    ::testing::Values(DataUriCase{"Base64", "data:image/png;base64,aGVsbG8=", "hello"},
                      DataUriCase{"Base64WithoutPadding", "data:;base64,aGVsbG8", "hello"},
                      DataUriCase{"Base64WithSpaces", "data:text/plain;base64,aGVs\n bG8=", "hello"},
                      DataUriCase{"Base64UpperCaseMarker", "data:text/plain;BASE64,aGk=", "hi"},
                      DataUriCase{"Base64PercentEncoded", "data:;base64,aGk%3D", "hi"},
                      DataUriCase{"Base64UrlAlphabet", "data:;base64,-_8=", std::string("\xfb\xff", 2)},
                      DataUriCase{"Base64BadCharacter", "data:;base64,aGk*", std::nullopt},
                      DataUriCase{"Base64DataAfterPadding", "data:;base64,aG=k", std::nullopt},
                      DataUriCase{"Base64LoneSixBits", "data:;base64,a", std::nullopt},
                      DataUriCase{"Plain", "data:,hello%20world", "hello world"},
                      DataUriCase{"PlainWithCharset", "data:text/plain;charset=utf-8,a%2Cb", "a,b"},
                      DataUriCase{"PercentAtTheEnd", "data:,100%", "100%"},
                      DataUriCase{"PercentNotHex", "data:,%zz", "%zz"},
                      DataUriCase{"Empty", "data:,", ""},
                      DataUriCase{"SchemeInCapitals", "DATA:,x", "x"},
                      DataUriCase{"NoComma", "data:image/png;base64", std::nullopt},
                      DataUriCase{"NotData", "http://x/,y", std::nullopt},
                      DataUriCase{"TooShort", "dat", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
