#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

namespace quor {

// Which way the digit columns of a number scroll view roll: forward counts up (d, d+1, ..., 9,
// 0, ..., d), backward counts down.
enum class NumberScrollAnimationDirection : int { forward = 0, backward = 1 };

// The arithmetic of a number scroll view, as plain functions that need no window: which
// characters are digits, where columns go, which part of the digit strip a column shows and how
// long each column rolls. All geometry is y-down: y = 0 is the top of the strip and of every
// column, and a larger offset shows a part further down the strip.
//
// The digit strip holds `repetitions` copies of the digits 0 to 9 stacked from the top, one cell
// per digit. A column is one cell wide and high; its offset into the strip selects the digit.
struct NumberScrollLayout {
    // The user-perceived characters (grapheme clusters) of `text`, in order.
    static QStringList characters(const QString& text);

    // The value of a character that is one of "0" to "9"; nothing for any other character.
    static std::optional<int> digitValue(const QString& character);

    // True when upper-casing leaves the text as it is and lower-casing changes it.
    static bool isUpperCase(const QString& character);

    // Whether the character at `index` is drawn with the vertically centred colon: a ":" that is
    // neither first nor last, whose neighbours are each a digit or an upper-case letter, at least
    // one of them a digit (the colons of 12:30 and A:1, not those of AB:CD, :12 or 12:).
    static bool isVerticallyCenteredColon(qsizetype index, const QStringList& characters);

    // The strip of `repetitions` copies of ten cells, stacked: (cell width, cell height x 10 x repetitions).
    static QSizeF stripSize(QSizeF cellSize, int repetitions);

    // One cell of a strip of two copies: (strip width, strip height / 10 x 0.5).
    static QSizeF digitSize(QSizeF stripSize);

    // The offset at which a column shows `digit` from the first copy of the strip.
    static qreal firstCopyOffset(int digit, qreal cellHeight);

    // The cell of `digit` in the second copy: (0, half the strip height + cell height x digit,
    // strip width, cell height).
    static QRectF scrolledDigitRect(int digit, QSizeF stripSize);

    // Where the columns go. Each column follows the previous one by that one's width plus the
    // kerning of its kind (`numericKerning` after a digit column, `alphaKerning` after any other
    // character). The bounding size is the sum of the widths by the tallest height: the kerning
    // moves columns but does not count in the width.
    struct Column {
        QSizeF size;
        bool isDigitColumn = false;
    };
    struct Placement {
        std::vector<qreal> xs;
        QSizeF boundingSize;
    };
    static Placement place(const std::vector<Column>& columns, qreal numericKerning, qreal alphaKerning);

    // The roll of a text change lasting `duration` seconds over `characterCount` characters: the
    // columns all start together and the one at index k rolls for (k + 2) x step seconds, step
    // being duration / (characterCount + 1), so the last one ends with the whole change.
    static double rollStep(double duration, std::size_t characterCount);
    static std::vector<double> rollDurations(double duration, std::size_t characterCount);

    // The offsets a column rolls between to end on `digit`: forward from the first copy down to
    // the second, backward from the second up to the first. Either way it passes all ten digits.
    struct Roll {
        qreal from = 0;
        qreal to = 0;
    };
    static Roll roll(int digit, QSizeF stripSize, NumberScrollAnimationDirection direction);
};

} // namespace quor
