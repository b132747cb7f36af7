/*
 * Turns dates into text and back through one ICU formatter, which the constructor either sets up
 * completely or throws. Text is UTF-8 outside and UTF-16 inside; times are seconds outside and
 * milliseconds inside. Formatting and parsing both write to the formatter's internal calendar, so
 * even const methods hold the mutex around their ICU calls.
 */
#include "core/Dates/DateFormatter.h"

#include "core/Base/Error.h"

#include <fmt/format.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace quor {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

DateFormatter::DateFormatter(std::string_view pattern, std::string_view localeIdentifier,
                             std::unique_ptr<icu::TimeZone> timeZone, std::string_view calendarIdentifier)
    : _pattern(pattern), _localeIdentifier(localeIdentifier), _mutex(std::make_unique<std::mutex>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(_localeIdentifier.c_str());
    _format = std::make_unique<icu::SimpleDateFormat>(unicode(pattern), locale, status);
    if (U_FAILURE(status))
        throw Error(fmt::format("Cannot make a date formatter for \"{}\": {}", pattern, u_errorName(status)));
    // Filled in before the branch because both sides need a zone: one copies it into a new
    // calendar, the other gives it away.
    if (!timeZone)
        timeZone.reset(icu::TimeZone::createDefault());
    if (!calendarIdentifier.empty()) {
        icu::Locale calendarLocale(locale);
        // A failure here stays in status, and createInstance does nothing once status holds one,
        // so the check below covers both calls.
        calendarLocale.setKeywordValue("calendar", std::string(calendarIdentifier).c_str(), status);
        std::unique_ptr<icu::Calendar> calendar(
            icu::Calendar::createInstance(*timeZone, calendarLocale, status));
        if (U_FAILURE(status) || !calendar)
            throw Error(
                fmt::format("Cannot make the calendar \"{}\": {}", calendarIdentifier, u_errorName(status)));
        _format->adoptCalendar(calendar.release());
    } else {
        _format->adoptTimeZone(timeZone.release());
    }
    // Strictness is kept in the calendar, so this has to follow adoptCalendar, which replaces the
    // one in use.
    _format->setLenient(false);
}

DateFormatter::~DateFormatter() = default;
// A moved-from formatter has neither ICU formatter nor mutex left, so it may only be assigned to
// or destroyed.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::string(Date date) const {
    icu::UnicodeString text;
    {
        std::lock_guard lock(*_mutex);
        _format->format(static_cast<UDate>(date.timeIntervalSince1970() * 1000.0), text);
    }
    return utf8(text);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    const icu::UnicodeString source = unicode(text);
    icu::ParsePosition position(0);
    UDate parsed = 0;
    {
        std::lock_guard lock(*_mutex);
        parsed = _format->parse(source, position);
    }
    // Both numbers count UTF-16 units. With the pattern yyyy-MM-dd, "2024-01-05x" parses but stops
    // at 10 of 11 units, so it is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return std::nullopt;
    return Date::since1970(parsed / 1000.0);
}

std::string DateFormatter::timeZoneIdentifier() const {
    icu::UnicodeString id;
    std::lock_guard lock(*_mutex);
    _format->getTimeZone().getID(id);
    return utf8(id);
}

std::string DateFormatter::calendarType() const {
    std::lock_guard lock(*_mutex);
    return _format->getCalendar()->getType();
}

} // namespace quor
