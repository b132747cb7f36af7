/*
 * Checks the icon fonts, the label that shows them and the rendering of icon codes inside text. An
 * icon name is looked up in a font's glyph table, with other separators tried if it is missing,
 * and the glyph found becomes label text. Fonts are found through a shared registry, which the
 * fixture empties around each of its tests.
 */
#include "ui-controls/Label/IconFont.h"
#include "ui-controls/Label/NSLabel.h"
#include "ui-controls/tests/TestSupport.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

// Length 1 makes the string from a single code point, with no terminator needed.
QString character(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

// Checks the table and the font file together: a name must map to the expected character, and the
// loaded font must contain that character, otherwise the label would show a blank or a box.
TEST(IconFontTest, TheSevenNamesAreServedByGeneratedTablesAndLoadableFonts) {
    struct Case {
        const char* font;
        const char* icon;
        char32_t code;
    };
    // Code points as the packages' style sheets and icon lists give them.
    const Case cases[] = {
        {"FontAwesome", "camera", 0xf030}, {"themify", "angle-down", 0xf107},
        {"octicons", "code-fork", 0xf126}, {"Material Icons", "access_alarm", 0xe190},
        {"Icons", "alarm", 0xf020},        {"map-icons", "map-marker", 0xf34e},
        {"Ionicons", "adult", 0xf105},
    };
    ASSERT_EQ(IconFont::builtInNames().size(), 7u);
    for (const auto& c : cases) {
        const auto font = IconFont::builtIn(c.font);
        ASSERT_TRUE(font) << c.font;
        const auto& glyphs = font->glyphs();
        ASSERT_TRUE(glyphs.count(c.icon)) << c.font << " " << c.icon;
        EXPECT_EQ(glyphs.at(c.icon), character(c.code)) << c.font << " " << c.icon;
        // The font file loads and has the glyph.
        const QFont qfont = font->font(10);
        EXPECT_FALSE(qfont.family().isEmpty()) << c.font;
        EXPECT_TRUE(QFontMetricsF(qfont).inFontUcs4(uint(c.code))) << c.font;
    }
    // An unknown font name gives null, so callers have to check the result before using it.
    EXPECT_EQ(IconFont::builtIn("Wingdings"), nullptr);
}

TEST(NSLabelTest, ALabelIsPlainReadOnlyTextWithoutFrame) {
    NSLabel label;
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(label.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(label.autoFillBackground());
    // Outside text is never markup: an image reference stays text.
    label.setLabelText("<img src=\"file:///etc/hosts\"> <b>Volume</b>");
    EXPECT_EQ(label.text(), "<img src=\"file:///etc/hosts\"> <b>Volume</b>");
    // Shown as markup, only one word would remain visible. A width above three times that word
    // shows that the tags take up room as text.
    EXPECT_GT(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance("Volume") * 3);

    AttributedString coloured;
    coloured.append("red", std::nullopt, QColor(Qt::red));
    coloured.append(" blue", std::nullopt, QColor(Qt::blue));
    label.setAttributedText(coloured);
    EXPECT_EQ(label.text(), "red blue");
    // Taking the attributed text away leaves nothing of the earlier runs behind.
    label.setAttributedText(std::nullopt);
    EXPECT_EQ(label.text(), "");

    // A limit of three lines turns word wrap on, and going back to one line turns it off again.
    label.setNumberOfLines(3);
    EXPECT_TRUE(label.wordWrap());
    label.setNumberOfLines(1);
    EXPECT_FALSE(label.wordWrap());
    label.setTextAlignment(Qt::AlignHCenter);
    EXPECT_TRUE(label.alignment() & Qt::AlignHCenter);
}

// The registry outlives a single test, so it is cleared before and after; a font left in it would
// change what later tests find.
struct IconLabels : ::testing::Test {
    void SetUp() override {
        IconFontRegistry::clear();
        // The system's general font stands behind the test table and the glyphs are ordinary
        // characters, so these tests need no icon font file.
        const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        // A table that knows the arrow only with "-", and one name with both separators.
        test = std::make_shared<IconFont>(
            "test", family,
            std::map<QString, QString>{
                {"angle-down", "A"}, {"a.b.c", "D"}, {"a_b-c", "U"}, {"arrow_up", "^"}});
    }
    void TearDown() override { IconFontRegistry::clear(); }
    std::shared_ptr<IconFont> test;
};

TEST_F(IconLabels, ShowIconFindsSeparatorVariantsAndHidesForUnknownFonts) {
    NSLabel label;
    label.availableFontIcons["test"] = test;
    label.registerFontIcons();

    // The table has no "angle.down"; replacing "." with "-" finds "angle-down" and its glyph A.
    QSizeF size = label.showIcon("test", "angle.down", Qt::red, 10);
    EXPECT_EQ(label.labelText(), "A");
    EXPECT_GT(size.width(), 0);
    EXPECT_EQ(label.textColor(), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 10);

    // "a-b.c": "-"→"." gives "a.b.c" (D); "."→"_" gives "a-b_c" (no); "_"→… nothing to change.
    // "."→"-" gives "a-b-c" (no), "."→"_" no; so D. For "a-b-c": "-"→"." misses, "-"→"_" misses.
    label.showIcon("test", "a-b.c", Qt::red, 10);
    EXPECT_EQ(label.labelText(), "D");

    label.showIcon("test", "no-such-icon", Qt::blue, 12);
    EXPECT_EQ(label.labelText(), "D"); // unchanged, but shown in the new colour and size
    EXPECT_EQ(label.textColor(), QColor(Qt::blue));

    // A font that is not registered gives a zero size and hides the label. The next successful
    // call has to show it again, or the label would stay hidden for good.
    EXPECT_EQ(label.showIcon("Unregistered", "angle-down", Qt::red, 10), QSizeF(0, 0));
    EXPECT_TRUE(label.isHidden());
    // The table spells this one with an underscore, so "-" is replaced by "_" to reach it.
    label.showIcon("test", "arrow-up", Qt::red, 10);
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.labelText(), "^");
}

TEST_F(IconLabels, TheArrowOfThePopUpIsInTheThemifyTable) {
    // SetUp has emptied the registry, so finding themify afterwards is the work of this
    // constructor.
    NSLabel label; // registers the seven built-in fonts
    EXPECT_TRUE(IconFontRegistry::get("themify"));
    label.showIcon("themify", "angle.down", Qt::gray, 10);
    EXPECT_EQ(label.labelText(), character(0xf107));
}

TEST_F(IconLabels, IconTextReachesTheRendererWithUnderscores) {
    NSLabel label;
    IconFontRegistry::set("test", test);
    label.setLabelText("Up {{test:arrow-up}} and {{test:missing}}");
    // The result goes into the attributed text and what text() returns, while labelText keeps the
    // codes as written. "arrow-up" finds the entry "arrow_up"; the unknown "missing" stays as
    // literal text in a run of its own.
    label.applyIconText();
    EXPECT_EQ(label.labelText(), "Up {{test:arrow-up}} and {{test:missing}}"); // the text itself keeps "-"
    ASSERT_TRUE(label.attributedText());
    EXPECT_EQ(label.attributedText()->text, "Up ^ and {{test:missing}}");
    EXPECT_EQ(label.text(), "Up ^ and {{test:missing}}");
    ASSERT_EQ(label.attributedText()->runs.size(), 4u); // "Up ", the glyph, " and ", the unknown code
    // The glyph's run carries the icon font at the label's own point size, so it matches the text
    // around it.
    EXPECT_EQ(label.attributedText()->runs[1].font, test->font(label.font().pointSizeF()));

    IconLabel icon;
    IconFontRegistry::set("test", test);
    // Here the code is rendered at once, without a call to applyIconText. Setting the property
    // "Icon" has the same effect, and setProperty returns true only for a declared property.
    icon.setIcon("{{test:angle-down}}");
    EXPECT_EQ(icon.labelText(), "{{test:angle-down}}");
    EXPECT_EQ(icon.text(), "A");
    EXPECT_TRUE(icon.setProperty("Icon", "{{test:arrow_up}}"));
    EXPECT_EQ(icon.text(), "^");
}

// With the registry empty no font can be found, so the complete code passes through unchanged, as
// does the one that is never closed.
TEST(RenderIconTextTest, UnknownFontsAndUnclosedCodesStayAsText) {
    IconFontRegistry::clear();
    EXPECT_EQ(renderIconText("{{nothing:here}} {{open", 10).text, "{{nothing:here}} {{open");
    EXPECT_EQ(renderIconText("", 10).text, "");
}

} // namespace
} // namespace quor::uikit
