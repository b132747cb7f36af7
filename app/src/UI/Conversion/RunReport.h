#pragma once

// The two files a run leaves beside what it wrote: the report "conversion.log.csv", comma-separated
// as its name says, with a header and one row per master, per version (named as its photo) and per
// video of the source, then one per issue that concerns none of them (the second file of a pair kept
// with its photo: one row at its path), and the end of the log "Brontavel.log" (when the run ended
// and what it wrote). An issue is the row of the object whose identity it carries, else of the photo
// at its path or of its name; each issue is on one row only. Cells that come from a catalog are made
// inert for spreadsheets: a leading "=", "+", "-" or "@" gets an apostrophe before it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Base/Date.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class SourceCatalog;

// One cell as a CSV writer writes it: inert when `fromCatalog`, quoted when it holds a comma, a quote
// or a line break (quotes doubled).
std::string csvCell(std::string_view text, bool fromCatalog);

// The report's text. Without a source (none was read) the rows are the issues alone.
std::string composeRunReport(const SourceCatalog* source, const CatalogCreatorResult& result);

// The name under which the history keeps a run's destination: `convertedName` ("Trip [Converted]")
// when it wrote everything it expected, "Trip [Partly converted]" when it lost some photos, videos or
// albums, "Trip [Conversion failed]" when it wrote none of the photos and videos it expected.
std::string historyNameOfRun(const CatalogCreatorResult& result, const std::string& catalogName,
                             const std::string& convertedName);

// The lines that end the log: the end (in the start's format, logDateText), then what was written of
// each kind; each line ended by a line feed.
std::string composeLogEnd(const CatalogCreatorResult& result, const Date& ended);

// `result` with its timing ("Total time: …") taken again at `ended`, from `prepared` (the start of the
// source's preparation) on, `libraryName` naming the source as the timing lines do. The writer times
// its run as its export ends, but the run ends once its finish wrote everything to the disk, which
// on a slow disk is much of its time (the finished page shows the timing beside the issues). Every
// other issue stays as it was, in its order.
CatalogCreatorResult resultTimedAt(const CatalogCreatorResult& result, const Date& prepared,
                                   const Date& ended, const std::string& libraryName);

// The folder of the application's own data where a run's report and log go when its destination's disk
// cannot take them: "Reports" in the private data folder; nothing when there is no data folder.
std::optional<std::filesystem::path> standardKeptReportsFolder();

// Where keepRunReport() put a run's report, or why it could not.
struct KeptReport {
    // The report's file, beside the log's.
    std::optional<std::filesystem::path> report;
    std::string failure;
};

// Writes the run's `report` (and its `log` when there is one) into a folder of their own in `folder`
// (made private where missing), named by `ended` ("Run 2027-01-03 03.51.20", numbered where that is
// taken): nothing in the photographer's folders, nothing written over.
KeptReport keepRunReport(const std::filesystem::path& folder, const Date& ended, std::string_view report,
                         std::string_view log);
// What the run's failure words add of its report: "Its report is in '<path>'.", or "Its report could
// not be written: <why>".
std::string keptReportText(const KeptReport& kept);

} // namespace quor
