#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Cancellation/HasCancellation.h"
#include "database/Database.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

// The masters: Adobe_images rows that are neither virtual copies nor videos, each with the file its
// AgLibraryFile row names under its folder and root folder. An unfiltered read that ends normally is
// kept; later questions are answered from it.

namespace quor {

namespace {

namespace fs = std::filesystem;
using Constants = LightroomCatalogHelperConstants;

constexpr std::string_view kFileQuery = "SELECT * from AgLibraryFile WHERE id_local = ?";

template <class Record>
std::optional<Record> firstRowOfImage(Database& db, std::int64_t image) {
    static const std::string sql = lightroom_decoding::selectStarSQL<Record>() + " WHERE image = ? LIMIT 1";
    return db.fetchOne<Record>(sql, StatementArguments{image});
}

// Whether a failure is a row that does not decode (a value of the wrong kind, a column its
// generation lacks) rather than the database failing.
bool isUndecodableRow(const DatabaseError& error) {
    return error.resultCode() == SQLITE_MISMATCH || error.resultCode() == SQLITE_RANGE;
}

// The record `fetch` reads for one master; nothing, and a line in `issues`, when its row does not
// decode: the master keeps what the other rows give.
template <class Record, class Fetch>
std::optional<Record> decodedOrNoted(Fetch&& fetch, std::int64_t master, std::vector<std::string>& issues) {
    try {
        return fetch();
    } catch (const DatabaseError& error) {
        if (!isUndecodableRow(error))
            throw;
        issues.push_back(fmt::format("The row of the table {} for the image with id_local {} could not be "
                                     "read and was left out: {}",
                                     Record::databaseTableName, master, error.message()));
        return std::nullopt;
    }
}

// The platform's string hashing is not stable between runs; the tag is compared across runs, so it is
// the first 8 bytes of the MD5 text's digest.
std::int64_t stableChangeTag(const std::string& md5Text) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i + 1 < md5Text.size() && i < 16; i += 2) {
        const auto nibble = [](char c) -> std::uint64_t {
            return c >= 'a' ? static_cast<std::uint64_t>(c - 'a' + 10) : static_cast<std::uint64_t>(c - '0');
        };
        value = (value << 8) | (nibble(md5Text[i]) << 4) | nibble(md5Text[i + 1]);
    }
    std::int64_t tag = 0;
    std::memcpy(&tag, &value, sizeof tag);
    return tag;
}

// The displayed size of a stored size: the quarter-turned orientations exchange width and height.
void setDisplayedSize(LightroomMasterDefinition& master) {
    if (!master.orientation || !master._fileWidth || !master._fileHeight) {
        QUOR_CATALOG_LOG(LogLevel::error, "masters(with:filter:)",
                         "Unexpected missing orientation/fw/fh in Lightroom.");
        master._pixelWidth = master._fileWidth;
        master._pixelHeight = master._fileHeight;
        return;
    }
    switch (*master.orientation) {
    case LRImageOrientation::BC:
    case LRImageOrientation::DA:
    case LRImageOrientation::AD:
    case LRImageOrientation::CB:
        master._pixelWidth = master._fileHeight;
        master._pixelHeight = master._fileWidth;
        break;
    default:
        master._pixelWidth = master._fileWidth;
        master._pixelHeight = master._fileHeight;
        break;
    }
}

bool isCancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

} // namespace

std::set<std::string> LightroomCatalogHelper::masterIds() {
    return allStrings(Constants::_masters_allMasterIdsQuery, "id_global");
}

HasMasters::Masters LightroomCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, LightroomMasterRowFilter{});
}

std::optional<std::vector<std::shared_ptr<LightroomMasterDefinition>>>
LightroomCatalogHelper::cachedMasters() const {
    return kept_reads::keptList(_stateMutex, _masterMap, _masterList);
}

HasMasters::Masters
LightroomCatalogHelper::masters(const CancellationRef& cancellation,
                                const std::optional<std::set<std::string>>& restrictedTo) {
    return kept_reads::restrictedMasters<Masters>(
        cachedMasters(), restrictedTo, [&] { return masters(cancellation, LightroomMasterRowFilter{}); },
        [&](std::set<std::string> ids) {
            return masters(cancellation, [ids = std::move(ids)](const Row& row) {
                return ids.count(lightroom_decoding::required<std::string>(row, "id_global")) > 0;
            });
        });
}

