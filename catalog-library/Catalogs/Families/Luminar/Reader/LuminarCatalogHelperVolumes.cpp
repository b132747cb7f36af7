/*
 * Answers which volumes the catalog spans, how many masters lie on one of them, and how many
 * photos fall on each date. Volumes come from the shared _fileVolumes map, read under _stateMutex,
 * while counts and dates come from SQL run on the pool held by dbQueue. Callers get an empty or
 * partial answer rather than an exception when a read fails.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"

#include <algorithm>

// The volumes of the catalog, the masters on each, and the timeline.

namespace quor {

namespace {

// The tests on p in the WHERE clause undo the outer joins: an image with no path row has null
// there and is not counted.
constexpr std::string_view kVolumeMasterCount =
    "SELECT count(*) as count from images i\n"
    "LEFT OUTER JOIN paths_images pi ON pi._val_id_int_64 = i._id_int_64\n"
    "LEFT OUTER JOIN paths p ON pi._key_id_int_64 = p._id_int_64\n"
    "WHERE p.marked_to_delete_bool == 0 and p.volume_id_int_64 = ? and i.marked_to_delete_bool = false";

std::string standardized(const std::string& path) {
    return standardizingAbsolutePath(path);
}

} // namespace

std::vector<std::shared_ptr<FileVolume>> LuminarCatalogHelper::volumes() {
    // The pointers are copied under the lock so that the sort can run after it is released.
    std::vector<std::shared_ptr<LuminarFileVolume>> sorted;
    {
        std::lock_guard lock(_stateMutex);
        for (const auto& [guid, volume] : _fileVolumes)
            sorted.push_back(volume);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->_uuid < b->_uuid; });
    return {sorted.begin(), sorted.end()};
}

// A volume of this reader's own type brings its row id; another type is matched by path. No match,
// no open pool and a failed statement each give 0, so 0 does not prove an empty volume.
std::int64_t LuminarCatalogHelper::masterCount(const FileVolume& volume) {
    std::optional<std::int64_t> volumeId;
    if (const auto* own = dynamic_cast<const LuminarFileVolume*>(&volume)) {
        volumeId = own->_id_int_64;
    } else if (const auto url = volume.fileUrl()) {
        // Both sides of the comparison are standardized, so two spellings of one path still match.
        const std::string wanted = standardized(*url);
        std::lock_guard lock(_stateMutex);
        for (const auto& [guid, candidate] : _fileVolumes) {
            if (standardized(candidate->urlPath()) == wanted)
                volumeId = candidate->_id_int_64;
        }
    }
    if (!volumeId)
        return 0;
    const auto pool = dbQueue.load();
    if (!pool)
        return 0;
    try {
        return pool->read([&](Database& db) {
            return db.fetchValue<std::int64_t>(kVolumeMasterCount, {*volumeId}).value_or(0);
        });
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<CountOnDate> LuminarCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> dates;
    pool_reads::forEachRow(
        dbQueue.load(), LuminarCatalogHelperConstants::_timeline_query, {},
        [&](const Row& row) {
            const auto julian = row.get<std::optional<double>>("julian");
            const auto count = row.get<std::optional<std::int64_t>>("count");
            const auto date = julian ? capture_dates::plausible(dateOfJulianDay(*julian)) : std::nullopt;
            // A creation date SQLite cannot place on a day, or one the date rule refuses, has no entry.
            if (date && count)
                dates.emplace_back(*date, *count);
        },
        [&] {
            // std::current_exception is set only while an exception is being handled, so this
            // callback has to run inside a handler. Dates gathered before the failure stay in the
            // list.
            QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()",
                             "Error while building the Aperture timeline for the Luminar4 catalog '{}': {}",
                             getCatalogName(), describe(std::current_exception()));
        });
    return dates;
}

} // namespace quor
