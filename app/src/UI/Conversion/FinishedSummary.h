#pragma once

// What the finished page says first: how much the run wrote, then what it lost. The page adds where
// it wrote (the run's folder, as a link) after `written`.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"

#include <string>
#include <vector>

namespace quor {

struct FinishedSummary {
    // "4 photos, 6 versions, 1 video and 2 albums written".
    std::string written;
    // Why the photos written are more than the source's summary counts, or how its pairs were kept:
    // "The source's summary counts 14 photos; 2 RAW+JPEG pairs among them were written as two photos
    // each."; empty when the source has no pair.
    std::vector<std::string> notes;
    // One line per kind that lost some of its items ("2 of 6 photos not written"), the files kept as
    // references to where the source has them, then the number of issues recorded; empty when nothing
    // was lost.
    std::vector<std::string> losses;
};

FinishedSummary composeFinishedSummary(const CatalogCreatorResult& result);

// The issues a run recorded, as the finished page lists and counts them: the entries of the report's
// categories (CatalogCreatorResult::reportCategories). The run's timing and usage notes are shown beside
// them, uncounted: they are no issues.
bool isCountedIssueCategory(CatalogCreatorIssueCategory category);
// The one count of a run's issues: the number announced ("5 issues recorded"), the sum of the numbers
// of the page's rows, and the log's.
std::int64_t countedIssues(const CatalogCreatorResult& result);
// One category's entries as the page lists them, the first `limit` of them: a failed step says what
// failed and why ("The album 'Trip' could not be written: …"), any other entry "type: object — issue".
std::vector<std::string> issueEntryLines(const CatalogCreatorResult& result,
                                         CatalogCreatorIssueCategory category, std::size_t limit);

// Whether a run converted its source, so that the browser marks the source converted into the run's
// destination: it ran to its end and wrote at least one photo or video.
bool runConvertedSource(const CatalogCreatorResult& result);

// The finished page's headline: "Export complete" for a run that converted its source, else the
// failure that ended the run, or that it wrote no photo and no video.
std::string finishedHeadline(const CatalogCreatorResult* result);

// "a", "a and b", "a, b and c".
std::string joinedList(const std::vector<std::string>& parts);

} // namespace quor