HasMasters::Masters LightroomCatalogHelper::masters(const CancellationRef& cancellation,
                                                    const LightroomMasterRowFilter& filter) {
    if (!filter) {
        if (const auto cached = cachedMasters()) {
            kept_reads::replayToTarget(_target, *cached);
            return Masters(cached->begin(), cached->end());
        }
    }

    {
        std::lock_guard lock(_stateMutex);
        _importMasterMap.emplace();
    }
    const bool skipMetadata =
        _configuration.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    const bool geometryOnly =
        _configuration.contains(CatalogHelperConfigurationOption::restrictMetadataFromDiskToGeometry);
    const bool skipRawData =
        _configuration.contains(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    // Every row looks its session up.
    importSessions();

    const auto pool = dbQueue.load();
    if (!pool) {
        if (!filter) {
            std::lock_guard lock(_stateMutex);
            _masterMap.emplace();
            _masterList.clear();
        }
        return {};
    }

    const auto target = _target;
    const auto changeTags = masterVersionChangeTags();
    const auto values = _metadataHelper->values();
    const auto smartPreviews = std::make_shared<const std::string>(smartPreviewsFolder().string());
    lightroom_reader::LightroomFileLocator files;
    MasterMap result;
    std::vector<std::shared_ptr<LightroomMasterDefinition>> ordered;
    std::map<std::string, std::vector<std::string>> importMasters;
    bool keepReading = true;
    bool failed = false;
    std::size_t position = 0;
    std::vector<std::string> rowIssues;

    try {
        pool->read([&](Database& db) {
            const std::int64_t total =
                db.fetchValue<std::int64_t>(Constants::_masters_simpleCountQuery).value_or(0);
            startReadProgress(total, ProgressScope::masterScanning);
            std::int64_t built = 0;
            db.forEachRow(Constants::_masters_photoQuery, {}, [&](const Row& row) {
                if (isCancelled(cancellation))
                    keepReading = false;
                if (filter && !filter(row))
                    return keepReading;

                ++position;
                auto master = std::make_shared<LightroomMasterDefinition>();
                std::int64_t rootFile = 0;
                try {
                    master->id_local = lightroom_decoding::required<std::int64_t>(row, "id_local");
                    rootFile = lightroom_decoding::required<std::int64_t>(row, "rootFile");
                    master->_uuid = lightroom_decoding::required<std::string>(row, "id_global");
                    const auto format = lightroom_decoding::optional<std::string>(row, "fileFormat");
                    // An image without an Adobe_AdditionalMetadata row says nothing of being raw: its
                    // format does.
                    const auto raw = lightroom_decoding::optional<bool>(row, "isRawFile");
                    master->_fileFormat = lightroom_reader::imageTypeOfFileFormat(format);
                    master->_isTrulyRaw = raw ? *raw
                                              : (master->_fileFormat == ImageType::RAW ||
                                                 master->_fileFormat == ImageType::DNG);
                } catch (const DatabaseError& failure) {
                    QUOR_CATALOG_LOG(LogLevel::error, "masters(with:filter:)",
                                     "A master row cannot be read: {}", failure.what());
                    rowIssues.push_back(lightroom_decoding::undecodableRowText(row, "Adobe_images", position,
                                                                               std::current_exception()));
                    if (target)
                        target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
                    return keepReading;
                }
                const std::int64_t rating =
                    lightroom_decoding::optional<std::int64_t>(row, "rating").value_or(0);
                master->originalVersionUuid = master->_uuid;
                master->name = lightroom_decoding::optional<std::string>(row, "copyName");
                master->lastEditedDate = lightroom_reader::referenceDate(row, "touchTime");
                if (const auto tag = changeTags.find(master->id_local); tag != changeTags.end())
                    master->changeTag = stableChangeTag(tag->second);
                if (row.hasColumn("import") && !row.isNull("import")) {
                    const std::string importId = row.get<std::string>("import");
                    master->importUuid = importSessionUuid(importId);
                }
                master->takeCaptureDate(lightroom_reader::imageCaptureTime(row));

                const auto file = decodedOrNoted<AgLibraryFile>(
                    [&] { return db.fetchOne<AgLibraryFile>(kFileQuery, StatementArguments{rootFile}); },
                    master->id_local, rowIssues);
                const AgLibraryFolder* folder = nullptr;
                const AgLibraryRootFolder* root = nullptr;
                if (file) {
                    if (auto found = values->_lrFolders->find(file->folder);
                        found != values->_lrFolders->end())
                        folder = &found->second;
                    if (folder) {
                        if (auto found = values->_lrRootFolder->find(folder->rootFolder);
                            found != values->_lrRootFolder->end())
                            root = &found->second;
                    }
                }
                if (!file || !folder || !root) {
                    if (target)
                        target->trigger(CatalogReadError(CatalogReadError::Code::missingFilePath));
                    return keepReading;
                }

                using lightroom_reader::joinPath;
                using lightroom_reader::withExtension;
                if (root->relativePathFromCatalog) {
                    master->imageEnclosingFolderPath =
                        joinPath(*root->relativePathFromCatalog, folder->pathFromRoot);
                    master->imagePath = withExtension(
                        joinPath(*master->imageEnclosingFolderPath, file->baseName), file->fileExtension);
                }
                master->path = withExtension(
                    joinPath(joinPath(root->absolutePath, folder->pathFromRoot), file->baseName),
                    file->fileExtension);
                master->_masterPath = master->path;
                // The JPEG of a raw + JPEG pair imported as one photo is a sidecar of the master's
                // file, under its base name.
                if (!file->fileExtension.empty())
                    master->pairedExtension = lightroom_reader::pairedImageExtension(file->sidecarExtensions);
                master->fileUuid = file->id_global;
                if (!file->id_global.empty())
                    master->_smartPreviewsFolder = smartPreviews;
                if (!master->name)
                    master->name = file->baseName;
                if (const auto local = files.localRegularFile(*master->_masterPath)) {
                    std::error_code error;
                    const auto size = fs::file_size(*local, error);
                    if (!error)
                        master->fileSize = size;
                }
                master->_fileWidth = lightroom_decoding::optional<double>(row, "fileWidth");
                master->_fileHeight = lightroom_decoding::optional<double>(row, "fileHeight");
                master->orientation = lr_image_orientation::fromRawValue(
                    lightroom_decoding::optional<std::string>(row, "orientation").value_or("AB"));
                setDisplayedSize(*master);
                if (!skipRawData)
                    master->computeMasterCCT();
                if (!skipMetadata)
                    master->readIOProperties(!geometryOnly);

                const auto ofImage = [&]<class Record>() {
                    return decodedOrNoted<Record>(
                        [&] { return firstRowOfImage<Record>(db, master->id_local); }, master->id_local,
                        rowIssues);
                };
                const auto iptc = ofImage.template operator()<AgLibraryIPTC>();
                const auto harvestedIptc = ofImage.template operator()<AgHarvestedIptcMetadata>();
                const auto harvestedExif = ofImage.template operator()<AgHarvestedExifMetadata>();
                const auto additional = ofImage.template operator()<Adobe_AdditionalMetadata>();
                master->metadata = std::make_shared<LightroomPhotoMetadata>(
                    iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, harvestedExif,
                    harvestedIptc, additional ? std::optional<Bytes>(additional->xmp) : std::nullopt,
                    _metadataHelper, rating);

                if (master->importUuid)
                    importMasters[*master->importUuid].push_back(master->_uuid);
                // The key is a view of the master's own uuid: a later row of the same uuid takes the
                // entry over with its own, since the earlier master (and the text the key viewed) goes.
                if (auto [it, inserted] = result.emplace(master->_uuid, master); !inserted) {
                    std::replace(ordered.begin(), ordered.end(), it->second, master);
                    result.erase(it);
                    result.emplace(master->_uuid, master);
                } else {
                    ordered.push_back(master);
                }
                ++built;
                setReadProgress(built, ProgressScope::masterScanning);
                if (target)
                    target->trigger(
                        master, total > 0 ? static_cast<double>(built) / static_cast<double>(total) : 0.0);
                return keepReading;
            });
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, "masters(with:filter:)",
                         "Error while retrieving the LR masters: {}", failure.what());
        failed = true;
        if (target)
            target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
    }

    std::lock_guard lock(_stateMutex);
    if (!keepReading || failed) {
        // A cancelled or failed read is not the catalog's content: nothing of it is kept, so that a
        // later call reads again.
        if (!filter)
            _masterMap.reset();
        _importMasterMap.reset();
        if (!keepReading)
            return {};
        return Masters(ordered.begin(), ordered.end());
    }
    _importMasterMap = std::move(importMasters);
    if (!filter) {
        if (auto row = files.foundUnderAnotherFormRow())
            rowIssues.push_back(std::move(*row));
        _masterMap = std::move(result);
        _masterList = ordered;
        _masterRowIssues = std::move(rowIssues);
    }
    return Masters(ordered.begin(), ordered.end());
}

std::shared_ptr<MasterDefinition> LightroomCatalogHelper::master(const std::string& uuid) {
    bool hasCache = false;
    {
        std::lock_guard lock(_stateMutex);
        hasCache = _masterMap.has_value();
    }
    if (!hasCache)
        masters(nullptr, LightroomMasterRowFilter{});
    std::lock_guard lock(_stateMutex);
    if (!_masterMap)
        return nullptr;
    const auto found = _masterMap->find(uuid);
    return found == _masterMap->end() ? nullptr : found->second;
}

std::optional<std::vector<std::string>> LightroomCatalogHelper::masterRootFolderPaths() {
    auto paths = pathsOf(masterRootFolders());
    return paths;
}

std::vector<std::string> LightroomCatalogHelper::masterPaths(const std::string& folderPath) {
    std::vector<std::string> paths;
    for (const auto& master : masters(nullptr, LightroomMasterRowFilter{}))
        if (const auto path = master->masterPath(); path && lightroom_reader::pathIsInside(*path, folderPath))
            paths.push_back(*path);
    return paths;
}

std::vector<std::string> LightroomCatalogHelper::masterFolders() {
    return _metadataHelper->folderPaths();
}

std::vector<std::string> LightroomCatalogHelper::masterFolders(const std::string& path) {
    std::vector<std::string> below;
    for (auto& folder : masterFolders())
        if (lightroom_reader::pathIsInside(folder, path))
            below.push_back(std::move(folder));
    return below;
}

std::vector<MasterRootFolder> LightroomCatalogHelper::masterRootFolders() {
    std::vector<MasterRootFolder> roots;
    const auto values = _metadataHelper->values();
    for (const auto& [id, root] : *values->_lrRootFolder)
        roots.emplace_back(root.absolutePath);
    return roots;
}

std::optional<std::string> LightroomCatalogHelper::masterRootFolder(const std::string& containing) {
    // The innermost root holding the path, so that the answer does not depend on the map's order.
    std::optional<std::string> best;
    const auto values = _metadataHelper->values();
    for (const auto& [id, root] : *values->_lrRootFolder)
        if (lightroom_reader::pathIsInside(containing, root.absolutePath) &&
            (!best || root.absolutePath.size() > best->size()))
            best = root.absolutePath;
    return best;
}

std::pair<std::optional<std::uint64_t>, bool> LightroomCatalogHelper::mastersSize() {
    std::uint64_t megabytes = 0;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) { addSizeEstimate(db, megabytes); });
        } catch (const std::exception&) {
            // The estimate of the groups read so far stands.
        }
    }
    constexpr std::uint64_t unit = 1'048'576;
    const std::uint64_t bytes = megabytes > std::numeric_limits<std::uint64_t>::max() / unit
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : megabytes * unit;
    return {bytes, true};
}

std::shared_ptr<const std::map<std::int64_t, std::string>>
LightroomCatalogHelper::masterLocalGlobalMap(Database& db) {
    {
        std::lock_guard lock(_stateMutex);
        if (_masterLocalGlobalMap)
            return _masterLocalGlobalMap;
    }
    auto map = std::make_shared<std::map<std::int64_t, std::string>>();
    try {
        db.forEachRow(Constants::_masters_allMasterLocalGlobalQuery, {}, [&](const Row& row) {
            const auto local = row.get<std::optional<std::int64_t>>("id_local");
            if (!local)
                return;
            if (auto global = row.get<std::optional<std::string>>("id_global"))
                (*map)[*local] = std::move(*global);
            else
                map->erase(*local);
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "masterLocalGlobalMap(_:)",
                         "Cannot compute the masterLocalGlobalMap in LR because of error {}", failure.what());
        // An incomplete map is not kept.
        return map;
    }
    std::lock_guard lock(_stateMutex);
    _masterLocalGlobalMap = map;
    return map;
}

} // namespace quor
