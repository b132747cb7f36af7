#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/ReadCancellation.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"

#include <array>
#include <atomic>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

// The master scan: the rows of the live images become masters inside one read of the database (the
// row phase), then the files of five masters at a time are read on the scan's own queue (the
// metadata phase). Only a full scan that ended without failure or cancellation is kept.
//
// A row that cannot be made a master (a NULL or unconvertible required column, a file name that is
// not one path component, a folder or volume the catalog does not hold, an edit-state or EXIF row
// that does not decode) is left out and reported (the trigger's error, a log line naming the row id,
// a read issue); the others are read. Of two rows of one image (an image linked to two folders) the
// first wins.

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMasters = "masters(with:filter:)";
constexpr std::string_view kOriginalState =
    "select guid_wide_ch from img_history_states\n"
    " LEFT JOIN image_history_state_proxy ON image_history_state_proxy._state_id_int_64 = "
    "img_history_states._id_int_64\n"
    "WHERE image_history_state_proxy._image_id_int_64 = ?\n"
    "AND img_history_states.original_bool == 1";

using CatalogReadError = CatalogError::CatalogReadError;

using read_cancellation::cancelled;

// The lexically normal form of folder / name, for a lexically normal folder and a name that is one
// path component: an absolute folder needs only the separator, anything else the full rule.
std::string joinedNormalPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.front() != '/')
        return (fs::path(folder) / name).lexically_normal().string();
    return concatenatedPath(folder, name);
}

// The edit state of a master by its id, in the record's shape but with NULL for its three texts (the
// state itself, its crop and its hash): the scan reads only the guid and the original flag, and the
// state text alone is often hundreds of kilobytes. Those columns are optional texts, which decode
// from any value, so leaving them out never changes which rows decode.
luminar_records::FirstRecordQuery<LuminarHistoryState>::WholeSQL currentStateQuery() {
    using Columns = LuminarHistoryState::Columns;
    std::string sql = "SELECT ";
    for (std::size_t index = 0; index < Columns::all.size(); ++index) {
        const std::string_view name = Columns::all[index].name;
        if (index > 0)
            sql += ", ";
        const bool unread = name == Columns::data_wide_ch.name || name == Columns::crop_info_wide_ch.name ||
                            name == Columns::hash_wide_ch.name;
        sql += unread ? std::string("NULL") : luminar_columns::quotedName(name);
    }
    sql += " FROM ";
    sql += luminar_columns::quotedName(LuminarHistoryState::databaseTableName);
    sql += ' ';
    sql += luminar_records::whereEqual(Columns::_id_int_64);
    return {std::move(sql)};
}

// The columns of the master statement a master is made of, where they stand in its rows: found in
// the first row (every row of one statement has the same columns), so that a row is read by
// position. A column the statement does not have is read by name, which fails as it always did.
class MasterColumns {
public:
    enum Name {
        id,
        guid,
        fileName,
        width,
        height,
        importDate,
        importIndex,
        editDate,
        creation,
        fileSize,
        rating,
        pathId
    };

    explicit MasterColumns(const Row& row) {
        for (std::size_t column = 0; column < kNames.size(); ++column) {
            _at[column] = -1;
            for (int index = 0; index < row.count(); ++index) {
                if (row.columnName(index) == kNames[column]) {
                    _at[column] = index;
                    break;
                }
            }
        }
    }

    template <class T>
    T get(const Row& row, Name column) const {
        const int index = _at[column];
        return index >= 0 ? row.get<T>(index) : row.get<T>(kNames[column]);
    }

private:
    static constexpr std::array<std::string_view, 12> kNames{"_id_int_64",
                                                             "guid_wide_ch",
                                                             "path_wide_ch",
                                                             "width",
                                                             "height",
                                                             "import_date_int_64",
                                                             "import_index",
                                                             "edit_date_int_64",
                                                             "creation_date_int_64",
                                                             "file_size_int_64",
                                                             "rating",
                                                             "path_id_int_64"};
    std::array<int, kNames.size()> _at{};
};

