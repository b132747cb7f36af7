/*
 * Turns a byte count into display text by picking a unit, rounding the count to that unit's
 * precision and joining number and unit name as requested. The public calls lead to one overload
 * that makes all the decisions. A unit is an index that serves at once as the power of the base,
 * the bit in the mask of allowed units and the place in the name table, so these must stay in
 * step.
 */
#include "core/Views/ByteCountFormatter.h"

#include "core/Views/LocaleNumberFormats.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quor {

namespace {

constexpr int unitCount = 9;
constexpr std::array<const char*, unitCount> unitNames = {"bytes", "KB", "MB", "GB", "TB",
                                                          "PB",    "EB", "ZB", "YB"};

bool isAllowed(unsigned allowedUnits, int unit) {
    if (allowedUnits == ByteCountFormatter::useDefault) {
        return true;
    }
    // The last unit is tested through its own flag instead of the bit at its index.
    if (unit == unitCount - 1) {
        return (allowedUnits & ByteCountFormatter::useYBOrHigher) != 0;
    }
    return (allowedUnits & (1u << unit)) != 0;
}

int fractionDigits(int unit) {
    if (unit <= 1) {
        return 0;
    }
    return unit == 2 ? 1 : 2;
}

// The count in `unit` rounded to that unit's fraction digits (ties to even, as the text shows it),
// and how many of those digits are left once trailing zeros are dropped.
struct Rounded {
    double value = 0;
    int digits = 0;
};

Rounded rounded(double bytes, double base, int unit) {
    // Rounding goes through text so that the unit choice sees the very number that is displayed.
    // In megabytes, 1,500,000 gives "1.5" with one digit, and 2,000,000 gives "2.0", trimmed to
    // "2" with none.
    std::string text = fmt::format("{:.{}f}", bytes / std::pow(base, unit), fractionDigits(unit));
    // Without a point the zeros are significant: "100" must not shrink to "1".
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    Rounded result;
    std::from_chars(text.data(), text.data() + text.size(), result.value);
    const std::size_t point = text.find('.');
    result.digits = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    return result;
}

} // namespace

QString ByteCountFormatter::string(std::int64_t byteCount) const {
    return string(byteCount, _includesCount, _includesUnit);
}

std::pair<QString, QString> ByteCountFormatter::countAndUnit(std::int64_t byteCount) const {
    // Both halves run the same unit choice on the same count, so they fit together.
    return {string(byteCount, true, false), string(byteCount, false, true)};
}

QString ByteCountFormatter::string(std::int64_t byteCount, bool includesCount, bool includesUnit) const {
    const double base =
        (_countStyle == CountStyle::memory || _countStyle == CountStyle::binary) ? 1024.0 : 1000.0;
    // Converted before taking the absolute value, because the lowest 64-bit integer has no
    // positive counterpart.
    const double bytes = std::abs(static_cast<double>(byteCount));

    int smallestAllowed = -1;
    for (int unit = 0; unit < unitCount && smallestAllowed < 0; ++unit) {
        if (isAllowed(_allowedUnits, unit)) {
            smallestAllowed = unit;
        }
    }
    // A mask that allows none of the units falls back to bytes.
    if (smallestAllowed < 0) {
        smallestAllowed = 0;
    }

    QString countText;
    QString unitText;
    if (byteCount == 0) {
        // Nothing at all reads as a word, in kilobytes where those are allowed.
        const int unit = isAllowed(_allowedUnits, 1) ? 1 : smallestAllowed;
        countText = QStringLiteral("Zero");
        unitText = QString::fromLatin1(unitNames[static_cast<std::size_t>(unit)]);
    } else {
        int unit = smallestAllowed;
        // The largest allowed unit that the count reaches wins. A count below the smallest allowed
        // unit keeps that unit, so 500 bytes with only megabytes allowed shows 0 MB.
        for (int candidate = smallestAllowed; candidate < unitCount; ++candidate) {
            if (isAllowed(_allowedUnits, candidate) && bytes >= std::pow(base, candidate)) {
                unit = candidate;
            }
        }
        // 999,999 bytes round to 1,000 KB: show them as 1 MB when megabytes are allowed.
        for (int next = unit + 1; next < unitCount; ++next) {
            if (!isAllowed(_allowedUnits, next)) {
                continue;
            }
            // Both tests matter. 960,000 bytes would round to 1 MB but stay at 960 KB, as that is
            // below the base. If gigabytes are the next allowed unit, 999,999 bytes stay at 1,000
            // KB, as 0.00 GB is below 1.
            if (rounded(bytes, base, unit).value >= base && rounded(bytes, base, next).value >= 1) {
                unit = next;
            }
            // Only the nearest larger allowed unit is considered.
            break;
        }
        const Rounded count = rounded(bytes, base, unit);
        // The sign, dropped for the unit choice, returns here.
        countText = formattedNumber(byteCount < 0 ? -count.value : count.value, count.digits, _locale,
                                    DigitGrouping::locale);
        // The magnitude is compared, so -1 also takes the singular.
        unitText = unit == 0 && bytes == 1 ? QStringLiteral("byte")
                                           : QString::fromLatin1(unitNames[static_cast<std::size_t>(unit)]);
    }

    if (includesCount && includesUnit) {
        return countText + QLatin1Char(' ') + unitText;
    }
    if (includesCount) {
        return countText;
    }
    if (includesUnit) {
        return unitText;
    }
    return {};
}

} // namespace quor
