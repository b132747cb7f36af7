/*
 * Bundles calendar, time zone and locale as plain identifiers, so that a region can be copied and
 * kept without holding ICU objects. The current settings are read once, and an ICU zone is made
 * afresh from its identifier on request.
 */
#include "core/Dates/DateRegion.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace quor {

DateRegion::DateRegion(std::string calendarIdentifier, std::string timeZoneIdentifier,
                       std::string localeIdentifier)
    : _calendarIdentifier(std::move(calendarIdentifier)), _timeZoneIdentifier(std::move(timeZoneIdentifier)),
      _localeIdentifier(std::move(localeIdentifier)) {}

DateRegion DateRegion::current() {
    const icu::Locale& locale = icu::Locale::getDefault();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneId;
    zone->getID(zoneId);
    std::string zoneText;
    zoneId.toUTF8String(zoneText);

    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes over the zone, which is why the zone's identifier was read first.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.release(), locale, status));
    const std::string calendarType = U_SUCCESS(status) && calendar ? calendar->getType() : "gregorian";
    return DateRegion(calendarType, zoneText, locale.getName());
}

std::unique_ptr<icu::TimeZone> DateRegion::makeTimeZone() const {
    // ICU answers an unrecognised identifier with its unknown zone, which behaves as GMT, not with
    // null.
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(_timeZoneIdentifier)));
}

} // namespace quor
