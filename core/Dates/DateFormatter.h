#pragma once

// A date formatter with a fixed pattern, locale, time zone and calendar, over ICU's SimpleDateFormat.
// Patterns use the Unicode date-field symbols (yyyy, MM, dd, HH, hh, mm, ss, SSSS, a, Z, ZZZZZ, zz,
// VV; quoted text is literal). Once made, a formatter is never reconfigured; it may be used from
// any thread (ICU's formatters are not thread-safe, so each use takes the formatter's lock).

#include "core/Base/Date.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
class TimeZone;
U_NAMESPACE_END

namespace quor {

class DateFormatter {
public:
    // `timeZone` null: the current time zone (fixed at creation). `calendarIdentifier` empty: the
    // locale's own calendar; otherwise an ICU calendar type such as "iso8601" or "gregorian".
    // Parsing is strict (not lenient) and must consume the whole text.
    DateFormatter(std::string_view pattern, std::string_view localeIdentifier,
                  std::unique_ptr<icu::TimeZone> timeZone = nullptr,
                  std::string_view calendarIdentifier = {});
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    std::string string(Date date) const;
    // The date the whole text denotes, or nothing when the text does not match the pattern.
    std::optional<Date> date(std::string_view text) const;

    const std::string& pattern() const { return _pattern; }
    const std::string& localeIdentifier() const { return _localeIdentifier; }
    std::string timeZoneIdentifier() const;
    std::string calendarType() const;

private:
    std::string _pattern;
    std::string _localeIdentifier;
    std::unique_ptr<icu::SimpleDateFormat> _format;
    std::unique_ptr<std::mutex> _mutex;
};

} // namespace quor
