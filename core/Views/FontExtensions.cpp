#include "core/Views/FontExtensions.h"

#include <QFontMetricsF>

namespace quor {

QSizeF sizeWithFont(const QString& text, const QFont& font) {
    return QFontMetricsF(font).size(0, text);
}

QFont withMonospacedDigits(const QFont& font) {
    return font;
}

QFont withSystemAlternates(const QFont& font) {
    // Only a system font would change, and without a feature API it cannot either.
    return font;
}

} // namespace quor