// The uuids of the masters a scan built, viewing the masters' own texts, in one open-addressed
// table: a set with a node per uuid would leave, once the scan drops it, a small hole beside each
// master it keeps.
class ScannedUuids {
public:
    void reserve(std::size_t count) {
        if (2 * count > _slots.size())
            rehash(2 * count);
    }
    bool contains(std::string_view uuid) const {
        if (_slots.empty())
            return false;
        for (std::size_t at = slotOf(uuid);; at = (at + 1) & (_slots.size() - 1)) {
            if (_slots[at].data() == nullptr)
                return false;
            if (_slots[at] == uuid)
                return true;
        }
    }
    // A uuid not held yet; the text must outlive the set.
    void insert(std::string_view uuid) {
        if (2 * (_count + 1) > _slots.size())
            rehash(2 * (_count + 1));
        place(uuid);
        ++_count;
    }

private:
    std::size_t slotOf(std::string_view uuid) const {
        return std::hash<std::string_view>{}(uuid) & (_slots.size() - 1);
    }
    void place(std::string_view uuid) {
        std::size_t at = slotOf(uuid);
        while (_slots[at].data() != nullptr)
            at = (at + 1) & (_slots.size() - 1);
        _slots[at] = uuid;
    }
    void rehash(std::size_t atLeast) {
        std::size_t size = 16;
        while (size < atLeast)
            size *= 2;
        std::vector<std::string_view> old(size);
        old.swap(_slots);
        for (const auto uuid : old)
            if (uuid.data() != nullptr)
                place(uuid);
    }

    // A free slot views nothing (a null data pointer); an empty uuid views its master's text.
    std::vector<std::string_view> _slots;
    std::size_t _count = 0;
};

// A row left out because the catalog does not hold what the master needs, or holds it damaged.
struct SkippedRow {
    std::string reason;
    CatalogReadError::Code code = CatalogReadError::Code::inconsistentData;
};

} // namespace

struct LuminarCatalogHelper::ScanState {
    CancellationRef cancellation;
    std::shared_ptr<MasterTrigger> target;
    bool skipRaw = false;
    // skipReadMetadataFromDisk: the master files are not opened at all.
    bool skipFiles = false;
    std::int64_t total = 0;
    std::atomic<std::int64_t> counter{0};
    std::atomic<bool> keepGoing{true};
    std::shared_ptr<Progress> progress;
    std::vector<std::shared_ptr<LuminarMasterDefinition>> built;
    // The uuids of `built` (viewing the masters' own), filed as they are built: the first row of a
    // uuid stands for it.
    ScannedUuids builtUuids;
    std::optional<MasterColumns> columns;
    std::map<std::string, std::vector<std::string>> importMasterMap;
    std::vector<CatalogReadIssue> issues;
    std::map<std::string, std::shared_ptr<LuminarFileVolume>> fileVolumes;
    // Each master's lookups, their SQL and column positions made once for the scan.
    luminar_records::FirstRecordQuery<LuminarHistoryStateProxy> currentLink{
        "WHERE \"_image_id_int_64\" = ? AND \"current\" = 1"};
    luminar_records::FirstRecordQuery<LuminarHistoryState> stateById{currentStateQuery()};
    luminar_records::FirstRecordQuery<LuminarExifMetadata> exifByImage{
        luminar_records::whereEqual(LuminarExifMetadata::Columns::_out_id_int_64)};
    // Their statements on the scan's connection, prepared on first use and dropped when the scan's
    // read ends.
    struct Statements {
        std::unique_ptr<Statement> link, state, exif;
    } statements;
    // The lexically normal folder of each path row met, by its id.
    std::unordered_map<std::int64_t, std::string> normalFolders;
    // The session name of each import (date and index) met, shared by the masters of that import.
    std::map<std::pair<std::int64_t, std::int64_t>, compact::SharedText> importSessionNames;
};

