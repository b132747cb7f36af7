/*
 * Chooses the capture date to write from an ordered list of candidates and reports a value that
 * had to be passed over. captureOf() turns an entity into a candidate, orElse() folds candidates
 * one by one into a Choice, and noteSkippedDate() turns that Choice into at most one issue.
 * Plausibility is judged on the instant, while the date handed on is the candidate's own wall
 * clock.
 */
#include "catalog-library/Catalogs/Conversion/WrittenDates.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Localization/Localized.h"

#include <fmt/format.h>

#include <cmath>

namespace quor::written_dates {

std::optional<Date> plausible(const std::optional<Date>& date) {
    return capture_dates::plausible(date);
}

namespace {

// The zone of a date: the one the entity records, else the shift from its wall clock to the instant
// it says it stands for (a reader that moved the date without naming the zone).
std::optional<std::int32_t> zoneOf(const std::optional<Date>& date, const std::optional<Date>& instant,
                                   std::optional<std::int32_t> recorded) {
    // A recorded zone is returned untouched; without one, both dates are needed to work out a
    // shift.
    if (recorded || !date || !instant)
        return recorded;
    // A wall clock of 14:00 for an instant of 12:00 gives 7200 seconds, two hours east of UTC.
    const double shift = date->timeIntervalSince1970() - instant->timeIntervalSince1970();
    // A shift of zero names no zone, since it also results when a reader never moved the date.
    // More than a day either way cannot be a zone, and a value that is not finite must not reach
    // lround.
    if (!std::isfinite(shift) || shift == 0 || std::fabs(shift) > 86400)
        return std::nullopt;
    return static_cast<std::int32_t>(std::lround(shift));
}

template <class Entity>
Candidate candidateOf(const Entity& entity) {
    Candidate candidate(entity.captureDate(), entity.captureInstant(), entity.damagedCaptureDate());
    // Reads the date and instant the constructor has just set, so it has to follow it.
    candidate.zoneOffset = zoneOf(candidate.date, candidate.instant, entity.captureZoneOffset());
    candidate.source = entity.captureDateSource();
    candidate.precision = entity.captureDatePrecision();
    candidate.zoneUnknown = entity.captureZoneUnknown();
    candidate.unusedZone = entity.unusedCaptureZone();
    return candidate;
}

} // namespace

Candidate captureOf(const MasterCatalogObject& object) {
    return candidateOf(object);
}

Candidate captureOf(const VersionDefinition& version) {
    return candidateOf(version);
}

// The instant decides and the date is returned. An entity without an instant gives nothing here,
// whereas orElse() falls back to judging the date itself.
std::optional<Date> plausibleCapture(const MasterCatalogObject& object) {
    return capture_dates::plausible(object.captureInstant()) ? object.captureDate() : std::nullopt;
}

std::optional<Date> plausibleCapture(const VersionDefinition& version) {
    return capture_dates::plausible(version.captureInstant()) ? version.captureDate() : std::nullopt;
}

void orElse(Choice& choice, const Candidate& candidate) {
    // The first date written is final: later candidates change neither it nor the skipped value.
    if (choice.written)
        return;
    // Noted before the date is looked at, so a candidate with both a damaged value and a plausible
    // date fills `skipped` and `written` together. An earlier skipped value is kept.
    if (candidate.damaged && !choice.skipped)
        choice.skipped = candidate.damaged;
    if (!candidate.date)
        return;
    // A candidate without an instant is judged by its date.
    const Date instant = candidate.instant.value_or(*candidate.date);
    if (isPlausible(instant)) {
        choice.written = candidate.date;
        choice.zoneOffset = candidate.zoneOffset;
        choice.source = candidate.source;
        choice.precision = candidate.precision;
        // A zone worked out from the shift settles the question, so the flag survives only when
        // there is no offset.
        choice.zoneUnknown = candidate.zoneUnknown && !candidate.zoneOffset;
        choice.unusedZone = candidate.unusedZone;
    } else if (!choice.skipped)
        choice.skipped = capture_dates::instantText(instant);
}

// Order is priority. Given a date in the year 3000, then one in 2019, then one in 2020, the first
// becomes `skipped`, the second `written`, and the third is ignored. An empty list gives an empty
// Choice.
Choice firstPlausible(std::initializer_list<Candidate> candidates) {
    Choice choice;
    for (const auto& candidate : candidates)
        orElse(choice, candidate);
    return choice;
}

std::string dayText(Date date) {
    return written_times::dayText(date);
}

void noteSkippedDate(CatalogCreatorResult& result, CatalogObjectProxy object, const Choice& choice) {
    // A choice with neither a written nor a skipped date means there was no date at all, which is
    // not reported.
    if (!choice.skipped)
        return;
    const std::string& skipped = *choice.skipped;
    if (choice.written) {
        // The placeholders are numbered, so a translation may put the written day before the
        // skipped value.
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
        // Keeps it to one row per object; `object` has been moved from by now and must not be used
        // again below.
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
