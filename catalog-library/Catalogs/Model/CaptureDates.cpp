#include "catalog-library/Catalogs/Model/CaptureDates.h"

#include "core/Utils/Extensions/DateOperations.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>
#include <unicode/timezone.h>

#include <cmath>
#include <map>
#include <memory>

namespace quor::capture_dates {

namespace {

// Beyond this many seconds from 1970 a day no longer fits the calendar's integers.
constexpr double kCalendarLimit = 6.0e16;

} // namespace

bool isPlausible(Date instant) {
    const double seconds = instant.timeIntervalSince1970();
    return seconds >= earliestSince1970 && seconds < pastLatestSince1970;
}

std::optional<Date> plausible(const std::optional<Date>& instant) {
    if (instant && isPlausible(*instant))
        return instant;
    return std::nullopt;
}

std::string instantText(Date instant) {
    const double seconds = std::floor(instant.timeIntervalSince1970());
    if (!std::isfinite(seconds) || std::fabs(seconds) >= kCalendarLimit)
        return fmt::format("{}", instant.timeIntervalSinceReferenceDate());
    const auto days = static_cast<std::int64_t>(std::floor(seconds / 86400.0));
    const propertylist::CivilDate day = propertylist::civilFromDays(days);
    return fmt::format("{}{:04d}-{:02d}-{:02d}", day.year < 0 ? "-" : "", day.year < 0 ? -day.year : day.year,
                       day.month, day.day);
}

std::string storedText(std::string_view text) {
    constexpr std::size_t shown = 40;
    if (text.size() <= shown)
        return "'" + std::string(text) + "'";
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "'" + std::string(text.substr(0, cut)) + "\u2026'";
}

namespace {

// The zone of a name; nothing for a name no zone has.
std::unique_ptr<icu::TimeZone> zoneNamed(std::string_view zone) {
    if (zone.empty())
        return nullptr;
    std::unique_ptr<icu::TimeZone> found(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zone.data(), static_cast<std::int32_t>(zone.size())))));
    if (!found || *found == icu::TimeZone::getUnknown())
        return nullptr;
    return found;
}

// The seconds east of UTC of `zone` at `instant`, summer time included.
std::optional<std::int32_t> offsetIn(const icu::TimeZone& zone, Date instant) {
    if (!std::isfinite(instant.timeIntervalSince1970()))
        return std::nullopt;
    std::int32_t raw = 0;
    std::int32_t summer = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(instant.timeIntervalSince1970() * 1000.0, false, raw, summer, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return (raw + summer) / 1000;
}

Date movedBy(Date instant, std::int32_t offsetSeconds, double localOffset) {
    return instant.addingTimeInterval(offsetSeconds).addingTimeInterval(-std::trunc(localOffset));
}

ReadCaptureDate judged(Date instant, const std::optional<std::int32_t>& offsetSeconds, double localOffset) {
    ReadCaptureDate read;
    if (!isPlausible(instant)) {
        read.damaged = instantText(instant);
        return read;
    }
    if (!offsetSeconds) {
        read.date = instant;
        return read;
    }
    read.date = movedBy(instant, *offsetSeconds, localOffset);
    read.zoneShift = zoneShift(read.date, instant);
    return read;
}

} // namespace

std::optional<std::int32_t> zoneOffset(std::string_view zone, Date instant) {
    const auto found = zoneNamed(zone);
    return found ? offsetIn(*found, instant) : std::nullopt;
}

Date wallClockHere(Date instant, std::int32_t offsetSeconds) {
    // The machine's offset in whole seconds, summer time included, at the shifted instant.
    return movedBy(instant, offsetSeconds, localTimeZoneOffset(instant.addingTimeInterval(offsetSeconds)));
}

std::int32_t zoneShift(const std::optional<Date>& date, const std::optional<Date>& instant) {
    if (!date || !instant)
        return 0;
    const double seconds = instant->timeIntervalSince(*date);
    // A zone lies less than a day from UTC; anything else is no move of a reader's.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 2 * 86400.0)
        return 0;
    return static_cast<std::int32_t>(std::llround(seconds));
}

ReadCaptureDate readInstant(Date instant, std::optional<std::int32_t> offsetSeconds) {
    const double local = offsetSeconds && isPlausible(instant)
                             ? localTimeZoneOffset(instant.addingTimeInterval(*offsetSeconds))
                             : 0;
    return judged(instant, offsetSeconds, local);
}

struct CaptureZones::Kept {
    std::map<std::string, std::unique_ptr<icu::TimeZone>, std::less<>> zones;
    std::unique_ptr<icu::TimeZone> here{icu::TimeZone::createDefault()};
};

CaptureZones::CaptureZones() : _kept(std::make_unique<Kept>()) {}

CaptureZones::~CaptureZones() = default;

std::optional<std::int32_t> CaptureZones::offset(std::string_view zone, Date instant) {
    auto found = _kept->zones.find(zone);
    if (found == _kept->zones.end())
        found = _kept->zones.emplace(std::string(zone), zoneNamed(zone)).first;
    return found->second ? offsetIn(*found->second, instant) : std::nullopt;
}

ReadCaptureDate CaptureZones::read(Date instant, const std::optional<std::string>& zone) {
    if (!zone || !isPlausible(instant))
        return judged(instant, std::nullopt, 0);
    return readAt(instant, offset(*zone, instant));
}

ReadCaptureDate CaptureZones::readAt(Date instant, std::optional<std::int32_t> offsetSeconds) {
    if (!offsetSeconds || !isPlausible(instant))
        return judged(instant, std::nullopt, 0);
    return judged(instant, offsetSeconds, hereOffset(instant.addingTimeInterval(*offsetSeconds)));
}

std::int32_t CaptureZones::hereOffset(Date instant) const {
    return _kept->here ? offsetIn(*_kept->here, instant).value_or(0) : 0;
}

} // namespace quor::capture_dates
