#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

namespace quor {

// The size `text` takes when drawn in `font` (one line per line of the text).
QSizeF sizeWithFont(const QString& text, const QFont& font);

// `font` with monospaced (tabular) digits, so that changing numbers do not jitter.
//
// Qt 6.4 has no API for font features (QFont::setFeature arrives in Qt 6.7), so both variants
// return the font unchanged for now. Callers still ask for them where the feature matters, which
// keeps the number views' behaviour in one place once the API is there.
QFont withMonospacedDigits(const QFont& font);

// For a system font (family name beginning with "."), `font` with the stylistic alternative that
// centres the colon vertically between digits; any other font unchanged. See withMonospacedDigits
// for the Qt 6.4 limitation.
QFont withSystemAlternates(const QFont& font);

} // namespace quor
