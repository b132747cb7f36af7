#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

namespace quor {

// Reads a colour back from the text form "NSCalibratedRGBColorSpace <red> <green> <blue> <alpha>"
// that colour descriptions in catalogs and settings files use. White space between the parts is
// skipped; a missing number or any text left over gives nothing. Components are clamped to 0...1.
std::optional<QColor> colorFromCalibratedString(QStringView text);

// Reads "#" and a hexadecimal number: red, green and blue are its bytes 2, 1 and 0, so only the
// lowest 24 bits count (eight digits give the colour of their last six) and text after the number
// is ignored. Nothing without "#" or without a hexadecimal digit after it.
std::optional<QColor> colorFromHexString(QStringView text, qreal alpha);

} // namespace quor