namespace {

// Whether the progress moves to `count` by more than the threshold of its total, or reaches its last
// unit.
bool isReportedCount(std::int64_t count, const Progress& progress, double threshold) {
    const std::int64_t completed = progress.completedUnitCount();
    const std::int64_t total = progress.totalUnitCount();
    const bool significant =
        total > 0 && static_cast<double>(count - completed) / static_cast<double>(total) > threshold;
    return significant || total - count <= 1;
}

} // namespace

void LuminarCatalogHelper::_reportProgress(std::int64_t count, const std::shared_ptr<Progress>& progress,
                                           ProgressScope scope) {
    if (!progress)
        return;
    if (isReportedCount(count, *progress, _significantProgressThreshold)) {
        progress->setCompletedUnitCount(count);
        reportProgress(scope);
    }
}

void LuminarCatalogHelper::reportProgressOnQueue(std::int64_t count,
                                                 const std::shared_ptr<Progress>& progress,
                                                 ProgressScope scope) {
    if (!progress || !isReportedCount(count, *progress, _significantProgressThreshold))
        return;
    progressQueue.sync([&] { _reportProgress(count, progress, scope); });
}

HasMasters::Masters LuminarCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, LuminarMasterRowFilter());
}

HasMasters::Masters LuminarCatalogHelper::masters(const CancellationRef& cancellation,
                                                  const std::optional<std::set<std::string>>& restrictedTo) {
    std::optional<MasterMap> cached = masterMap();
    if (!restrictedTo || (!cached && restrictedTo->empty()))
        return masters(cancellation);
    if (!cached) {
        const auto& wanted = *restrictedTo;
        return masters(cancellation, [&wanted](const Row& row) {
            const auto guid = row.get<std::optional<std::string>>("guid_wide_ch");
            return guid && wanted.count(*guid) > 0;
        });
    }
    Masters found;
    for (const auto& master : *cached) {
        if (restrictedTo->count(master->_uuid) > 0)
            found.push_back(master);
    }
    return found;
}

std::shared_ptr<MasterDefinition> LuminarCatalogHelper::master(const std::string& uuid) {
    if (!masterMap())
        masters(CancellationRef());
    std::lock_guard lock(_stateMutex);
    if (!_masterMap)
        return nullptr;
    return _masterMap->find(uuid);
}

std::optional<LuminarCatalogHelper::MasterMap> LuminarCatalogHelper::masterMap() const {
    return kept_reads::copyOf(_stateMutex, _masterMap);
}

std::optional<std::map<std::string, std::vector<std::string>>> LuminarCatalogHelper::importMasterMap() const {
    return kept_reads::copyOf(_stateMutex, _importMasterMap);
}

std::vector<CatalogReadIssue> LuminarCatalogHelper::readIssues() const {
    std::lock_guard lock(_stateMutex);
    std::vector<CatalogReadIssue> issues = _readIssues;
    issues.insert(issues.end(), _versionReadIssues.begin(), _versionReadIssues.end());
    issues.insert(issues.end(), _albumReadIssues.begin(), _albumReadIssues.end());
    return issues;
}

