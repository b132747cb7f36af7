#pragma once

#include <QLocale>
#include <QString>

namespace quor {

// Texts of numbers and times shown to a person, in the locale the interface uses.

enum class DigitGrouping { none, locale };

// `value` with exactly `fractionDigits` fraction digits (a negative count counts as 0), with the
// locale's decimal separator, minus sign and digits; ties round to even, and the integer part is
// grouped only when asked for. A value that is not a finite number gives the locale's plain text
// of it.
QString formattedNumber(double value, int fractionDigits, const QLocale& locale = QLocale(),
                        DigitGrouping grouping = DigitGrouping::none);

// Whether the locale shows times on a 24-hour clock: its short time format has no AM/PM field.
bool uses24HourClock(const QLocale& locale = QLocale());

} // namespace quor
