#include "core/Utils/Extensions/HexText.h"
#include "core/Utils/Extensions/JsonReformat.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace quor;

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(HexText, EncodingInBothCases) {
    const Bytes bytes{0x0A, 0xFF};
    EXPECT_EQ(hexEncodedString(bytes), "0aff");
    EXPECT_EQ(hexEncodedString(bytes, HexEncodingOptions::upperCase()), "0AFF");
    EXPECT_EQ(hexEncodedString(Bytes{}), "");
    EXPECT_EQ(hexData(hexEncodedString(Bytes{0, 1, 0x7F, 0x80, 0xFE})), (Bytes{0, 1, 0x7F, 0x80, 0xFE}));
}

TEST(HexText, DecodingStopsAtTheFirstStepThatIsNoNumber) {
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
    for (const std::string_view input :
         {"", "not json", "{\"a\":", "{\"a\":1}x", "\"top-level text\"", "42", "{\"bad\":\"\xff\"}"})
        EXPECT_EQ(prettyPrintedJSONString(bytesOf(input)), std::nullopt) << input;

    // Deeper than the limit: refused while parsing, before anything that deep is built.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(prettyPrintedJSONString(bytesOf(deep)), std::nullopt);
    const std::string allowed = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(prettyPrintedJSONString(bytesOf(allowed)));
}
