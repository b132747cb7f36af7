#include "catalog-library/Catalogs/Conversion/WrittenDates.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Localization/Localized.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace quor::written_dates {

namespace {

// Beyond this many seconds from 1970 a year no longer fits the calendar's integer.
constexpr double kCalendarLimit = 6.0e16;

} // namespace

std::optional<Date> plausible(const std::optional<Date>& date) {
    return capture_dates::plausible(date);
}

Candidate captureOf(const MasterCatalogObject& object) {
    return {object.captureDate(), object.captureInstant(), object.damagedCaptureDate()};
}

Candidate captureOf(const VersionDefinition& version) {
    return {version.captureDate(), version.captureInstant(), version.damagedCaptureDate()};
}

std::optional<Date> plausibleCapture(const MasterCatalogObject& object) {
    return capture_dates::plausible(object.captureInstant()) ? object.captureDate() : std::nullopt;
}

std::optional<Date> plausibleCapture(const VersionDefinition& version) {
    return capture_dates::plausible(version.captureInstant()) ? version.captureDate() : std::nullopt;
}

void orElse(Choice& choice, const Candidate& candidate) {
    if (choice.written)
        return;
    if (candidate.damaged && !choice.skipped)
        choice.skipped = candidate.damaged;
    if (!candidate.date)
        return;
    const Date instant = candidate.instant.value_or(*candidate.date);
    if (isPlausible(instant))
        choice.written = candidate.date;
    else if (!choice.skipped)
        choice.skipped = capture_dates::instantText(instant);
}

Choice firstPlausible(std::initializer_list<Candidate> candidates) {
    Choice choice;
    for (const auto& candidate : candidates)
        orElse(choice, candidate);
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
    const std::string& skipped = *choice.skipped;
    if (choice.written) {
        result.addIssue(
            CatalogCreatorIssueCategory::catalogContent,
            CatalogCreatorIssueSubCategory::info(fillLocalizedFormat(
                localized("CatalogCreator.Message.DateNotADate.Replaced",
                          "The report's row of a photo or video whose date cannot be a date (its "
                          "year is before 1800 or after 2200): another date of it was written. "
                          "Takes 2 %@ arguments: the value the source stores (its day, or the text it "
                          "keeps) and the day written.",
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
                      "argument: the value the source stores (its day, or the text it keeps).",
                      "The date %@ cannot be a date; no date was written"),
            skipped),
        std::move(object));
}

} // namespace quor::written_dates