HasMasters::Masters LuminarCatalogHelper::masters(const CancellationRef& cancellation,
                                                  const LuminarMasterRowFilter& filter) {
    if (!filter) {
        if (const auto cached = masterMap()) {
            Masters list(cached->begin(), cached->end());
            kept_reads::replayToTarget(_target, list);
            return list;
        }
    }

    auto scan = std::make_shared<ScanState>();
    scan->cancellation = cancellation;
    scan->target = _target;
    scan->skipRaw = _configuration.contains(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    scan->skipFiles = _configuration.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    {
        std::lock_guard lock(_stateMutex);
        _importMasterMap.emplace();
        scan->fileVolumes = _fileVolumes;
    }
    for (const auto& [guid, volume] : scan->fileVolumes)
        if (volume->windowsDrive)
            scan->issues.push_back({"The volume \"" + volume->mountPoint +
                                    "\" of the Luminar catalog is a Windows drive, which this computer "
                                    "cannot reach: its photos are read as offline."});
    importSessions();

    bool succeeded = readMasterRows(scan, filter);
    if (succeeded)
        readMasterFiles(scan);
    const bool wasCancelled = !scan->keepGoing.load();

    progressQueue.sync([&] { finishReadProgress(*this, ProgressScope::masterScanning); });

    std::lock_guard lock(_stateMutex);
    _readIssues = scan->issues;
    if (wasCancelled) {
        _masterMap.reset();
        _importMasterMap.reset();
        return {};
    }
    _importMasterMap = scan->importMasterMap;
    if (!succeeded)
        return {};
    Masters list(scan->built.begin(), scan->built.end());
    if (!filter)
        _masterMap.emplace(std::move(scan->built));
    return list;
}

bool LuminarCatalogHelper::readMasterRows(const std::shared_ptr<ScanState>& scan,
                                          const LuminarMasterRowFilter& filter) {
    // Without a database there is nothing to keep: a later load may open it.
    const auto pool = dbQueue.load();
    if (!pool)
        return false;
    try {
        pool->read([&](Database& db) {
            struct DropStatements {
                ScanState& scan;
                ~DropStatements() { scan.statements = {}; }
            } dropStatements{*scan};
            scan->total =
                db.fetchValue<std::int64_t>(LuminarCatalogHelperConstants::_masters_simpleCountQuery)
                    .value_or(0);
            if (!filter)
                scan->builtUuids.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, scan->total)));
            progressQueue.sync([&] {
                scan->progress = std::make_shared<Progress>(2 * scan->total);
                setProgress(ProgressScope::masterScanning, scan->progress);
                reportProgress(ProgressScope::masterScanning);
            });
            db.forEachRow(LuminarCatalogHelperConstants::_masters_photoQuery, {}, [&](const Row& row) {
                if (cancelled(scan->cancellation))
                    scan->keepGoing = false;
                if (filter && !filter(row))
                    return scan->keepGoing.load();
                if (auto master = buildMaster(db, row, *scan)) {
                    if (master->importUuid)
                        scan->importMasterMap[*master->importUuid].push_back(master->_uuid);
                    scan->built.push_back(std::move(master));
                    reportProgressOnQueue(++scan->counter, scan->progress, ProgressScope::masterScanning);
                }
                return scan->keepGoing.load();
            });
        });
        return true;
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kMasters, "Error while retrieving the Luminar masters: {}",
                         describe(std::current_exception()));
        return false;
    }
}

