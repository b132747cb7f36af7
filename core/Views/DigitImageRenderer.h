#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace quor {

// How the number scroll images measure and draw text: centred in their rectangle, clipped to it,
// one line as tall as the font's em size.
struct TextAttributes {
    QFont font;
    Qt::Alignment alignment = Qt::AlignHCenter;
    bool clipsToRectangle = true;
    qreal lineSpacing = 0;
    qreal paragraphSpacingBefore = 0;
    // The line is the font's natural height times this, but never more than maximumLineHeight;
    // both are the em size, so a line is exactly one em tall.
    qreal lineHeightMultiple = 0;
    qreal maximumLineHeight = 0;
    QColor foregroundColor;
};

// Draws the images of a number scroll view: the digit strip (the digits 0 to 9, `repetitions`
// times, stacked from the top, each centred in a cell of whole-point width and height) and the
// image of one other character (as tall as a digit cell, as wide as the character rounded up, the
// character centred vertically). Images are drawn at `devicePixelRatio` pixels per point.
//
// With an opaque background colour the image is filled with it, which also lets the text be
// smoothed against that colour; otherwise the image is transparent around the glyphs.
class DigitImageRenderer {
public:
    static TextAttributes textAttributes(const QFont& font, const QColor& foregroundColor);

    // The font's em size in points of the images (pixels at a device pixel ratio of 1).
    static qreal emSize(const QFont& font);

    // The size `text` takes on one line with `attributes`.
    static QSizeF measure(const QString& text, const TextAttributes& attributes);

    // The size of one digit cell: the widest and the tallest of "0" to "9", rounded up.
    static QSizeF digitCellSize(const TextAttributes& attributes);

    static QImage digitStrip(const TextAttributes& attributes, const std::optional<QColor>& opaqueBackground,
                             int repetitions, qreal devicePixelRatio);

    static QImage characterImage(const QString& character, const TextAttributes& attributes, qreal cellHeight,
                                 const std::optional<QColor>& opaqueBackground, qreal devicePixelRatio);

    // Draws one line of `text` into `rect`: centred horizontally, the baseline one descent above
    // the bottom of a one-em line at the top of the rectangle.
    static void drawText(QPainter& painter, const QString& text, const QRectF& rect,
                         const TextAttributes& attributes);
};

} // namespace quor
