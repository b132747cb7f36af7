#include "core/Utils/Extensions/StringHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace quor;

namespace {

std::string alphabetRun(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>('A' + i % 26));
    return text;
}

} // namespace

// No real Luminar cache is at hand, so these vectors do not come from one: they were worked out by
// hand ("a", "abc") and with a separate script of the same definition. They pin the folding (groups
// of four and the tail), the final shift, the 96-unit whole-text limit and the three samples beyond
// it, and that units are UTF-16 (a character outside the basic plane counts twice).
TEST(PlatformStringHash, Vectors) {
    const struct {
        std::string text;
        std::uint64_t hash;
    } cases[] = {
        {"", 0u},
        {"a", 1062u},
        {"abc", 516202353u},
        {"abcd", 32691786862u},
        {"abcde", 16881849388404u},
        {"9E3E5B0C-2E8F-4C4B-9D0A-7A4A1C2B3D4E", 11167226552895618333u},
        {"\xC3\xA9", 1470u},             // é, one unit
        {"\xF0\x9F\x98\x80", 72078395u}, // an emoji: a surrogate pair
        {std::string(96, 'x'), 11857094989059939008u},
        {std::string(97, 'x'), 12923962132359948323u},
        {alphabetRun(200), 16923554500735383952u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " (" + std::to_string(c.text.size()) + " bytes)");
        EXPECT_EQ(platformStringHash(c.text), c.hash);
        EXPECT_EQ(platformStringHash(utf16Units(c.text)), c.hash);
    }
}

// Past 96 units only the first, middle and last 32 count: a change elsewhere leaves the hash alone,
// a change inside a sample does not.
TEST(PlatformStringHash, LongTextsHashTheirThreeSamplesOnly) {
    const std::string base = alphabetRun(200);
    std::string outside = base;
    outside[40] = '#';
    std::string inside = base;
    inside[100] = '#';
    EXPECT_EQ(platformStringHash(outside), platformStringHash(base));
    EXPECT_NE(platformStringHash(inside), platformStringHash(base));
}

TEST(PlatformStringHash, InvalidUtf8CountsAsReplacementCharacters) {
    EXPECT_EQ(utf16Units("a\xFF"
                         "b"),
              (std::u16string{u'a', u'\uFFFD', u'b'}));
    EXPECT_EQ(utf16Units("\xC0\xAF"), (std::u16string{u'\uFFFD', u'\uFFFD'})); // overlong "/"
    EXPECT_EQ(utf16Units("\xE2\x82"), (std::u16string{u'\uFFFD', u'\uFFFD'})); // cut short
    EXPECT_EQ(platformStringHash("\xFF"), platformStringHash(std::u16string(1, u'\uFFFD')));
}