std::shared_ptr<LuminarMasterDefinition> LuminarCatalogHelper::buildMaster(Database& db, const Row& row,
                                                                           ScanState& scan) {
    if (!scan.columns)
        scan.columns.emplace(row);
    const MasterColumns& columns = *scan.columns;
    using C = MasterColumns;
    const auto id = columns.get<std::optional<std::int64_t>>(row, C::id);
    const auto skip = [&](const SkippedRow& skipped) -> std::shared_ptr<LuminarMasterDefinition> {
        const std::string rowId = id ? std::to_string(*id) : std::string("NULL");
        QUOR_CATALOG_LOG(LogLevel::error, kMasters, "Skipping the image of row {}: {}", rowId,
                         skipped.reason);
        scan.issues.push_back(
            {"The image of row " + rowId + " of the Luminar catalog was left out: " + skipped.reason + "."});
        if (scan.target)
            scan.target->trigger(CatalogReadError(skipped.code));
        return nullptr;
    };
    const auto guid = columns.get<std::optional<std::string>>(row, C::guid);
    const auto name = columns.get<std::optional<std::string>>(row, C::fileName);
    const auto width = columns.get<std::optional<std::int64_t>>(row, C::width);
    const auto height = columns.get<std::optional<std::int64_t>>(row, C::height);
    if (!id || !guid || !name || !width || !height)
        return skip({"a required column is empty"});
    if (!isSingleComponent(*name))
        return skip(
            {"its file name is not a single path component", CatalogReadError::Code::missingFilePath});
    if (scan.builtUuids.contains(*guid)) {
        // An image linked to two folders: the first row stands for it.
        QUOR_CATALOG_LOG(LogLevel::warning, kMasters,
                         "Image of row {} is listed twice; the first row is kept", *id);
        return nullptr;
    }

    auto master = std::make_shared<LuminarMasterDefinition>();
    master->id_int_64 = *id;
    master->_uuid = *guid;
    master->name = *name;
    master->_fileFormat = image_type::fromFileExtension(file_kind::pathExtension(*name));
    if (const auto importDate = columns.get<std::optional<std::int64_t>>(row, C::importDate)) {
        const auto importIndex = columns.get<std::optional<std::int64_t>>(row, C::importIndex).value_or(0);
        auto [session, first] = scan.importSessionNames.try_emplace(std::pair(*importDate, importIndex));
        if (first)
            session->second = importSessionId(*importDate, importIndex);
        master->importUuid = session->second;
    }
    if (const auto edit = columns.get<std::optional<std::int64_t>>(row, C::editDate); edit && *edit >= 1)
        master->lastEditedDate = dateOfUnixSeconds(*edit);
    if (const auto creation = columns.get<std::optional<std::int64_t>>(row, C::creation))
        master->_captureDate = dateOfStoredDate(*creation);
    if (const auto size = columns.get<std::optional<std::int64_t>>(row, C::fileSize); size && *size >= 0)
        master->fileSize = static_cast<std::uint64_t>(*size);
    const std::int64_t rating = columns.get<std::optional<std::int64_t>>(row, C::rating).value_or(0);

    const auto pathId = columns.get<std::optional<std::int64_t>>(row, C::pathId);
    const auto folder = pathId ? _metadataHelper._l4Paths.find(*pathId) : _metadataHelper._l4Paths.end();
    if (folder == _metadataHelper._l4Paths.end())
        return skip({"its folder is not in the catalog"});
    const auto volumeRow = _metadataHelper._l4Volumes.find(folder->second.volume_id_int_64);
    if (volumeRow == _metadataHelper._l4Volumes.end())
        return skip({"its folder's volume is not in the catalog"});
    const auto volume = scan.fileVolumes.find(volumeRow->second.guid_wide_ch);
    if (volume == scan.fileVolumes.end()) {
        QUOR_CATALOG_LOG(LogLevel::error, kMasters, "Skipping master {} because of an inconsistent volume",
                         *name);
        return nullptr;
    }
    // The mount point, the folder and the name, standardised lexically: ".." never climbs above "/".
    auto [normalFolder, firstOfFolder] = scan.normalFolders.try_emplace(*pathId);
    if (firstOfFolder)
        normalFolder->second =
            fs::path(luminar_rules::folderPath(volume->second->mountPoint, folder->second.path_wide_ch))
                .lexically_normal()
                .string();
    master->_masterPath = joinedNormalPath(normalFolder->second, *name);
    master->path = master->_masterPath;
    master->orientation = EXIFOrientation::TopLeft;
    master->_fileWidth = static_cast<double>(*width);
    master->_fileHeight = static_cast<double>(*height);

    const auto link = scan.currentLink(db, scan.statements.link, {*id});
    if (!link)
        return skip({"its current edit state cannot be read"});
    if (!*link) {
        QUOR_CATALOG_LOG(LogLevel::debug, kMasters, "No State info for master...this is ok");
    } else {
        const auto state = scan.stateById(db, scan.statements.state, {(*link)->_state_id_int_64});
        if (!state)
            return skip({"its current edit state cannot be read"});
        if (*state) {
            master->currentStateUuid = (*state)->guid_wide_ch;
            master->currentStateIsOriginal = (*state)->original_bool;
        }
    }

    auto exif = scan.exifByImage(db, scan.statements.exif, {*id});
    if (!exif)
        return skip({"its EXIF attributes cannot be read"});
    if (*exif) {
        auto& attributes = **exif;
        if (const auto exifDate = dateOfStoredDate(attributes.date_time_int_64))
            master->_captureDate = exifDate;
        if (_appVersion == LuminarAppVersion::luminarNeo)
            master->_isTrulyRaw = attributes.is_raw_bool;
        else
            master->_isTrulyRaw =
                file_kind::isRawExtension(file_kind::lowercased(file_kind::pathExtension(*master->path)));
        // The metadata keeps the row itself.
        auto metadata = luminar_metadata::buildPhotoMetadata(
            std::move(attributes), scan.skipFiles ? std::nullopt : master->_masterPath, rating, std::nullopt,
            std::nullopt);
        master->orientation = metadata->orientation;
        master->metadata = std::move(metadata);
    }
    scan.builtUuids.insert(master->_uuid);
    return master;
}

