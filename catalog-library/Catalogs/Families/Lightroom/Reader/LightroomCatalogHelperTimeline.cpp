/*
 * Answers two questions about a Lightroom catalog: how many photos fall on each capture date, and
 * whether its albums, adjustments, masters or versions have changed. The change hashes share one
 * path: changeDigestOr runs the digest query on the pool and, when there is no pool or the query
 * throws, digests a count taken from the catalog summary instead. Neither kind of answer lets a
 * std::exception from its query reach the caller.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"

// The timeline of capture instants and the change digests the signature keeps.

namespace quor {

// Without a pool the timeline is empty. When the query throws, the error is logged and the caller
// gets whatever had reached the vector by then.
std::vector<CountOnDate> LightroomCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> dates;
    const auto pool = dbQueue.load();
    if (!pool)
        return dates;
    try {
        pool->read([&](Database& db) { lightroom_reader::collectPhotoDates(db, dates); });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()", "{}",
                         "Error while building the timeline for the Lightroom catalog '" + getCatalogName() +
                             "': " + failure.what());
    }
    return dates;
}

namespace {

// The counts a digest falls back on when its query fails: those of the catalog's summary.
summary_signature::SummaryCounts summaryCounts(const std::optional<CatalogInfo>& info) {
    return info ? summary_signature::countsOf(*info) : summary_signature::SummaryCounts{};
}

std::int64_t albumCount(const std::optional<CatalogInfo>& info) {
    return info ? info->albumCount : 0;
}

// The fallback count is passed as a function so that summary() is asked for only when the query
// gave no answer. A catalog with 12 albums is then digested from the single text "12", so in that
// mode a renamed album leaves the digest as it was, while a thirteenth album changes it.
std::optional<std::string> changeDigestOr(const GuardedShared<DatabasePool>& dbQueue,
                                          lightroom_reader::ChangeQuery query,
                                          const std::function<std::int64_t()>& fallbackCount) {
    if (const auto pool = dbQueue.load()) {
        try {
            return pool->read([&](Database& db) { return lightroom_reader::changeDigest(db, query); });
        } catch (const std::exception&) {
            // A catalog without the table (or a value it cannot read) is digested by its counts.
        }
    }
    return lightroom_reader::digestOfTexts({std::to_string(fallbackCount())});
}

} // namespace

std::optional<std::string> LightroomCatalogHelper::computeAlbumMetaHash() {
    return changeDigestOr(dbQueue, lightroom_reader::ChangeQuery::albumMeta,
                          [this] { return albumCount(summary()); });
}

std::optional<std::string> LightroomCatalogHelper::computeAlbumContentHash() {
    return changeDigestOr(dbQueue, lightroom_reader::ChangeQuery::albumContent,
                          [this] { return albumCount(summary()); });
}

std::optional<std::string> LightroomCatalogHelper::computeAdjustmentHash() {
    return changeDigestOr(dbQueue, lightroom_reader::ChangeQuery::adjustment,
                          [this] { return summaryCounts(summary()).masters; });
}

std::optional<std::string> LightroomCatalogHelper::computeMasterHash() {
    return changeDigestOr(dbQueue, lightroom_reader::ChangeQuery::master,
                          [this] { return summaryCounts(summary()).masters; });
}

std::optional<std::string> LightroomCatalogHelper::computeVersionHash() {
    return changeDigestOr(dbQueue, lightroom_reader::ChangeQuery::version,
                          [this] { return summaryCounts(summary()).versions; });
}

} // namespace quor
