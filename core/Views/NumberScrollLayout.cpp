/*
 * Works out the text rules, geometry and timing of the rolling digits as plain calculations that
 * keep no state. A text is split into characters, which are sorted into digits and others; their
 * sizes then give the column positions. The strip functions agree on one layout: the digits 0 to 9
 * twice, one below the other, so a roll between the two copies of a digit passes ten cells.
 */
#include "core/Views/NumberScrollLayout.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quor {

// Splits by grapheme, so a letter with a combining accent stays one column. An empty text gives an
// empty list.
QStringList NumberScrollLayout::characters(const QString& text) {
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

// Accepts ASCII digits alone; digits of other scripts count as ordinary characters.
std::optional<int> NumberScrollLayout::digitValue(const QString& character) {
    if (character.size() == 1 && character[0] >= u'0' && character[0] <= u'9') {
        return character[0].unicode() - u'0';
    }
    return std::nullopt;
}

bool NumberScrollLayout::isUpperCase(const QString& character) {
    // The second test rules out characters without case, such as "-", which equal their own
    // upper-case form.
    return character.toUpper() == character && character.toLower() != character;
}

// Needs a digit on at least one side: true for "1:2" and "A:1", false for "A:B" and for a colon at
// either end.
bool NumberScrollLayout::isVerticallyCenteredColon(qsizetype index, const QStringList& characters) {
    if (index <= 0 || index >= characters.size() - 1 || characters[index] != QLatin1String(":")) {
        return false;
    }
    const QString& previous = characters[index - 1];
    const QString& next = characters[index + 1];
    const bool previousIsDigit = digitValue(previous).has_value();
    const bool nextIsDigit = digitValue(next).has_value();
    return (previousIsDigit || isUpperCase(previous)) && (nextIsDigit || isUpperCase(next)) &&
           (previousIsDigit || nextIsDigit);
}

QSizeF NumberScrollLayout::stripSize(QSizeF cellSize, int repetitions) {
    return {cellSize.width(), cellSize.height() * 10 * repetitions};
}

QSizeF NumberScrollLayout::digitSize(QSizeF stripSize) {
    // The 0.5 stands for the two copies: a strip 400 high has cells 20 high.
    return {stripSize.width(), stripSize.height() / 10 * 0.5};
}

qreal NumberScrollLayout::firstCopyOffset(int digit, qreal cellHeight) {
    return cellHeight * digit;
}

QRectF NumberScrollLayout::scrolledDigitRect(int digit, QSizeF stripSize) {
    const qreal cellHeight = digitSize(stripSize).height();
    // For digit 3 in a strip 400 high: 200 + 60 = 260, ten cells below its first copy at 60.
    return {0, stripSize.height() / 2 + cellHeight * digit, stripSize.width(), cellHeight};
}

// Kerning shifts the following column but is not in the bounding size. Widths 10, 4, 10 (digit,
// other, digit) with kernings 1 and 2 give xs 0, 11, 17 and width 24.
NumberScrollLayout::Placement NumberScrollLayout::place(const std::vector<Column>& columns,
                                                        qreal numericKerning, qreal alphaKerning) {
    Placement placement;
    placement.xs.reserve(columns.size());
    qreal x = 0;
    qreal totalWidth = 0;
    qreal maximumHeight = 0;
    for (const Column& column : columns) {
        placement.xs.push_back(x);
        totalWidth += column.size.width();
        maximumHeight = std::max(maximumHeight, column.size.height());
        x += column.size.width() + (column.isDigitColumn ? numericKerning : alphaKerning);
    }
    placement.boundingSize = QSizeF(totalWidth, maximumHeight);
    return placement;
}

double NumberScrollLayout::rollStep(double duration, std::size_t characterCount) {
    return duration / static_cast<double>(characterCount + 1);
}

std::vector<double> NumberScrollLayout::rollDurations(double duration, std::size_t characterCount) {
    const double step = rollStep(duration, characterCount);
    std::vector<double> durations;
    durations.reserve(characterCount);
    // Starting at two steps makes the last column end at `duration`: 3 characters in 2 s give 1.0,
    // 1.5 and 2.0.
    double running = 2 * step;
    for (std::size_t index = 0; index < characterCount; ++index) {
        durations.push_back(running);
        running += step;
    }
    return durations;
}

// Both ends show the same digit, so the column starts and stops on its new value.
NumberScrollLayout::Roll NumberScrollLayout::roll(int digit, QSizeF stripSize,
                                                  NumberScrollAnimationDirection direction) {
    const qreal first = firstCopyOffset(digit, digitSize(stripSize).height());
    const qreal second = scrolledDigitRect(digit, stripSize).y();
    if (direction == NumberScrollAnimationDirection::forward) {
        return {first, second};
    }
    return {second, first};
}

} // namespace quor
