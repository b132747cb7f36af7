/*
 * Checks the arithmetic behind a row of rolling digits with plain numbers, without a font or
 * widget. Text is split into characters, digits and centred colons are recognised, and columns are
 * placed by their sizes. A strip is twenty cells tall with the digits 0 to 9 in each half, and a
 * roll leads from a digit's place in one half to its place in the other.
 */
#include "core/Views/NumberScrollLayout.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using Layout = NumberScrollLayout;

TEST(NumberScrollLayoutTest, CharactersAreGraphemeClusters) {
    // "e" with a combining acute accent and a flag are one character each.
    const QStringList characters = Layout::characters(QStringLiteral("1e\u0301\U0001F1E9\U0001F1EA:"));
    // The string has 1 + 2 + 4 + 1 = 8 UTF-16 units but four characters, so counting QChars would
    // split the accent and the flag.
    ASSERT_EQ(characters.size(), 4);
    EXPECT_EQ(characters[0], QStringLiteral("1"));
    EXPECT_EQ(characters[1], QStringLiteral("e\u0301"));
    EXPECT_EQ(characters[3], QStringLiteral(":"));
    EXPECT_TRUE(Layout::characters(QString()).isEmpty());
}

TEST(NumberScrollLayoutTest, OnlyTheTenAsciiDigitsAreDigits) {
    for (int digit = 0; digit <= 9; ++digit) {
        EXPECT_EQ(Layout::digitValue(QString::number(digit)), digit);
    }
    // "10" fails because only a single character can be a digit. The Arabic-Indic three is a digit
    // to Unicode, so a test with QChar::isDigit() would accept it.
    for (const char* text : {"-", "+", " ", "a", "10", "", "\u0663" /* Arabic-Indic three */}) {
        EXPECT_FALSE(Layout::digitValue(QString::fromUtf8(text))) << text;
    }
}

TEST(NumberScrollLayoutTest, CentredColonNeedsDigitOrCapitalNeighboursAndOneDigit) {
    struct Case {
        const char* text;
        qsizetype index;
        bool centred;
    };
    // The index counts characters, not bytes, and must point at the colon itself: "12:30" at 1 is
    // the 2. A capital may be non-ASCII, as in "Ä:5", while a lower-case letter, a space or a dash
    // on either side rules centring out.
    const Case cases[] = {
        {"12:30", 2, true}, {"A:1", 1, true},  {"1:A", 1, true},  {"AB:CD", 2, false}, {":12", 0, false},
        {"12:", 2, false},  {"a:1", 1, false}, {"1:1", 1, true},  {"1 :1", 2, false},  {"12:30", 1, false},
        {"1;2", 1, false},  {"Ä:5", 1, true},  {"5:-", 1, false},
    };
    for (const Case& c : cases) {
        const QStringList characters = Layout::characters(QString::fromUtf8(c.text));
        EXPECT_EQ(Layout::isVerticallyCenteredColon(c.index, characters), c.centred)
            << c.text << " @" << c.index;
    }
}

TEST(NumberScrollLayoutTest, StripGeometry) {
    const QSizeF cell(29, 64);
    const QSizeF strip = Layout::stripSize(cell, 2);
    EXPECT_EQ(strip, QSizeF(29, 64 * 20));
    EXPECT_EQ(Layout::digitSize(strip), cell);
    EXPECT_EQ(Layout::firstCopyOffset(7, 64), 7 * 64);
    // The second copy starts halfway down the strip.
    EXPECT_EQ(Layout::scrolledDigitRect(0, strip), QRectF(0, 640, 29, 64));
    // The last cell starts at 640 + 576 = 1216 and ends at 1280, the strip's lower edge.
    EXPECT_EQ(Layout::scrolledDigitRect(9, strip), QRectF(0, 640 + 9 * 64, 29, 64));
}

TEST(NumberScrollLayoutTest, KerningMovesColumnsButIsNotInTheWidth) {
    const QSizeF cell(20, 30);
    const std::vector<Layout::Column> hundred(3, Layout::Column{cell, true});
    const Layout::Placement placement = Layout::place(hundred, 2, 0);
    EXPECT_EQ(placement.xs, (std::vector<qreal>{0, 22, 44}));
    EXPECT_EQ(placement.xs[2], 2 * (cell.width() + 2));
    EXPECT_EQ(placement.boundingSize, QSizeF(3 * cell.width(), cell.height()));

    // Each kind of column adds its own kerning after itself; the height is the tallest one.
    const std::vector<Layout::Column> time = {
        {cell, true}, {cell, true}, {QSizeF(8, 25), false}, {cell, true}, {QSizeF(5, 31), false}};
    const Layout::Placement mixed = Layout::place(time, 1, 10);
    // Digits advance by 20 + 1 and the others by their width + 10: 0, 21, 42, then 42 + 18 = 60
    // and 60 + 21 = 81. The bounding width adds only the widths, 20 + 20 + 8 + 20 + 5 = 73.
    EXPECT_EQ(mixed.xs, (std::vector<qreal>{0, 21, 42, 60, 81}));
    EXPECT_EQ(mixed.boundingSize, QSizeF(73, 31));

    EXPECT_EQ(Layout::place({}, 5, 5).boundingSize, QSizeF(0, 0));
}

TEST(NumberScrollLayoutTest, ColumnsRollOneStepLongerEachAndTheLastEndsWithTheChange) {
    EXPECT_EQ(Layout::rollDurations(1.0, 3), (std::vector<double>{0.5, 0.75, 1.0}));
    // The step is 2.4 / (5 + 1) = 0.4; the first column takes two steps, 0.8, and the last six,
    // 2.4.
    const std::vector<double> five = Layout::rollDurations(2.4, 5);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_DOUBLE_EQ(five.front(), 0.8);
    EXPECT_DOUBLE_EQ(five.back(), 2.4);
    // Dividing by the count plus one keeps the step defined even for no columns: 1 / (0 + 1) = 1.
    EXPECT_DOUBLE_EQ(Layout::rollStep(1.0, 0), 1.0);
    EXPECT_TRUE(Layout::rollDurations(1.0, 0).empty());
}

TEST(NumberScrollLayoutTest, RollsPassTheWholeCycle) {
    const QSizeF strip(20, 600); // cells of 30
    const Layout::Roll forward = Layout::roll(4, strip, NumberScrollAnimationDirection::forward);
    // Digit 4 lies at 4 × 30 = 120 in the first copy and at 300 + 120 = 420 in the second.
    EXPECT_EQ(forward.from, 120);
    EXPECT_EQ(forward.to, 420);
    const Layout::Roll backward = Layout::roll(4, strip, NumberScrollAnimationDirection::backward);
    EXPECT_EQ(backward.from, 420);
    EXPECT_EQ(backward.to, 120);
    // Ten cells either way, whatever the digit.
    for (int digit = 0; digit <= 9; ++digit) {
        const Layout::Roll roll = Layout::roll(digit, strip, NumberScrollAnimationDirection::forward);
        EXPECT_EQ(roll.to - roll.from, 300);
    }
}

} // namespace
} // namespace quor
