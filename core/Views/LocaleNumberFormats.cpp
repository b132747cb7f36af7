#include "core/Views/LocaleNumberFormats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace quor {

namespace {

QString localeDigit(const QLocale& locale, char digit) {
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    if (zero.size() != 1) {
        return QString(QLatin1Char(digit));
    }
    const char32_t codePoint = static_cast<char32_t>(zero.front()) + static_cast<char32_t>(digit - '0');
    return QString::fromUcs4(&codePoint, 1);
}

} // namespace

QString formattedNumber(double value, int fractionDigits, const QLocale& locale, DigitGrouping grouping) {
    if (!std::isfinite(value)) {
        return locale.toString(value);
    }
    // fmt gives the exact decimal expansion, rounding ties to even; the locale only supplies the
    // symbols, as its own conversion rounds ties away from zero.
    const std::string ascii = fmt::format("{:.{}f}", value, std::max(fractionDigits, 0));
    const std::size_t integerStart = ascii.front() == '-' ? 1 : 0;
    const std::size_t point = ascii.find('.');
    const std::size_t integerEnd = point == std::string::npos ? ascii.size() : point;

    QString text;
    for (std::size_t index = 0; index < ascii.size(); ++index) {
        const char c = ascii[index];
        if (c == '-') {
            text += locale.negativeSign();
        } else if (c == '.') {
            text += locale.decimalPoint();
        } else {
            if (grouping == DigitGrouping::locale && index > integerStart && index < integerEnd &&
                (integerEnd - index) % 3 == 0) {
                text += locale.groupSeparator();
            }
            text += localeDigit(locale, c);
        }
    }
    return text;
}

bool uses24HourClock(const QLocale& locale) {
    // The AM/PM field is "AP", "ap", "A" or "a"; text in single quotes is literal.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) {
            return false;
        }
    }
    return true;
}

} // namespace quor
