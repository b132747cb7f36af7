// The catalog's texts to UTF-8: Mac Roman through ICU's table, UTF-16 in either byte order, and where an
// invalid sequence or a NUL ends a text.

#include "iview-parser/IVTextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quor {
namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(IVTextConversion, MacRomanLettersBecomeTheirUnicodeLetters) {
    IVTextConverter converter;
    struct Case {
        std::vector<std::uint8_t> in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {bytes({'C', 'a', 'f', 0x8E}), "Café"},
        {bytes({0xA5, ' ', 0xA9, ' ', 0xAA}), "• © ™"},
        {bytes({0xDB}), "€"},
        {bytes({0xF0}), "\xEF\xA3\xBF"}, // the Apple logo, a letter of the private-use area
        {bytes({'R', 'G', 'B', ' '}), "RGB "},
        {bytes({'a', 0, 'b'}), "a"}, // a NUL ends the text
        // Longer texts, read eight bytes at a time while they are ASCII.
        {bytes({'h', 'a', 'r', 'b', 'o', 'u', 'r', ' ', 'a', 't', ' ', 'd', 'a', 'w', 'n', 0, 'x'}),
         "harbour at dawn"},
        {bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 0, 'i', 'j'}), "abcdefg"},
        {bytes({'P', 'l', 'a', 'g', 'e', ' ', 'd', 'u', ' ', 'M', 'o', 'u', 'l', 'i', 'n', 0x8E, 's'}),
         "Plage du Moulinés"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter.macRoman(c.in), c.out);
    // Every byte but NUL is a letter, of at most three UTF-8 bytes.
    for (int b = 1; b < 256; ++b) {
        const std::string_view text = converter.macRoman(bytes({b}));
        EXPECT_GE(text.size(), 1u) << b;
        EXPECT_LE(text.size(), 3u) << b;
    }
}

TEST(IVTextConversion, UTF16IsBigEndianUnlessAByteOrderMarkSaysOtherwise) {
    IVTextConverter converter;
    struct Case {
        std::string name;
        std::vector<std::uint8_t> in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"big-endian", bytes({0x51, 0x99, 0x77, 0x1F}), "写真"},
        {"big-endian with its mark", bytes({0xFE, 0xFF, 0x51, 0x99, 0x77, 0x1F}), "写真"},
        {"little-endian with its mark", bytes({0xFF, 0xFE, 0x99, 0x51, 0x1F, 0x77}), "写真"},
        {"a surrogate pair", bytes({0xD8, 0x3D, 0xDE, 0x00, 0, 'a'}), "😀a"},
        {"an unpaired high surrogate ends the text", bytes({0, 'a', 0xD8, 0x3D, 0, 'b'}), "a"},
        {"a lone low surrogate ends the text", bytes({0, 'a', 0xDE, 0x00, 0, 'b'}), "a"},
        {"an odd last byte ends the text", bytes({0, 'a', 0, 'b', 0}), "ab"},
        {"a NUL ends the text", bytes({0, 'a', 0, 0, 0, 'b'}), "a"},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter.utf16(c.in), c.out) << c.name;
    // The converter starts afresh for every text: a mark read before does not carry over.
    EXPECT_EQ(converter.utf16(bytes({0xFF, 0xFE, 'a', 0})), "a");
    EXPECT_EQ(converter.utf16(bytes({0, 'b'})), "b");
}

TEST(IVTextConversion, AJapaneseNameConvertsWholeThoughItsUTF8IsLonger) {
    IVTextConverter converter;
    // 40 letters of three UTF-8 bytes each from 80 bytes of UTF-16.
    std::vector<std::uint8_t> in;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        in.insert(in.end(), {0x30, 0x42});
        expected += "あ";
    }
    const std::string_view out = converter.utf16(in);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.size(), 120u);
    EXPECT_LE(out.size(), 3 * in.size() + 1);
}

TEST(IVTextConversion, RawTextsEndAtTheirFirstNul) {
    EXPECT_EQ(IVTextConverter::raw(bytes({'a', 'b', 0, 'c'})), "ab");
    EXPECT_EQ(IVTextConverter::raw(bytes({0xFF, 'x'})), "\xFF"
                                                        "x");
    EXPECT_EQ(IVTextConverter::raw({}), "");
}

} // namespace
} // namespace quor
