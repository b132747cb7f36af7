#include "catalog-library/Catalogs/Conversion/WrittenDates.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace quor::written_dates {

namespace {

// 1800-01-01T00:00:00Z and 2201-01-01T00:00:00Z, in seconds since 1970.
constexpr double kEarliest = -5364662400.0;
constexpr double kPastLatest = 7289654400.0;
// Beyond this many seconds from 1970 a year no longer fits the calendar's integer.
constexpr double kCalendarLimit = 6.0e16;

} // namespace

bool isPlausible(Date date) {
    const double seconds = date.timeIntervalSince1970();
    return seconds >= kEarliest && seconds < kPastLatest;
}

std::optional<Date> plausible(const std::optional<Date>& date) {
    if (date && isPlausible(*date))
        return date;
    return std::nullopt;
}

Choice firstPlausible(std::initializer_list<std::optional<Date>> candidates) {
    Choice choice;
    for (const auto& candidate : candidates) {
        if (!candidate)
            continue;
        if (isPlausible(*candidate)) {
            choice.written = candidate;
            break;
        }
        if (!choice.skipped)
            choice.skipped = candidate;
    }
    return choice;
}

std::string dayText(Date date) {
    const double seconds = std::floor(date.timeIntervalSince1970());
    if (std::isfinite(seconds) && std::fabs(seconds) < kCalendarLimit) {
        const auto time = static_cast<std::time_t>(seconds);
        std::tm local{};
        if (::localtime_r(&time, &local))
            return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<long long>(local.tm_year) + 1900,
                               local.tm_mon + 1, local.tm_mday);
    }
    return fmt::format("{}", date.timeIntervalSinceReferenceDate());
}

void noteSkippedDate(CatalogCreatorResult& result, CatalogObjectProxy object, const Choice& choice) {
    if (!choice.skipped)
        return;
    const std::string skipped = dayText(*choice.skipped);
    if (choice.written) {
        result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                        CatalogCreatorIssueSubCategory::info(fillLocalizedFormat(
                            localized("CatalogCreator.Message.DateNotADate.Replaced",
                                      "The report's row of a photo or video whose date cannot be a date (its "
                                      "year is before 1800 or after 2200): another date of it was written. "
                                      "Takes 2 %@ arguments: the day the source stores and the day written.",
                                      "The date %1$@ cannot be a date; %2$@ was written instead"),
                            {skipped, dayText(*choice.written)})),
                        std::move(object));
        return;
    }
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        CatalogCreatorIssueSubCategory::info(
            localized("CatalogCreator.Message.DateNotADate.Left",
                      "The report's row of a photo or video whose date cannot be a date (its year "
                      "is before 1800 or after 2200), written without a date. Takes 1 %@ "
                      "argument: the day the source stores.",
                      "The date %@ cannot be a date; no date was written"),
            skipped),
        std::move(object));
}

} // namespace quor::written_dates
