#pragma once

// The one rule on the dates a writer writes for when a photo or video was taken. A date outside the
// years 1800 to 2200 is no such date (a value a library stored in another unit, a damaged field: an
// image date of 123456789012345 seconds is the year 3914190), and no writer writes one: each writer
// keeps its own order of candidates (the version's date, then the master's, say), takes the first
// that can be a date, and the report names the photo whose date it left out, once.

#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "core/Base/Date.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace quor {

class CatalogCreatorResult;

namespace written_dates {

// Whether `date` lies in the years 1800 to 2200 of the UTC calendar (from 1800-01-01T00:00:00Z up to,
// not including, 2201-01-01T00:00:00Z). A date that is not a finite number is none.
bool isPlausible(Date date);

// `date` when it is plausible; nothing otherwise.
std::optional<Date> plausible(const std::optional<Date>& date);

// The date a writer writes out of its candidates, taken in its own order: the first plausible one
// (`written`), and the first candidate before it that was there but could not be a date
// (`skipped`), which the report names.
struct Choice {
    std::optional<Date> written;
    std::optional<Date> skipped;

    bool operator==(const Choice&) const = default;
};
Choice firstPlausible(std::initializer_list<std::optional<Date>> candidates);

// The local calendar day of `date` as the report shows it ("2019-07-04", "3914190-11-26"), whatever
// its year; the stored number of seconds for a value beyond any calendar.
std::string dayText(Date date);

// The report's row for `object` (a master or video, named as the writer's other rows name it) whose
// date `choice` skipped: "The date 3914190-11-26 cannot be a date; 2019-07-04 was written instead",
// or "…; no date was written". Nothing when the choice skipped no date.
void noteSkippedDate(CatalogCreatorResult& result, CatalogObjectProxy object, const Choice& choice);

} // namespace written_dates

} // namespace quor
