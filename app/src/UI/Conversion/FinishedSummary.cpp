/*
 * Turns the counts and issues of a finished run into the texts of its last page: what was written,
 * notes on pairs, losses, the headline and the single issue lines. composeFinishedSummary walks a
 * table of object kinds once, fills both the written list and the losses from it, then adds the
 * lines about pairs, offline files and issues. The total and the reasons for losses both go
 * through CatalogCreatorResult::reportCategories, so they draw on the same set of issues. The
 * result is only read, and nothing is stored between calls.
 */
#include "app/src/UI/Conversion/FinishedSummary.h"

#include "app/src/Support/TextFormat.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "core/Localization/Localized.h"

#include <algorithm>

namespace quor {

// An empty list gives an empty text and a single item stands alone, since a separator goes only
// before the second item and later ones.
std::string joinedList(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // With three parts, i = 1 gets the comma and i = 2, where i + 1 equals the size, gets the
        // localized word; with two parts i = 1 is already the last.
        if (i > 0)
            text += i + 1 == parts.size() ? localized("List.LastSeparator",
                                                      "Between the last two items of a "
                                                      "list",
                                                      " and ")
                                          : std::string(", ");
        text += parts[i];
    }
    return text;
}

namespace {

// One row of the table composeFinishedSummary walks. The count is borrowed from the result, so a
// row must not outlive it, and its address also serves to recognise the versions row.
struct Kind {
    const char* key;
    const char* one;
    const char* other;
    const CatalogCreatorResult::Count* count;
    bool always; // shown even when nothing of it was expected
    CatalogObjectType type;
};

// Why the destination holds none of a kind's objects, as the writer filed it: a row saying that the
// destination has no such concept or feature, naming the kind ("The destination lacks the feature:
// Face"), its first letter in lower case to read on in the loss's line; none without such a row.
std::optional<std::string> reasonForKind(const CatalogCreatorResult& result, CatalogObjectType type) {
    using SubKind = CatalogCreatorIssueSubCategory::Kind;
    // Rows are matched by the localized name of the kind, so the text filed in the result must be
    // in the same language as the one in use here.
    const std::string name = catalog_object_type::localizedName(type);
    for (CatalogCreatorIssueCategory category : CatalogCreatorResult::reportCategories()) {
        const auto* map = result.issues(category);
        if (!map)
            continue;
        for (const auto& [sub, objects] : *map) {
            if ((sub.kind() != SubKind::missingFeatureInDestination &&
                 sub.kind() != SubKind::missingConceptInDestination) ||
                sub.text() != name || objects.empty())
                continue;
            std::string reason = sub.detailsText();
            // Only a plain ASCII capital is changed: "The destination" becomes "the destination",
            // while a first letter outside A to Z keeps its case.
            if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
                reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
            return reason;
        }
    }
    return std::nullopt;
}

} // namespace

FinishedSummary composeFinishedSummary(const CatalogCreatorResult& result) {
    // When as many versions as photos are expected, the versions would only repeat the photos.
    // With 4 photos and 4 versions they are left out, with 4 and 6 they are shown.
    const bool versionsApart = result.versionCount().expected != result.masterCount().expected;
    // The order here is the order of the kinds in the written sentence and in the losses. The
    // photos row is shown whatever its counts, so the sentence has at least one part even when
    // nothing was written.
    const Kind kinds[] = {
        {"FinishedSummary.Photos", "%d photo", "%d photos", &result.masterCount(), true,
         CatalogObjectType::master},
        {"FinishedSummary.Versions", "%d version", "%d versions", &result.versionCount(), false,
         CatalogObjectType::version},
        {"FinishedSummary.Videos", "%d video", "%d videos", &result.videoCount(), false,
         CatalogObjectType::videoMaster},
        {"FinishedSummary.Albums", "%d album", "%d albums", &result.albumsCount(), false,
         CatalogObjectType::album},
        // The faces a result counts are the source's named people (its summary's count).
        {"FinishedSummary.People", "%d person", "%d people", &result.facesCount(), false,
         CatalogObjectType::face},
    };
    FinishedSummary summary;
    std::vector<std::string> written;
    for (const Kind& kind : kinds) {
        // Skipping the row here keeps versions out of the losses as well as out of the written
        // list.
        if (kind.count == &result.versionCount() && !versionsApart)
            continue;
        if (kind.always || kind.count->expected > 0 || kind.count->actual > 0)
            written.push_back(countedText(kind.key, kind.count->actual, kind.one, kind.other));
        // With 6 photos expected and 4 written, the line names 2 missing of "6 photos". More
        // written than expected is no loss.
        if (kind.count->actual < kind.count->expected) {
            const std::string all = countedText(kind.key, kind.count->expected, kind.one, kind.other);
            const std::string missing = std::to_string(kind.count->expected - kind.count->actual);
            // A kind the destination has no place for says so; the objects lost one by one have their
            // reasons in the list below.
            const auto reason = reasonForKind(result, kind.type);
            summary.losses.push_back(
                reason ? fillLocalizedFormat(
                             localized("FinishedSummary.NotWrittenBecause",
                                       "A loss of a finished run and why. Takes 3 %@ parameters: the number "
                                       "missing, what was expected (\"6 photos\") and the reason (\"the "
                                       "destination lacks the feature: Face\")",
                                       "%@ of %@ not written (%@)"),
                             {missing, all, *reason})
                       : fillLocalizedFormat(
                             localized("FinishedSummary.NotWritten",
                                       "A loss of a finished run. Takes 2 %@ parameters: the number missing "
                                       "and what was expected (\"6 photos\")",
                                       "%@ of %@ not written"),
                             {missing, all}));
        }
    }
    summary.written = fillLocalizedFormat(localized("FinishedSummary.Written",
                                                    "The first line of the finished page. Takes 1 %@ "
                                                    "parameter that is the list of what was written",
                                                    "%@ written"),
                                          {joinedList(written)});
    // The summary of the source counts a RAW+JPEG pair as one photo; a destination that cannot keep
    // one writes it as two, and the page says so rather than leave more photos than the summary
    // showed unexplained.
    const std::int64_t apart = paired_files::pairsWrittenApartCount(result);
    // A pair written apart stands for two of the expected photos, so taking the pairs off once
    // gives back the source's number: 16 expected with 2 such pairs makes 14.
    if (apart > 0)
        summary.notes.push_back(fillLocalizedFormat(
            localized(
                "FinishedSummary.PairsWrittenApart",
                "Why a finished run wrote more photos than the source's summary counts. Takes 2 %@ "
                "parameters: the summary's photos (\"14 photos\") and the pairs (\"2 RAW+JPEG pairs among "
                "them were written as two photos each\")",
                "The source's summary counts %@; %@."),
            {countedText("FinishedSummary.Photos", result.masterCount().expected - apart, "%d photo",
                         "%d photos"),
             countedText("FinishedSummary.Pairs.WrittenApart", apart,
                         "%d RAW+JPEG pair among them was written as two photos",
                         "%d RAW+JPEG pairs among them were written as two photos each")}));
    if (const std::int64_t kept = paired_files::pairsKeptTogetherCount(result); kept > 0)
        summary.notes.push_back(countedText("FinishedSummary.Pairs.KeptTogether", kept,
                                            "%d RAW+JPEG pair was kept as one photo with both its files.",
                                            "%d RAW+JPEG pairs were kept as one photo each, with both their "
                                            "files."));
    // A master or video whose file cannot be read is written as a reference to where the source
    // keeps it, with its one row in the report: the photo is written, its file is not in the
    // destination.
    const std::int64_t offline = master_file_fate::keptAsOfflineReferenceCount(result);
    // These objects count as written, so a run with no shortfall in the table above can still show
    // this line among its losses.
    if (offline > 0)
        summary.losses.push_back(
            countedText("FinishedSummary.OfflineReferences", offline,
                        "%d file not found: kept as a reference to where the source has it",
                        "%d files not found: kept as references to where the source has them"));
    // The rows that gave a reason above are part of this number too, as both read the same
    // categories.
    const std::int64_t issues = countedIssues(result);
    if (issues > 0)
        summary.losses.push_back(countedText("FinishedSummary.Issues", issues,
                                             "%d issue recorded: see the list below and the report",
                                             "%d issues recorded: see the list below and the report"));
    return summary;
}

