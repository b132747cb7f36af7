/*
 * Links keywords to a converted version's image. Both tasks first resolve the version's uuid to an
 * image id through the coordinator, then pass each keyword row to the shared link function, which
 * checks for an existing pair before inserting. They differ only in where the keyword rows come
 * from: coordinator look-ups, or ids given at construction. The version must already be
 * registered, and so must source keywords, or they are skipped.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyKeywordsTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRTaskSupport.h"
#include "database/Database.h"

namespace quor {
namespace {

// An empty result is logged here, so callers only have to stop; both then return success with no
// links written.
std::optional<std::int64_t> versionRow(const ConversionCoordinator& coordinator,
                                       const std::string& versionUuid) {
    const auto image = coordinator.rowId(versionUuid);
    if (!image)
        QUOR_CATALOG_LOG(
            LogLevel::error, "run(db:with:coordinator:)",
            "Keywords could not be assigned to version {} because the local_id of version could not "
            "be inferred from the coordinator. Maybe a missing call to register()",
            versionUuid);
    return image;
}

} // namespace

// The check and the insert are separate statements on the same connection. The row goes straight
// to the database without being filed, which is why both tasks leave their filings parameter
// unnamed.
bool lr_keyword_links::link(Database& db, AdobeLREntityGenerator& generator, std::int64_t image,
                            std::int64_t keyword) {
    bool linked = false;
    db.forEachRow(existsSQL, {image, keyword}, [&](const Row&) {
        linked = true;
        return false;
    });
    if (linked)
        return false;
    db.execute(insertSQL, {generator.nextId(), image, keyword});
    return true;
}

TaskResultPtr LRVirtualCopyKeywordsCreationTask::runTask(Database& db, LRTaskContext& context, TaskFilings&,
                                                         ConversionCoordinator& coordinator) {
    auto& generator = context.entityGenerator();
    const auto image = versionRow(coordinator, versionUuid);
    if (!image)
        return TaskResult::make(true);
    for (const auto& keyword : keywords) {
        // If "Paris" and "paris" were merged under one parent, the merge key yields the uuid of
        // the keyword that owns the row. Without a merged entry the keyword's own uuid is used.
        const auto merged = coordinator.value(
            CoordinatorDataKey<std::string>(keywordMergeKey(keyword.parent(), keyword.name())));
        const auto tag = coordinator.rowId(merged.value_or(keyword.uuid()));
        if (!tag) {
            QUOR_CATALOG_LOG(LogLevel::error, "run(db:with:coordinator:)",
                             "Could not find keyword {} ID:{} in the coordinator",
                             optionalTextDescription(keyword.name()), keyword.id());
            // One unknown keyword does not stop the rest from being linked.
            continue;
        }
        lr_keyword_links::link(db, generator, *image, *tag);
    }
    return TaskResult::make(true);
}

TaskResultPtr LRVirtualCopyKeywordsFromIDCreationTask::runTask(Database& db, LRTaskContext& context,
                                                               TaskFilings&,
                                                               ConversionCoordinator& coordinator) {
    auto& generator = context.entityGenerator();
    const auto image = versionRow(coordinator, versionUuid);
    if (!image)
        return TaskResult::make(true);
    // These are already destination row ids, so they are not checked against the coordinator. A
    // repeated id is skipped by link.
    for (const auto tag : keywordIDs)
        lr_keyword_links::link(db, generator, *image, tag);
    return TaskResult::make(true);
}

} // namespace quor
