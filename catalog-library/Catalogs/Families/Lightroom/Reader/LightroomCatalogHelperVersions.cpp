/*
 * Reads the versions of a Lightroom catalog and groups them by the uuid of their master.
 * versionsToMasterMap does the work: it walks the image rows, joins each to its master, develop
 * record, metadata and keywords, and keeps the result either as the full map or, for a single
 * master, in the incremental maps. The other methods answer from those kept maps and start a read
 * when nothing fits. The masters come before the versions, because a version copies its path and
 * pixel sizes from its master. The kept state is guarded by _stateMutex, which is released while
 * the database is being read.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomPreviews.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "core/Cancellation/HasCancellation.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/DatabasePool.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

// The versions: every Adobe_images row that is not a video, the master's own version (masterImage
// NULL) and each virtual copy, with flags, labels, dates, keywords, metadata and the develop settings
// in the neutral adjustment model, grouped by master.

namespace quor {

namespace {

namespace fs = std::filesystem;
using Constants = LightroomCatalogHelperConstants;

// The outer join keeps images that have no Adobe_AdditionalMetadata row; their isRawFile and
// lastSynchronizedTimestamp then read as NULL. The column list must match that of kMasterVersions,
// since one row callback reads the results of both statements.
constexpr std::string_view kAllVersions =
    "    SELECT ma.id_local,ma.id_global,ma.masterImage,ma.copyName, ma.fileFormat, ma.captureTime, "
    "amd.isRawFile, amd.lastSynchronizedTimestamp, ma.fileWidth, ma.fileHeight, ma.orientation, ma.rootFile, "
    "ma.rating, ma.pick, ma.colorLabels, ma.touchtime, ma.touchCount, ma.copyCreationTime\n"
    "    FROM Adobe_images ma\n"
    "    LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\n"
    "    WHERE ma.fileformat <> 'VIDEO'";
// The same local id is bound to both placeholders, which yields the master's own row and its
// virtual copies. For master 7 with copies 9 and 12, whose masterImage is 7, the rows are 7, 9 and
// 12.
constexpr std::string_view kMasterVersions =
    "    SELECT ma.id_local,ma.id_global,ma.masterImage,ma.copyName, ma.fileFormat, ma.captureTime, "
    "amd.isRawFile, amd.lastSynchronizedTimestamp ,ma.fileWidth, ma.fileHeight, ma.orientation, ma.rootFile, "
    "ma.rating, ma.pick, ma.colorLabels, ma.touchtime, ma.touchCount, ma.copyCreationTime\n"
    "    FROM Adobe_images ma\n"
    "    LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\n"
    "    WHERE ma.id_local = ? OR ma.masterImage = ?";
// The length of a catalog's uuids (id_global), to size the keyword table once.
constexpr std::size_t kUuidSize = 36;
constexpr std::string_view kKeywordsOfImage = "SELECT * FROM AgLibraryKeywordImage WHERE image = ?";

// Serves the tables that carry an image column and gives nullopt when the image has no row. The
// static text belongs to one instantiation, so it is built once per record type and not once per
// image, which counts in a read that asks for several records per version.
template <class Record>
std::optional<Record> firstRowOfImage(Database& db, std::int64_t image) {
    static const std::string sql = lightroom_decoding::selectStarSQL<Record>() + " WHERE image = ? LIMIT 1";
    return db.fetchOne<Record>(sql, StatementArguments{image});
}

// These four orientations exchange width and height. An unset orientation compares unequal to each
// of them and so counts as not turned.
bool isQuarterTurned(const std::optional<LRImageOrientation>& orientation) {
    return orientation == LRImageOrientation::BC || orientation == LRImageOrientation::DA ||
           orientation == LRImageOrientation::AD || orientation == LRImageOrientation::CB;
}

// A null reference means that the caller cannot cancel, so the read goes on.
bool isCancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

// The develop-settings record's columns the read itself needs (sizes and digest), without the text,
// which is read when the version's adjustments are first asked for. Built from the table's own
// columns, as a "SELECT *" would be, so that an older catalog lacking one still reads.
std::string developSummarySQL(Database& db) {
    std::string columns;
    for (const auto& name : db.columnNames(Adobe_imageDevelopSettings::databaseTableName)) {
        if (name == Adobe_imageDevelopSettings::Columns::text.name)
            continue;
        // The names come from the catalog file: quoted as identifiers, an embedded quote doubled.
        std::string quoted = "\"";
        // A column named a"b becomes "a""b", which SQLite reads back as the one identifier a"b.
        for (const char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        columns += (columns.empty() ? "" : ", ") + quoted + "\"";
    }
    // An empty column list would make the SELECT invalid, so the star takes its place.
    if (columns.empty())
        columns = "*";
    return "SELECT " + columns + " FROM " + std::string(Adobe_imageDevelopSettings::databaseTableName) +
           " WHERE image = ? LIMIT 1";
}

// The ids of the photo masters (the masterIds() query) as one sorted list: a set of them costs a
// tree node per master, and a full read holds the list while it builds its maps.
std::vector<std::string> sortedMasterIds(const std::shared_ptr<DatabasePool>& pool) {
    std::vector<std::string> ids;
    if (!pool)
        return ids;
    pool_reads::forEachRow(
        pool, Constants::_masters_allMasterIdsQuery, {},
        [&](const Row& row) {
            if (auto text = row.get<std::optional<std::string>>("id_global"))
                ids.push_back(std::move(*text));
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::error, "allStrings(withQuery:forColumn:withArgumentsIn:)",
                             "Unexpected DB error while executing {}", Constants::_masters_allMasterIdsQuery);
        });
    // Sorting must come first: std::unique drops only neighbouring duplicates, and containsId
    // searches by halves.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// The list must be in ascending order, as sortedMasterIds returns it; a list of one id meets that
// by itself.
bool containsId(const std::vector<std::string>& sorted, const std::string& id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

} // namespace

// Builds the loader that fetches a version's complete develop record, text included, some time
// after the read that made the version. It tries the helper's pool first and then a read-only
// connection to the catalog file. A missing row, a missing file and a failed read all end as
// nullopt, the failure with a log entry, so no std::exception leaves the loader.
std::shared_ptr<const LightroomDevelopSource>
LightroomCatalogHelper::makeDevelopSource(bool skipReadMetadataFromDisk) {
    // The loader holds the helper weakly, so versions that outlive it do not keep it alive. The
    // path is copied now because it is still needed once the helper is gone.
    std::weak_ptr<SQLiteCatalogHelperBase> weak = weakSelf();
    const std::optional<fs::path> file = databaseUrl();
    auto fetch = [weak, file](std::int64_t image) -> std::optional<Adobe_imageDevelopSettings> {
        try {
            // The pool is held by a pointer of its own, so it stays usable for this read even if
            // the helper is released right after the lookup.
            std::shared_ptr<DatabasePool> pool;
            if (const auto self = std::dynamic_pointer_cast<LightroomCatalogHelper>(weak.lock()))
                pool = self->dbQueue.load();
            if (pool) {
                try {
                    return pool->read(
                        [&](Database& db) { return firstRowOfImage<Adobe_imageDevelopSettings>(db, image); });
                } catch (const DatabaseError& error) {
                    // Asked from inside one of the reader's own reads, which the pool refuses: the
                    // record is read on a connection of its own below.
                    if (error.resultCode() != SQLITE_MISUSE)
                        throw;
                }
            }
            if (!file || !fs::exists(*file))
                return std::nullopt;
            Configuration configuration;
            configuration.readonly = true;
            Database db(*file, configuration);
            return firstRowOfImage<Adobe_imageDevelopSettings>(db, image);
        } catch (const std::exception& failure) {
            QUOR_CATALOG_LOG(LogLevel::error, "adjustments()",
                             "The develop settings of image {} cannot be read: {}", image, failure.what());
            return std::nullopt;
        }
    };
    return std::make_shared<LightroomDevelopSource>(std::move(fetch), skipReadMetadataFromDisk);
}

std::set<std::string> LightroomCatalogHelper::versionIds() {
    return allStrings(Constants::_versions_allVersionIdsQuery, "id_global");
}

// Returns the versions of all valid masters, reading the masters and then the versions if they are
// not kept yet. A cancelled call returns an empty list. After a failed read the caller still gets
// the versions that were read, but they are not kept, and the next call reads again.
HasVersions::Versions LightroomCatalogHelper::versions(const CancellationRef& cancellation) {
    // Must be called with _stateMutex held and both maps set, since it reads them directly. The
    // lookup in _versionMap leaves out versions of rejected masters: those are still listed in
    // _versionsForMasterMap but were never entered by uuid.
    const auto collect = [this]() {
        Versions all;
        all.reserve(_versionMap->size());
        for (const auto& [master, list] : *_versionsForMasterMap)
            for (const auto& version : list)
                if (_versionMap->count(version->_uuid))
                    all.push_back(version);
        return all;
    };
    {
        // The lock covers just this check. The reads below take the same mutex themselves and may
        // run long.
        std::lock_guard lock(_stateMutex);
        if (_versionMap && _versionsForMasterMap)
            return collect();
    }
    bool mastersRead = false;
    {
        std::lock_guard lock(_stateMutex);
        mastersRead = _masterMap.has_value();
    }
    if (!mastersRead)
        masters(cancellation, LightroomMasterRowFilter{});
    if (isCancelled(cancellation))
        return {};
    const auto map = versionsToMasterMap(cancellation, nullptr);
    // A cancelled read returns a partial map, so the token is tested again before anything is
    // derived from it.
    if (isCancelled(cancellation))
        return {};

    const auto ids = sortedMasterIds(dbQueue.load());
    VersionMap byUuid;
    for (const auto& [masterUuid, list] : *map) {
        if (!containsId(ids, masterUuid)) {
            QUOR_CATALOG_LOG(
                LogLevel::error, "versions(with:)",
                "Rejecting version for masterId {} in catalog {} as it does not appear to be valid",
                masterUuid, getCatalogName());
            continue;
        }
        // Keys view each version's own uuid; a later version of the same uuid takes the entry over
        // with its own key.
        for (const auto& version : list) {
            // Assigning a new value to the existing entry would leave its key viewing the uuid of
            // the version being replaced, which may then be destroyed. Erasing and adding the
            // entry again ties key and value to the same version.
            if (auto [it, inserted] = byUuid.emplace(version->_uuid, version); !inserted) {
                byUuid.erase(it);
                byUuid.emplace(version->_uuid, version);
            }
        }
    }
    std::lock_guard lock(_stateMutex);
    // Only a complete read is kept (versionsToMasterMap keeps nothing of a failed one).
    if (!_versionsForMasterMap)
        return [&] {
            Versions all;
            for (const auto& [master, list] : *map)
                if (containsId(ids, master))
                    all.insert(all.end(), list.begin(), list.end());
            return all;
        }();
    _versionMap = std::move(byUuid);
    return collect();
}

// Looks first in the incremental lists, then in the kept full map, and reads all versions when
// neither can answer. Incremental lists come first so that a master read again on its own is
// answered with that newer list.
std::optional<HasVersions::Versions> LightroomCatalogHelper::versions(const MasterDefinition& master) {
    if (auto found = kept_reads::incrementalListUnder<Versions>(_stateMutex, _incrementalVersionsForMasterMap,
                                                                master.uuid()))
        return found;
    // A kept full read answers from the map itself (shared, never changed): the preparation asks once
    // per master, and a copy of the whole map per question would make reading a catalog quadratic.
    if (const auto kept = kept_reads::copyOf(_stateMutex, _versionsForMasterMap))
        return kept_reads::listUnder<Versions>(*kept, master.uuid());
    return kept_reads::listUnder<Versions>(*versionsToMasterMap(nullptr, nullptr), master.uuid());
}

// The callback is the full read, which fills _versionMap, so a uuid can be looked up before anyone
// has asked for the list of versions.
std::shared_ptr<VersionDefinition> LightroomCatalogHelper::version(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _incrementalVersionMap, _versionMap, uuid,
                                        [&] { versions(nullptr); });
}

// The kept map is tested first, so asking before the full read gives false and does not start one.
bool LightroomCatalogHelper::hasVersion(const std::string& uuid) {
    return kept_reads::isKept(_stateMutex, _versionsForMasterMap) && version(uuid) != nullptr;
}

// Reads just this master's versions and leaves the full map as it is. A master of another catalog
// family gives nullopt, because the query needs the Lightroom local id.
std::optional<HasVersions::Versions>
LightroomCatalogHelper::incrementalVersions(const MasterDefinition& master) {
    const auto* lightroomMaster = dynamic_cast<const LightroomMasterDefinition*>(&master);
    if (!lightroomMaster)
        return std::nullopt;
    return kept_reads::listUnder<Versions>(*versionsToMasterMap(nullptr, lightroomMaster), master.uuid());
}

// Reports what is in memory and never starts a read: zero can mean that the masters have not been
// read yet.
std::int64_t LightroomCatalogHelper::loadedMasterCount() {
    std::lock_guard lock(_stateMutex);
    return _masterMap ? static_cast<std::int64_t>(_masterMap->size()) : 0;
}

// With restrictTo null this reads every version, otherwise those of the one master. The returned
// pointer is never null. A cancelled or failed read returns the rows gathered so far, and the
// caller has to recognise that from its token or from _versionsForMasterMap still being unset.
std::shared_ptr<const LightroomCatalogHelper::VersionsForMasterMap>
LightroomCatalogHelper::versionsToMasterMap(const CancellationRef& cancellation,
                                            const LightroomMasterDefinition* restrictTo) {
    // Wraps one kept entry in a map of its own, so a restricted call has the same return type as a
    // full one. The list is copied, but the versions in it are shared.
    const auto one = [](const auto& entry) {
        return std::make_shared<const VersionsForMasterMap>(
            VersionsForMasterMap{{entry.first, entry.second}});
    };
    {
        std::lock_guard lock(_stateMutex);
        if (!restrictTo && _versionsForMasterMap)
            return _versionsForMasterMap;
        if (restrictTo) {
            if (_versionsForMasterMap) {
                if (auto found = _versionsForMasterMap->find(restrictTo->_uuid);
                    found != _versionsForMasterMap->end())
                    return one(*found);
            }
            if (_incrementalVersionsForMasterMap) {
                if (auto found = _incrementalVersionsForMasterMap->find(restrictTo->_uuid);
                    found != _incrementalVersionsForMasterMap->end())
                    return one(*found);
            }
        }
    }
    const bool skipMetadata =
        _configuration.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    // The masters are read first (their own read), since every version takes its master's path.
    if (!restrictTo) {
        bool mastersRead = false;
        {
            std::lock_guard lock(_stateMutex);
            mastersRead = _masterMap.has_value();
        }
        if (!mastersRead)
            masters(nullptr, LightroomMasterRowFilter{});
    }
    // Rows of any master outside this list are dropped during the walk. A restricted read accepts
    // its one master without asking the database for the ids.
    const std::vector<std::string> accepted =
        restrictTo ? std::vector<std::string>{restrictTo->_uuid} : sortedMasterIds(dbQueue.load());
    // The masters by uuid, sorted as the map keeps them; each view points into its own master's uuid,
    // which the entry keeps alive. A copy of the map would copy every uuid's text.
    std::vector<std::pair<std::string_view, std::shared_ptr<const LightroomMasterDefinition>>> knownMasters;
    {
        std::lock_guard lock(_stateMutex);
        if (_masterMap) {
            knownMasters.reserve(_masterMap->size());
            for (const auto& [uuid, known] : *_masterMap)
                knownMasters.emplace_back(std::string_view(known->_uuid), known);
        }
    }
    const auto knownMaster =
        [&](const std::string& uuid) -> std::shared_ptr<const LightroomMasterDefinition> {
        // lower_bound finds the first uuid that is not less than the key, so equality still has to
        // be tested. An unknown master gives null, and its versions then go without path and
        // master pixel sizes.
        const auto found =
            std::lower_bound(knownMasters.begin(), knownMasters.end(), uuid,
                             [](const auto& entry, const std::string& key) { return entry.first < key; });
        return found != knownMasters.end() && found->first == uuid ? found->second : nullptr;
    };

    VersionsForMasterMap result;
    LightroomVersionKeywords keywordsOfVersions;
    std::vector<std::int64_t> tags;
    bool keepReading = true;
    bool failed = false;
    const auto target = _target;
    const auto previewsText = std::make_shared<const std::string>(previewsFolder().string());
    const auto developSource = makeDevelopSource(skipMetadata);
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) {
                // The count serves the progress scale and the size of the keyword table and
                // nothing else, so a failed count is ignored: progress is scaled to 1 and nothing
                // is reserved.
                std::optional<std::int64_t> count;
                try {
                    count = restrictTo ? db.fetchValue<std::int64_t>(
                                             Constants::_versions_simpleCountQuery_for_target_master,
                                             StatementArguments{restrictTo->id_local, restrictTo->id_local})
                                       : db.fetchValue<std::int64_t>(Constants::_versions_simpleCountQuery);
                } catch (const DatabaseError&) {
                }
                startReadProgress(count.value_or(1), ProgressScope::versionScanning);
                if (count && *count > 0)
                    keywordsOfVersions.reserve(static_cast<std::size_t>(*count), kUuidSize);
                // The pointer is kept in a local of its own because localToGlobal refers into the
                // map it owns; using the call's result directly would let that map go while rows
                // still need it.
                const auto keptLocalToGlobal = masterLocalGlobalMap(db);
                const auto& localToGlobal = *keptLocalToGlobal;
                // Built once here and reused for each row, as the table's columns do not differ
                // between images.
                const std::string developSQL = developSummarySQL(db);
                std::int64_t counter = 0;
                const StatementArguments arguments =
                    restrictTo ? StatementArguments{restrictTo->id_local, restrictTo->id_local}
                               : StatementArguments{};
                db.forEachRow(restrictTo ? kMasterVersions : kAllVersions, arguments, [&](const Row& row) {
                    // The flag goes back to forEachRow when the callback returns, so the current
                    // row is still completed before the walk ends.
                    if (isCancelled(cancellation))
                        keepReading = false;
                    std::int64_t idLocal = 0;
                    std::string uuid;
                    std::optional<std::int64_t> masterImage;
                    // Without a local id or a uuid a version cannot be identified. Such a row is
                    // reported to the target and skipped, and the read goes on with the next one.
                    try {
                        idLocal = lightroom_decoding::required<std::int64_t>(row, "id_local");
                        masterImage = lightroom_decoding::optional<std::int64_t>(row, "masterImage");
                        uuid = lightroom_decoding::required<std::string>(row, "id_global");
                    } catch (const DatabaseError& failure) {
                        QUOR_CATALOG_LOG(LogLevel::error, "_versionsToMasterMap(with:restrictTo:)",
                                         "A version row cannot be read: {}", failure.what());
                        if (target)
                            target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
                        return keepReading;
                    }
                    // A virtual copy names its master, while a master's own row has NULL there and
                    // stands for itself. Row 12 with masterImage 7 and row 7 with NULL both give
                    // 7, so both land under the uuid of image 7.
                    const auto masterLocal = masterImage.value_or(idLocal);
                    const auto masterGlobal = localToGlobal.find(masterLocal);
                    if (masterGlobal == localToGlobal.end()) {
                        QUOR_CATALOG_LOG(
                            LogLevel::severe, "_versionsToMasterMap(with:restrictTo:)",
                            "Encountered a `nil` masterId when building the master->version map for "
                            "LR. Skipping this master.");
                        return keepReading;
                    }
                    const std::string& masterUuid = masterGlobal->second;
                    if (!containsId(accepted, masterUuid))
                        return keepReading;

                    std::shared_ptr<const LightroomMasterDefinition> master;
                    // This pointer has no owner and will not delete the caller's master. It is
                    // valid only during this call, so the version copies values from the master
                    // and must not store the pointer itself.
                    if (restrictTo)
                        master = std::shared_ptr<const LightroomMasterDefinition>(std::shared_ptr<void>(),
                                                                                  restrictTo);
                    else
                        master = knownMaster(masterUuid);

                    auto version = std::make_shared<LightroomVersionDefinition>(uuid, masterUuid);
                    const std::int64_t rating =
                        lightroom_decoding::optional<std::int64_t>(row, "rating").value_or(0);
                    version->modelId = idLocal;
                    // Decided by the NULL in masterImage, not by comparing ids, so a virtual copy
                    // is never taken for the master's own version.
                    version->_isMasterVersion = !masterImage.has_value();
                    version->_versionName = lightroom_decoding::optional<std::string>(row, "copyName");
                    version->versionNumber = -1;
                    version->hasAdjustments = true;
                    version->hasEnabledAdjustments = true;
                    const auto format = lightroom_decoding::optional<std::string>(row, "fileFormat");
                    const auto raw = lightroom_decoding::optional<bool>(row, "isRawFile");
                    // Without an Adobe_AdditionalMetadata row the format tells whether the file is raw.
                    const auto kind = lightroom_reader::imageTypeOfFileFormat(format);
                    // The format RAW settles it at once. Otherwise the stored flag wins when there
                    // is one: a DNG with isRawFile 0 counts as not raw, while a DNG without the
                    // flag counts as raw.
                    version->_hasRawMaster =
                        format == "RAW" || (raw ? *raw : (kind == ImageType::RAW || kind == ImageType::DNG));
                    version->takeCaptureDate(lightroom_reader::captureTime(row, "captureTime"));
                    version->_masterFileWidth = lightroom_decoding::optional<double>(row, "fileWidth");
                    version->_masterFileHeight = lightroom_decoding::optional<double>(row, "fileHeight");
                    // A missing orientation is read as AB, which isQuarterTurned does not turn.
                    version->orientation = lr_image_orientation::fromRawValue(
                        lightroom_decoding::optional<std::string>(row, "orientation").value_or("AB"));
                    if (master) {
                        version->_masterPath = master->_masterPath;
                        version->masterPixelWidth = master->_pixelWidth;
                        version->masterPixelHeight = master->_pixelHeight;
                        version->masterOrientation = master->orientation;
                    }
                    // An image with no touch time falls back on the date its copy was created;
                    // with neither, the date stays unset.
                    version->_lastEditedDate = lightroom_reader::referenceDate(row, "touchTime");
                    if (!version->_lastEditedDate)
                        version->_lastEditedDate = lightroom_reader::referenceDate(row, "copyCreationTime");
                    version->lastMetadataSyncDate =
                        lightroom_reader::referenceDate(row, "lastSynchronizedTimestamp");
                    version->changeTag = lightroom_decoding::optional<std::int64_t>(row, "touchCount");
                    // NULL is read as 0, and any value other than 1 and -1 means no flag.
                    switch (lightroom_decoding::optional<std::int64_t>(row, "pick").value_or(0)) {
                    case 1:
                        version->_flagStatus = PhotoStatusFlag::picked;
                        break;
                    case -1:
                        version->_flagStatus = PhotoStatusFlag::rejected;
                        break;
                    default:
                        version->_flagStatus = PhotoStatusFlag::none;
                        break;
                    }
                    version->_colorTag = photo_color_tag::fromName(
                        lightroom_decoding::optional<std::string>(row, "colorLabels"));

                    const auto develop =
                        db.fetchOne<Adobe_imageDevelopSettings>(developSQL, StatementArguments{idLocal});
                    if (develop)
                        version->_digest = develop->digest;
                    // Displayed size: the crop when the record knows it, else the record's file size,
                    // turned by the orientation; without orientation the stored size.
                    if (!version->orientation) {
                        version->_pixelWidth = version->_masterFileWidth;
                        version->_pixelHeight = version->_masterFileHeight;
                    } else {
                        std::optional<double> width, height;
                        // Both sides of a pair must be present, so a width is never combined with
                        // a height from another source. A crop of 6000 by 4000 with orientation BC
                        // is shown as 4000 by 6000.
                        if (develop && develop->croppedWidth && develop->croppedHeight) {
                            width = develop->croppedWidth;
                            height = develop->croppedHeight;
                        } else if (develop && develop->fileWidth && develop->fileHeight) {
                            width = develop->fileWidth;
                            height = develop->fileHeight;
                        }
                        if (width && height) {
                            if (isQuarterTurned(version->orientation))
                                std::swap(width, height);
                            version->_pixelWidth = width;
                            version->_pixelHeight = height;
                        } else {
                            version->_pixelWidth = version->_masterFileWidth;
                            version->_pixelHeight = version->_masterFileHeight;
                        }
                    }
                    // The preview file is named only from a uuid and a hexadecimal digest, so a stored
                    // value can never lead the path out of the previews folder.
                    if (master && master->fileUuid && develop && develop->digest &&
                        lightroom_previews::isUUIDText(*master->fileUuid) &&
                        lightroom_previews::isHexText(*develop->digest)) {
                        version->pyramidLevelUuid = master->fileUuid;
                        version->_previewsFolder = previewsText;
                    }
                    // One source is shared by all versions of this read. A version without a
                    // develop record gets none, as there would be nothing to load.
                    if (develop)
                        version->_developSource = developSource;

                    // The master's own version is the master's row: its metadata is the master's.
                    if (master && master->id_local == idLocal && master->metadata &&
                        master->metadata->rating() == rating) {
                        version->metadata = master->metadata;
                    } else {
                        const auto iptc = firstRowOfImage<AgLibraryIPTC>(db, idLocal);
                        const auto harvestedIptc = firstRowOfImage<AgHarvestedIptcMetadata>(db, idLocal);
                        const auto harvestedExif = firstRowOfImage<AgHarvestedExifMetadata>(db, idLocal);
                        const auto additional = firstRowOfImage<Adobe_AdditionalMetadata>(db, idLocal);
                        version->metadata = std::make_shared<LightroomPhotoMetadata>(
                            iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt,
                            harvestedExif, harvestedIptc,
                            additional ? std::optional<Bytes>(additional->xmp) : std::nullopt,
                            _metadataHelper, rating);
                    }

                    result[masterUuid].push_back(version);
                    // The buffer is reused from row to row and must be emptied first, or a version
                    // would inherit the keywords of the one before it. Links with a NULL tag are
                    // left out.
                    tags.clear();
                    db.forEachRow(kKeywordsOfImage, StatementArguments{idLocal}, [&](const Row& link) {
                        if (const auto tag = link.get<std::optional<std::int64_t>>("tag"))
                            tags.push_back(*tag);
                    });
                    keywordsOfVersions.assign(uuid, tags);
                    stepReadProgress(counter, ProgressScope::versionScanning);
                    return keepReading;
                });
            });
        } catch (const std::exception& failure) {
            QUOR_CATALOG_LOG(LogLevel::severe, "_versionsToMasterMap(with:restrictTo:)",
                             "Unexpected error while building the versions map: {}", failure.what());
            // The rows already collected stay in the result and are returned, but the flag keeps
            // them from being stored as the catalog's versions.
            failed = true;
            if (target)
                target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
        }
    }
    // Placed after the handler so that the progress is closed for a failed read as well.
    finishVersionProgress();

    // Held until the return, so other threads see the keyword table and the version maps change
    // together.
    std::lock_guard lock(_stateMutex);
    // A first read hands its table over whole: copying it would copy every version's uuid.
    if (_kwvMap.empty())
        std::swap(_kwvMap, keywordsOfVersions);
    else
        _kwvMap.merge(keywordsOfVersions);
    if (!keepReading || failed) {
        // Nothing of a cancelled or failed read is kept, so that a later call reads again.
        if (!restrictTo)
            _versionsForMasterMap.reset();
        return std::make_shared<const VersionsForMasterMap>(std::move(result));
    }
    if (restrictTo) {
        // The two incremental maps are created together, one by master and one by uuid, so that
        // versions(master) and version(uuid) can both find what a restricted read brought in.
        if (!_incrementalVersionsForMasterMap) {
            _incrementalVersionsForMasterMap.emplace();
            _incrementalVersionMap.emplace();
        }
        // A newer list replaces the master's earlier one as a whole. A master for which no row was
        // found gets no entry, so the next restricted call asks the database again.
        for (const auto& [masterUuid, list] : result) {
            (*_incrementalVersionsForMasterMap)[masterUuid] = list;
            for (const auto& version : list)
                (*_incrementalVersionMap)[version->_uuid] = version;
        }
        return std::make_shared<const VersionsForMasterMap>(std::move(result));
    }
    // The map is const from here on, so callers can go on reading their shared pointer without the
    // lock even after the member has been reset or replaced.
    _versionsForMasterMap = std::make_shared<const VersionsForMasterMap>(std::move(result));
    return _versionsForMasterMap;
}

} // namespace quor
