#pragma once

#include <memory>
#include <string>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace quor {

// A calendar, time zone and locale taken together, as the user's settings give them.
class DateRegion {
public:
    DateRegion(std::string calendarIdentifier, std::string timeZoneIdentifier, std::string localeIdentifier);

    // The user's current calendar, the current time zone and the current locale.
    static DateRegion current();

    const std::string& calendarIdentifier() const { return _calendarIdentifier; }
    const std::string& timeZoneIdentifier() const { return _timeZoneIdentifier; }
    const std::string& localeIdentifier() const { return _localeIdentifier; }

    std::unique_ptr<icu::TimeZone> makeTimeZone() const;

private:
    std::string _calendarIdentifier;
    std::string _timeZoneIdentifier;
    std::string _localeIdentifier;
};

} // namespace quor
