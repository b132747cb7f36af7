#pragma once

// The dates a writer writes for when a photo or video was taken, by the one rule of
// Model/CaptureDates.h. No writer writes a date that fails it: each writer keeps its own order of
// candidates (the version's date, then the master's, say), takes the first that can be a date, and
// the report names the photo whose date it left out, once, with the value the source stores: one the
// writer found, or one the reader already left out (`damagedCaptureDate()`). The rule judges each
// candidate's instant, the date written is the candidate's own (a date a reader moved to the
// photographer's wall clock is written as that wall clock).

#include "catalog-library/Catalogs/Model/CaptureDateFacts.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace quor {

class CatalogCreatorResult;
class MasterCatalogObject;
class VersionDefinition;

namespace written_dates {

using capture_dates::isPlausible;

// `date` when it is plausible; nothing otherwise.
std::optional<Date> plausible(const std::optional<Date>& date);

// One candidate of a writer's order: the date to write, the instant the rule judges, and a stored
// value the reader found to be no date. A bare date is its own instant.
// What an entity says of its date beside it (its zone, where the date came from, a day only) goes
// with it to the choice.
struct Candidate {
    std::optional<Date> date;
    std::optional<Date> instant;
    std::optional<std::string> damaged;
    std::optional<std::int32_t> zoneOffset;
    capture_dates::DateSource source = capture_dates::DateSource::library;
    capture_dates::DatePrecision precision = capture_dates::DatePrecision::seconds;
    // A moment kept without its zone, and a zone value the reader did not use (CatalogEntities.h).
    bool zoneUnknown = false;
    std::optional<std::string> unusedZone;

    Candidate(const std::optional<Date>& date) : date(date), instant(date) {}
    Candidate(Date date) : Candidate(std::optional<Date>(date)) {}
    Candidate(std::nullopt_t) : Candidate(std::optional<Date>()) {}
    Candidate(const std::optional<Date>& date, const std::optional<Date>& instant,
              std::optional<std::string> damaged)
        : date(date), instant(instant), damaged(std::move(damaged)) {}
};
// The capture date of a master, video or version as a candidate, with its zone (the one the entity
// records, else the shift of its date from the instant it stands for), source and precision.
Candidate captureOf(const MasterCatalogObject& object);
Candidate captureOf(const VersionDefinition& version);

// The capture date of `object` when its instant can be a date; nothing otherwise.
std::optional<Date> plausibleCapture(const MasterCatalogObject& object);
std::optional<Date> plausibleCapture(const VersionDefinition& version);

// The date a writer writes out of its candidates, taken in its own order: the first plausible one
// (`written`), and the first value met before it or with it that was there but could not be a date
// (`skipped`, as the report shows it), which the report names.
struct Choice {
    std::optional<Date> written;
    std::optional<std::string> skipped;
    // What the candidate written says beside its date.
    std::optional<std::int32_t> zoneOffset = std::nullopt;
    capture_dates::DateSource source = capture_dates::DateSource::library;
    capture_dates::DatePrecision precision = capture_dates::DatePrecision::seconds;
    bool zoneUnknown = false;
    std::optional<std::string> unusedZone = std::nullopt;

    bool operator==(const Choice&) const = default;
};
Choice firstPlausible(std::initializer_list<Candidate> candidates);
// Adds one more candidate after those `choice` was made of: taken when nothing was written yet.
void orElse(Choice& choice, const Candidate& candidate);

// The day of `date` (a wall clock, read in UTC) as the report shows a date that was written
// ("2019-07-04").
std::string dayText(Date date);

// The report's row for `object` (a master or video, named as the writer's other rows name it) whose
// date `choice` skipped: "The date 3914190-11-26 cannot be a date; 2019-07-04 was written instead",
// or "…; no date was written". Nothing when the choice skipped no date.
void noteSkippedDate(CatalogCreatorResult& result, CatalogObjectProxy object, const Choice& choice);

} // namespace written_dates

} // namespace quor
