/*
 * Checks hexadecimal coding of bytes and the indented writing of JSON, both against literal text.
 * The two differ on bad input: hex decoding keeps the bytes read before the first bad step, while
 * JSON formatting of raw bytes gives a whole text or nothing. JSON is covered from raw bytes and
 * from an already built value, which must come out in the same layout.
 */
#include "core/Utils/Extensions/HexText.h"
#include "core/Utils/Extensions/JsonReformat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

#include <string>
#include <string_view>

using namespace quor;

namespace {

// Gives a view without copying, so the text must outlive the span. The callers pass literals or
// strings that live until the end of the test.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(HexText, EncodingInBothCases) {
    const Bytes bytes{0x0A, 0xFF};
    EXPECT_EQ(hexEncodedString(bytes), "0aff");
    EXPECT_EQ(hexEncodedString(bytes, HexEncodingOptions::upperCase()), "0AFF");
    EXPECT_EQ(hexEncodedString(Bytes{}), "");
    // The round trip includes 0x7F and 0x80, the two sides of the sign bit, where treating bytes
    // as signed would show up.
    EXPECT_EQ(hexData(hexEncodedString(Bytes{0, 1, 0x7F, 0x80, 0xFE})), (Bytes{0, 1, 0x7F, 0x80, 0xFE}));
}

TEST(HexText, DecodingStopsAtTheFirstStepThatIsNoNumber) {
    // Decoding goes in steps of two characters. "ABC" gives AB and then C alone as 0x0C. In "1 2"
    // the very first step is "1 ", so nothing is returned, and "12zz34" does not resume at 34.
    struct Case {
        std::string_view text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"FFD9", {0xFF, 0xD9}},
        {"ffd9", {0xFF, 0xD9}},
        {"ABC", {0xAB, 0x0C}}, // an odd last step takes one character
        {"12zz34", {0x12}},
        {"", {}},
        {"z1", {}},
        {"1 2", {}},
        {"0a\u00e9ff", {0x0A}}, // a non-ASCII character ends it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexBytes(c.text), c.bytes) << c.text;
        EXPECT_EQ(hexData(c.text), c.bytes) << c.text;
    }
}

TEST(JsonReformat, CompactJSONIsWrittenIndented) {
    // The members stay in input order, b before a, and are not sorted. Slashes are escaped, and an
    // empty object keeps a blank line between its braces.
    const auto text =
        prettyPrintedJSONString(bytesOf(R"({"b":[1,2.5,true,null],"a":{"path":"x/y"},"e":{}})"));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\n"
                     "  \"b\" : [\n"
                     "    1,\n"
                     "    2.5,\n"
                     "    true,\n"
                     "    null\n"
                     "  ],\n"
                     "  \"a\" : {\n"
                     "    \"path\" : \"x\\/y\"\n"
                     "  },\n"
                     "  \"e\" : {\n"
                     "\n"
                     "  }\n"
                     "}");
    EXPECT_EQ(prettyPrintedJSONString(bytesOf("[1.0]")), "[\n  1\n]");
}

TEST(JsonReformat, BytesThatAreNotSuchJSONGiveNothing) {
    // A lone string or number is refused too: the top level must be an array or object. The last
    // input holds the byte 0xFF, which never occurs in valid UTF-8.
    for (const std::string_view input :
         {"", "not json", "{\"a\":", "{\"a\":1}x", "\"top-level text\"", "42", "{\"bad\":\"\xff\"}"})
        EXPECT_EQ(prettyPrintedJSONString(bytesOf(input)), std::nullopt) << input;

    // Deeper than the limit: refused while parsing, before anything that deep is built.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(prettyPrintedJSONString(bytesOf(deep)), std::nullopt);
    // Fixes the other side of the depth limit: 100 levels must still pass.
    const std::string allowed = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(prettyPrintedJSONString(bytesOf(allowed)));
}

TEST(JsonReformat, ValuesAreWrittenInTheSameFormAndReadBackEqual) {
    // The ordered kind keeps members in insertion order, which the literal comparison below
    // depends on; the default json type would sort them by key.
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["mount"] = "/media/u/X";
    value["whole"] = 3.0;
    value["big"] = 1e300;
    value["text"] = "tab\t\"q\" \\ é\x01";
    value["list"] = nlohmann::ordered_json::array({-0.5, false});
    EXPECT_EQ(prettyJSONString(value), "{\n"
                                       "  \"mount\" : \"\\/media\\/u\\/X\",\n"
                                       "  \"whole\" : 3,\n"
                                       "  \"big\" : 1e+300,\n"
                                       "  \"text\" : \"tab\\t\\\"q\\\" \\\\ é\\u0001\",\n"
                                       "  \"list\" : [\n"
                                       "    -0.5,\n"
                                       "    false\n"
                                       "  ]\n"
                                       "}");
    // 3.0 is written as 3 and so comes back as an integer. The comparison still holds because the
    // library compares numbers of different kinds by value.
    EXPECT_EQ(nlohmann::ordered_json::parse(prettyJSONString(value)), value);
    // JSON has no text for a number that is not finite.
    EXPECT_EQ(prettyJSONString(nlohmann::ordered_json::array(
                  {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()})),
              "[\n  null,\n  null\n]");
}
