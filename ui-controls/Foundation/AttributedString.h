#pragma once

// Text with runs of font and colour: what the icon-font renderer and the tool tip produce. Controls
// draw it with `drawAttributedLines`, always as plain text (never parsed as markup).

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QRectF;

namespace quor::uikit {

struct AttributedString {
    struct Run {
        int start = 0; // in UTF-16 code units of `text`
        int length = 0;
        std::optional<QFont> font;
        std::optional<QColor> color;
    };
    QString text;
    std::vector<Run> runs;

    void append(const QString& part, std::optional<QFont> font = std::nullopt,
                std::optional<QColor> color = std::nullopt);
    bool operator==(const AttributedString& other) const;
};

// Draws `string` line by line, each line centred horizontally in `rect` from its top, runs in their
// fonts and colours (`fallbackFont` and `fallbackColor` where a run has none).
void drawAttributedLines(QPainter& painter, const QRectF& rect, const AttributedString& string,
                         const QFont& fallbackFont, const QColor& fallbackColor);

} // namespace quor::uikit