void LuminarCatalogHelper::readMasterFiles(const std::shared_ptr<ScanState>& scan) {
    // One master's metadata phase; nothing once the scan is cancelled.
    const auto complete = [this, scan](const std::shared_ptr<LuminarMasterDefinition>& master) {
        if (cancelled(scan->cancellation)) {
            scan->keepGoing = false;
            return;
        }
        if (!scan->skipFiles) {
            master->readIOProperties(false);
            if (!scan->skipRaw)
                master->readRAWProperties();
        }
        if (luminar_rules::swapsSides(master->orientation))
            std::swap(master->_fileWidth, master->_fileHeight);
        const auto count = ++scan->counter;
        reportProgressOnQueue(count, scan->progress, ProgressScope::masterScanning);
        if (scan->target) {
            const double total = static_cast<double>(std::max<std::int64_t>(1, 2 * scan->total));
            scan->target->trigger(master, std::min(1.0, static_cast<double>(count) / total));
        }
    };
    // Without file reads there is nothing to wait for: the masters complete on this thread, in order.
    if (scan->skipFiles) {
        for (const auto& master : scan->built)
            complete(master);
        return;
    }
    DispatchQueue queue("io.quor.catalogkit.masterScanning", DispatchQueue::Attributes::concurrent);
    DispatchGroup group;
    auto semaphore = std::make_shared<DispatchSemaphore>(5);
    for (const auto& master : scan->built) {
        semaphore->wait();
        group.enter();
        // Each item counts and notifies before it leaves the group, so nothing of the scan runs after
        // it returned.
        queue.async([complete, semaphore, group, master] {
            complete(master);
            semaphore->signal();
            group.leave();
        });
    }
    group.wait();
}

FilesSize LuminarCatalogHelper::masterFilesSize() {
    FilesSize size;
    const auto pool = dbQueue.load();
    if (!pool)
        return size;
    try {
        const auto sum = pool->read([](Database& db) {
            return db.fetchValue<std::int64_t>(LuminarCatalogHelperConstants::_masters_filesize_query);
        });
        // A negative sum is no size.
        size.referencedBytes = std::max<std::int64_t>(0, sum.value_or(0));
    } catch (const std::exception&) {
    }
    return size;
}

std::optional<std::string> LuminarCatalogHelper::originalStateGuid(std::int64_t imageId) {
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    try {
        return pool->read(
            [&](Database& db) { return db.fetchValue<std::string>(kOriginalState, {imageId}); });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> LuminarCatalogHelper::historyStateGuids(std::int64_t imageId) {
    const auto pool = dbQueue.load();
    if (!pool)
        return {};
    try {
        return pool->read([&](Database& db) {
            std::vector<std::string> guids;
            const auto links = luminar_records::fetch<LuminarHistoryStateProxy>(
                db, "WHERE \"_image_id_int_64\" = ? ORDER BY \"_id_int_64\"", {imageId});
            for (const auto& link : links.records) {
                const auto state = luminar_records::fetchFirst<LuminarHistoryState>(
                    db, luminar_records::whereEqual(LuminarHistoryState::Columns::_id_int_64),
                    {link._state_id_int_64});
                if (state && *state)
                    guids.push_back((*state)->guid_wide_ch);
            }
            return guids;
        });
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace quor