// Asks the same list that countedIssues sums over, so a category added to that list is recognised
// here and counted there at once.
bool isCountedIssueCategory(CatalogCreatorIssueCategory category) {
    const auto& counted = CatalogCreatorResult::reportCategories();
    return std::find(counted.begin(), counted.end(), category) != counted.end();
}

std::int64_t countedIssues(const CatalogCreatorResult& result) {
    std::int64_t issues = 0;
    for (CatalogCreatorIssueCategory category : CatalogCreatorResult::reportCategories())
        issues += static_cast<std::int64_t>(result.issueCounts(category).second);
    return issues;
}

// An empty answer means that the category recorded nothing or that limit is 0. The entries follow
// the order of the subcategories in the map, then that of their objects.
std::vector<std::string> issueEntryLines(const CatalogCreatorResult& result,
                                         CatalogCreatorIssueCategory category, std::size_t limit) {
    std::vector<std::string> lines;
    const auto* map = result.issues(category);
    if (!map)
        return lines;
    for (const auto& [sub, objects] : *map)
        for (const auto& object : objects) {
            // Tested before a line is built, so a category with many entries costs no more than
            // the lines asked for.
            if (lines.size() >= limit)
                return lines;
            std::string line = object.failureText();
            if (line.empty()) {
                line = object.objectTypeText();
                const std::string name = object.kind() == CatalogObjectProxy::Kind::fileOnDisk
                                             ? object.name()
                                             : object.objectText();
                // An object without a name gives "type — issue", with no colon.
                if (!name.empty())
                    line += ": " + name;
                // A count mismatch is told by its counts, which its type alone does not give.
                line += " — " + (sub.kind() == CatalogCreatorIssueSubCategory::Kind::mismatchCount
                                     ? sub.detailsText()
                                     : sub.issueTypeLabel());
            }
            lines.push_back(std::move(line));
        }
    return lines;
}

// Albums or people alone do not make a conversion, and neither does a run that ended in a failure,
// however many photos it had written by then.
bool runConvertedSource(const CatalogCreatorResult& result) {
    return !result.isCancelled && !result.failure() &&
           result.masterCount().actual + result.videoCount().actual > 0;
}

// A null result reads as a completed export. It is tested first, so the dereferences after it are
// reached only with a result.
std::string finishedHeadline(const CatalogCreatorResult* result) {
    if (!result || runConvertedSource(*result))
        return localized("ConversionController.Progress.ExportComplete",
                         "The progress label when export is complete.");
    if (const auto& failure = result->failure())
        return fillLocalizedFormat(localized("ConversionController.Progress.ExportFailed",
                                             "The progress label of a run that a failure ended. Takes 1 %@ "
                                             "parameter that is the failure",
                                             "The conversion failed: %@"),
                                   {*failure});
    return localized("ConversionController.Progress.NothingWritten",
                     "The progress label of a run that ended without writing a photo or a video.",
                     "Nothing was converted: no photo or video was written");
}

} // namespace quor
