/*
 * Builds text with style runs and draws it as centred lines. Appending records a run over the new
 * characters; drawing resolves a style for each character, gathers equal neighbours into pieces,
 * and then measures and paints line by line.
 */
#include "ui-controls/Foundation/AttributedString.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace quor::uikit {

void AttributedString::append(const QString& part, std::optional<QFont> font, std::optional<QColor> color) {
    if (part.isEmpty()) {
        return;
    }
    // The run must be recorded before the text grows, because its start is the old length:
    // appending "ab" and then "cd" gives the runs 0 to 2 and 2 to 4.
    runs.push_back(Run{int(text.size()), int(part.size()), std::move(font), std::move(color)});
    text += part;
}

// Compares how the text is split as well as how it looks: "ab" as one run differs from "a" and "b"
// in two runs of the same style.
bool AttributedString::operator==(const AttributedString& other) const {
    if (text != other.text || runs.size() != other.runs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& a = runs[i];
        const Run& b = other.runs[i];
        if (a.start != b.start || a.length != b.length || a.font != b.font || a.color != b.color) {
            return false;
        }
    }
    return true;
}

namespace {

struct Piece {
    QString text;
    QFont font;
    QColor color;
};

} // namespace

void drawAttributedLines(QPainter& painter, const QRectF& rect, const AttributedString& string,
                         const QFont& fallbackFont, const QColor& fallbackColor) {
    // Split into pieces of one style, then into lines at "\n".
    std::vector<std::vector<Piece>> lines(1);
    // The first run that covers the index wins, and a character outside every run gets the
    // fallback style.
    auto styleAt = [&](int index) -> Piece {
        for (const auto& run : string.runs) {
            if (index >= run.start && index < run.start + run.length) {
                return {QString(), run.font.value_or(fallbackFont), run.color.value_or(fallbackColor)};
            }
        }
        return {QString(), fallbackFont, fallbackColor};
    };
    for (int i = 0; i < string.text.size(); ++i) {
        const QChar c = string.text.at(i);
        if (c == QLatin1Char('\n')) {
            // A newline opens a line even if nothing follows, so "a\n\nb" makes three lines with
            // an empty one between.
            lines.emplace_back();
            continue;
        }
        Piece style = styleAt(i);
        auto& line = lines.back();
        if (line.empty() || line.back().font != style.font || line.back().color != style.color) {
            style.text = c;
            line.push_back(style);
        } else {
            line.back().text += c;
        }
    }
    painter.save();
    double y = rect.top();
    for (const auto& line : lines) {
        double width = 0;
        // An empty line has no piece to measure, so it takes its height from the fallback font.
        // Other lines start from 0, which keeps a large fallback font from stretching them.
        double ascent = QFontMetricsF(fallbackFont).ascent();
        double height = QFontMetricsF(fallbackFont).height();
        if (!line.empty()) {
            ascent = 0;
            height = 0;
        }
        for (const auto& piece : line) {
            const QFontMetricsF metrics(piece.font);
            width += metrics.horizontalAdvance(piece.text);
            ascent = std::max(ascent, metrics.ascent());
            height = std::max(height, metrics.height());
        }
        double x = rect.left() + (rect.width() - width) / 2;
        for (const auto& piece : line) {
            painter.setFont(piece.font);
            painter.setPen(piece.color);
            // drawText takes the baseline, so adding the line's largest ascent puts pieces of
            // different fonts on one baseline.
            painter.drawText(QPointF(x, y + ascent), piece.text);
            x += QFontMetricsF(piece.font).horizontalAdvance(piece.text);
        }
        y += height;
    }
    painter.restore();
}

} // namespace quor::uikit
