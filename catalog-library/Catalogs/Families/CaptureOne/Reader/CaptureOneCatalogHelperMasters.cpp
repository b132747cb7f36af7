#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneColumns.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Imaging/ImageUtilities.h"
#include "database/Database.h"
#include "platform/PathMapping/FileLookup.h"

#include <array>
#include <cmath>
#include <exception>
#include <iterator>
#include <system_error>

// The masters: one pass over the master statement inside one read, each row built into a master
// with its metadata row; the folders of referenced masters feed the folder trie and its clusters.
//
// A read caches its masters only when it had no filter and ran to its end: a cancelled read, a
// filtered one and one that failed on a statement leave the cache absent, so the next question
// reads again.

namespace quor {

namespace fs = std::filesystem;
namespace q = capture_one_sql_query;

namespace {

// The image of each album under the import root, by the content table of the generation.
constexpr std::string_view kImportSessionOfImages_v1410 =
    "SELECT ziic.ZIMAGE AS image, zc.Z_PK AS pk, zc.Z_ENT AS ent\n"
    "FROM ZIMAGEINCOLLECTION ziic INNER JOIN ZCOLLECTION zc ON zc.Z_PK = ziic.ZCOLLECTION\n"
    "WHERE zc.ZPARENT = ?";
constexpr std::string_view kImportSessionOfImages_v1310 =
    "SELECT zsil.ZIMAGE AS image, zc.Z_PK AS pk, zc.Z_ENT AS ent\n"
    "FROM ZSTACKIMAGELINK zsil INNER JOIN ZSTACK zs ON zs.Z_PK = zsil.ZSTACK\n"
    "INNER JOIN ZCOLLECTION zc ON zc.Z_PK = zs.ZCOLLECTION\n"
    "WHERE zc.ZPARENT = ?";

// The master statement's columns the build reads, found on its first row (see MasterMetadataColumns).
struct MasterRowColumns {
    enum Name {
        modelId,
        entity,
        pathLocation,
        imagePath,
        variant,
        name,
        imageDate,
        type,
        width,
        height,
        rotation,
        fileSize,
        count
    };
    static constexpr std::string_view names[count] = {
        "modelId",   "Z_ENT", "pathLocation", "imagePath",    "ZMASTERVARIANT_PK", "name",
        "imageDate", "type",  "masterWidth",  "masterHeight", "rotation",          "fileSize"};
    std::array<int, count> positions{};
    bool located = false;

    void locate(const Row& row) {
        for (std::size_t index = 0; index < count; ++index) {
            int hint = -1;
            positions[index] =
                capture_one_schema::detail::findColumn(row, names[index], 0, row.count(), hint);
        }
        located = true;
    }
    // A column the statement lacks is asked for by name, which throws as any missing column does.
    template <class T>
    T get(const Row& row, Name column) const {
        const int position = positions[column];
        return position >= 0 ? row.get<T>(position) : row.get<T>(names[column]);
    }
    // The column as get<std::optional<std::string>> reads it, a stored text read in place; a value
    // that must be converted is kept in `converted`.
    std::optional<std::string_view> text(const Row& row, Name column,
                                         std::optional<std::string>& converted) const {
        if (const int position = positions[column]; position >= 0) {
            const StoredColumn stored = row.stored(position);
            if (stored.isText())
                return stored.bytes;
            if (stored.isNull())
                return std::nullopt;
        }
        converted = get<std::optional<std::string>>(row, column);
        return converted ? std::optional<std::string_view>(*converted) : std::nullopt;
    }
};

std::optional<std::uint64_t> fileSizeOf(const Row& row, const MasterRowColumns& columns) {
    // A negative size is no size: 0.
    const auto size = columns.get<std::optional<std::int64_t>>(row, MasterRowColumns::fileSize);
    if (!size)
        return std::nullopt;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, *size));
}

std::optional<std::int64_t> wholeRotation(const Row& row, const MasterRowColumns& columns) {
    const auto rotation = columns.get<std::optional<double>>(row, MasterRowColumns::rotation);
    if (!rotation || !std::isfinite(*rotation) || std::fabs(*rotation) > 1e9)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*rotation));
}

std::string parentOf(const std::string& path) {
    return fs::path(path).parent_path().string();
}

} // namespace

struct CaptureOneCatalogHelper::MasterRead {
    bool keepGoing = true;
    bool failed = false;
    MasterMap result;
    // Where the next master most likely goes: identifiers of rising keys of one number of digits
    // rise, so each is filed after the one before without a search from the root.
    MasterMap::iterator next = result.end();
    std::int64_t counter = 0;
    std::int64_t expected = 1;
    bool skipMetadata = false;
    bool geometryOnly = false;
    bool skipRaw = false;
    std::shared_ptr<FilePathTrie> trie = std::make_shared<FilePathTrie>(true);
    std::map<std::string, std::vector<std::string>> importMasters;
};

CaptureOneCatalogHelper::PathOutcome CaptureOneCatalogHelper::filePath(const ZPATHLOCATION& location,
                                                                       std::string_view fileName,
                                                                       LocationFolders& folders,
                                                                       FilePath& out) const {
    if (!location.ZRELATIVEPATH || !capture_one_reader::isSingleComponent(fileName))
        return PathOutcome::noPath;
    auto found = folders._byLocation.find(&location);
    if (found == folders._byLocation.end()) {
        LocationFolders::Folder folder;
        const bool referenced = location.ZISRELATIVE && !*location.ZISRELATIVE;
        if (referenced) {
            const fs::path root =
                location.ZMACROOT ? folders._mounts.resolve(*location.ZMACROOT) : fs::path();
            // A root that is not absolute (a damaged row, or a number where the text belongs) names no
            // place on any volume: the master's file is as unknown as without a root.
            if (!root.is_absolute()) {
                folder.outcome = PathOutcome::noMacRoot;
            } else {
                folder.outcome = PathOutcome::built;
                folder.folder = root / fs::path(*location.ZRELATIVEPATH).relative_path();
            }
        } else if (auto inside = capture_one_reader::insideDocument(catalogUrl, *location.ZRELATIVEPATH)) {
            folder.outcome = PathOutcome::built;
            folder.folder = std::move(*inside);
        }
        if (folder.outcome == PathOutcome::built) {
            // The file name is one component, so any name joins the folder as a placeholder does and
            // has the placeholder's parent: the text before the name and the parent are worked out once.
            const std::string placeholder = (folder.folder / "x").string();
            folder.prefix = placeholder.substr(0, placeholder.size() - 1);
            folder.enclosingFolder = parentOf(placeholder);
            if (referenced)
                folder.referencedFolder = folder.enclosingFolder;
        }
        found = folders._byLocation.emplace(&location, std::move(folder)).first;
    }
    LocationFolders::Folder& folder = found->second;
    if (folder.outcome != PathOutcome::built)
        return folder.outcome;
    out.path.reserve(folder.prefix.size() + fileName.size());
    out.path.assign(folder.prefix).append(fileName);
    out.enclosingFolder = folder.enclosingFolder;
    out.referencedFolder = folder.referencedFolder ? &*folder.referencedFolder : nullptr;
    out.newFolder = !folder.placed;
    folder.placed = true;
    return PathOutcome::built;
}

std::map<std::int64_t, std::string> CaptureOneCatalogHelper::importSessionOfImages(Database& db) {
    std::map<std::int64_t, std::string> sessions;
    const std::int64_t root = pkOfImportSessionRoot();
    if (root == 0)
        return sessions;
    const auto sql = dbVersion() >= 1410 ? kImportSessionOfImages_v1410 : kImportSessionOfImages_v1310;
    try {
        db.forEachRow(sql, {root}, [&](const Row& row) {
            const auto image = row.get<std::optional<std::int64_t>>("image");
            const auto key = row.get<std::optional<std::int64_t>>("pk");
            const auto entity = row.get<std::optional<std::int64_t>>("ent");
            if (image && key && entity)
                sessions.emplace(*image, uuid(*entity, *key));
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "masters(with:filter:)", "{}{}", capture_one_log::unexpectedDBError,
                         sql);
    }
    return sessions;
}

std::vector<std::pair<std::int64_t, std::int64_t>> CaptureOneCatalogHelper::masterKeys() {
    std::vector<std::pair<std::int64_t, std::int64_t>> keys;
    const auto pool = dbQueue.load();
    if (!pool)
        return keys;
    const auto sql = q::rawValue(q::mastersIDQuery(isSession()));
    pool_reads::forEachRow(
        pool, sql, {},
        [&](const Row& row) {
            const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
            const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
            if (key && entity)
                keys.emplace_back(*entity, *key);
        },
        [&] {
            QUOR_CATALOG_LOG(LogLevel::error, "masterIds()", "{}{}", capture_one_log::unexpectedDBError, sql);
        });
    return keys;
}

std::set<std::string> CaptureOneCatalogHelper::masterIds() {
    std::set<std::string> ids;
    for (const auto& [entity, key] : masterKeys())
        ids.insert(uuid(entity, key));
    return ids;
}

HasMasters::Masters CaptureOneCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, CaptureOneMasterRowFilter{});
}

HasMasters::Masters
CaptureOneCatalogHelper::masters(const CancellationRef& cancellation,
                                 const std::optional<std::set<std::string>>& restrictedTo) {
    if (auto cached = masterMap()) {
        Masters found;
        for (const auto& [id, master] : *cached) {
            if (!restrictedTo || restrictedTo->count(id) > 0)
                found.push_back(master);
        }
        if (!restrictedTo)
            return masters(cancellation, CaptureOneMasterRowFilter{});
        return found;
    }
    if (!restrictedTo || restrictedTo->empty())
        return masters(cancellation, CaptureOneMasterRowFilter{});
    const std::set<std::string> wanted = *restrictedTo;
    return masters(cancellation, [this, wanted](const Row& row) {
        const auto key = row.get<std::optional<std::int64_t>>("modelId");
        const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
        return key && entity && wanted.count(uuid(*entity, *key)) > 0;
    });
}

HasMasters::Masters CaptureOneCatalogHelper::masters(const CancellationRef& cancellation,
                                                     const CaptureOneMasterRowFilter& filter) {
    if (!filter) {
        // The answer is taken under the lock rather than from a copy of the map.
        if (auto cached = kept_reads::keptValuesOf<Masters>(_stateMutex, _masterMap)) {
            kept_reads::replayToTarget(target(), *cached);
            return std::move(*cached);
        }
    }

    MasterRead read;
    read.skipMetadata = _configuration.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    read.geometryOnly =
        _configuration.contains(CatalogHelperConfigurationOption::restrictMetadataFromDiskToGeometry);
    read.skipRaw = _configuration.contains(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    {
        std::lock_guard lock(_stateMutex);
        _importMasterMap = std::map<std::string, std::vector<std::string>>{};
    }

    const auto pool = dbQueue.load();
    if (pool) {
        try {
            pool->read([&](Database& db) { readMasterRows(db, read, cancellation, filter); });
        } catch (const std::exception&) {
            read.failed = true;
            QUOR_CATALOG_LOG(
                LogLevel::severe, "masters(with:filter:)", "{}",
                capture_one_log::plainError(capture_one_log::masters, describe(std::current_exception())));
        }
    }
    finishReadProgress(*this, ProgressScope::masterScanning);

    if (!read.keepGoing) {
        std::lock_guard lock(_stateMutex);
        _masterMap.reset();
        _importMasterMap.reset();
        _masterRoots.forgetTrie();
        return {};
    }
    Masters answer = kept_reads::valuesOf<Masters>(read.result);

    std::lock_guard lock(_stateMutex);
    if (filter || read.failed) {
        // A partial answer never stands for the whole catalog.
        _masterMap.reset();
        _importMasterMap.reset();
        if (filter)
            _masterRoots.forgetTrie();
        else
            _masterRoots.setTrie(read.trie);
        return answer;
    }
    _masterRoots.adopt(read.trie);
    _masterMap = std::move(read.result);
    _importMasterMap = std::move(read.importMasters);
    return answer;
}

void CaptureOneCatalogHelper::readMasterRows(Database& db, MasterRead& read,
                                             const CancellationRef& cancellation,
                                             const CaptureOneMasterRowFilter& filter) {
    const bool session = isSession();
    const auto locations = pathLocations();
    LocationFolders folders(*_volumeProvider);
    const auto sessions = importSessionOfImages(db);
    read.expected = fetchIntValue(db, q::rawValue(q::masterPhotoQueryCount(session))).value_or(1);
    if (read.expected <= 0)
        read.expected = 1;
    beginMasterReadProgress(*this, read.expected);
    const auto observer = target();
    using Column = MasterRowColumns;
    MasterRowColumns columns;
    capture_one_metadata::MasterMetadataColumns metadataColumns;
    // One statement for every master's metadata row, prepared once for the whole read.
    const auto iptcStatement = db.makeStatement(q::rawValue(CaptureOneSQLQuery::MasterMetaDataQuery));

    db.forEachRow(q::rawValue(CaptureOneSQLQuery::MasterPhotoQuery), {}, [&](const Row& row) {
        if (cancellation && cancellation->isCancelled())
            read.keepGoing = false;
        if (filter && !filter(row))
            return read.keepGoing;
        if (!columns.located)
            columns.locate(row);
        const auto locationKey = columns.get<std::optional<std::int64_t>>(row, Column::pathLocation);
        if (!locationKey)
            return read.keepGoing;
        const auto found = locations.find(*locationKey);
        if (found == locations.end())
            return read.keepGoing;
        const ZPATHLOCATION& location = found->second;
        if (session && ((location.ZISRELATIVE && !*location.ZISRELATIVE) || location.Z_PK == 4))
            return read.keepGoing;
        const auto modelId = columns.get<std::optional<std::int64_t>>(row, Column::modelId);
        const auto entity = columns.get<std::optional<std::int64_t>>(row, Column::entity);
        if (!modelId || !entity)
            return read.keepGoing;
        std::string id = uuid(*entity, *modelId);

        std::optional<std::string> convertedName;
        const auto fileName = columns.text(row, Column::imagePath, convertedName);
        FilePath built;
        const PathOutcome outcome =
            fileName ? filePath(location, *fileName, folders, built) : PathOutcome::noPath;
        if (outcome == PathOutcome::noPath) {
            QUOR_CATALOG_LOG(LogLevel::severe, "masters(with:filter:)", "{}{}", capture_one_log::noPath, id);
            addReadIssue(id,
                         "the master's file path is missing or leaves its folder; the master is left out");
            return read.keepGoing;
        }

        auto master = std::make_shared<CaptureOneMasterDefinition>();
        master->modelId = *modelId;
        master->_uuid = id;
        const auto variant = columns.get<std::optional<std::int64_t>>(row, Column::variant);
        if (variant)
            master->originalVersionUuid = std::to_string(*variant);
        master->name = columns.get<std::optional<std::string>>(row, Column::name).value_or("");
        if (const auto importSession = sessions.find(*modelId); importSession != sessions.end())
            master->importUuid = importSession->second;
        master->pathLocation = location.ZRELATIVEPATH;
        master->_captureDate =
            capture_one_reader::captureDate(columns.get<std::optional<double>>(row, Column::imageDate));
        master->_fileIsReference = location.ZISRELATIVE && !*location.ZISRELATIVE;
        if (outcome == PathOutcome::built) {
            master->path = built.path;
            master->_masterPath = built.path;
            master->imagePath = std::move(built.path);
            master->imageEnclosingFolderPath = std::move(built.enclosingFolder);
            if (built.referencedFolder && built.newFolder)
                read.trie->insert(*built.referencedFolder);
        }
        master->format = columns.get<std::optional<std::string>>(row, Column::type);
        master->_fileFormat = capture_one_records::imageType(master->format);
        if (master->_fileFormat == ImageType::Unknown && master->imagePath) {
            const std::string extension = fs::path(*master->imagePath).extension().string();
            if (!extension.empty())
                master->_fileFormat = image_type::fromFileExtension(std::string_view(extension).substr(1));
        }
        master->_isTrulyRaw = master->_fileFormat == ImageType::DNG || master->_fileFormat == ImageType::RAW;
        const auto width = columns.get<std::optional<double>>(row, Column::width);
        const auto height = columns.get<std::optional<double>>(row, Column::height);
        if (width && height) {
            master->_fileWidth = width;
            master->_fileHeight = height;
        } else {
            master->_fileWidth = 0.0;
            master->_fileHeight = 0.0;
            if (master->imagePath && FileLookup::current().isRegularFile(*master->imagePath)) {
                if (const auto size = ImageUtilities::imageSize(*master->imagePath)) {
                    master->_fileWidth = size->width;
                    master->_fileHeight = size->height;
                }
            }
        }
        const auto rotation = wholeRotation(row, columns);
        master->orientation = rotation ? co_image_orientation::fromDegrees(rotation) : std::nullopt;
        master->fileSize = fileSizeOf(row, columns).value_or(0);

        std::shared_ptr<CaptureOnePhotoMetadata> metadata;
        if (!variant) {
            QUOR_CATALOG_LOG(LogLevel::severe, "masters(with:filter:)", "{}",
                             capture_one_log::numbered(capture_one_log::noVariantPK, *modelId));
            metadata = capture_one_metadata::makeMasterMetadata(metadataColumns, row, nullptr);
        } else {
            bool foundIPTC = false;
            iptcStatement->forEachRow({*variant}, [&](const Row& iptc) {
                foundIPTC = true;
                metadata = capture_one_metadata::makeMasterMetadata(metadataColumns, row, &iptc);
                return false;
            });
            if (!foundIPTC) {
                QUOR_CATALOG_LOG(LogLevel::severe, "masters(with:filter:)", "{}",
                                 capture_one_log::numbered(capture_one_log::noIPTCData, *variant));
                metadata = capture_one_metadata::makeMasterMetadata(metadataColumns, row, nullptr);
            }
        }
        if (metadata) {
            metadata->captureDate = master->_captureDate;
            master->caption = metadata->caption();
            master->copyright = metadata->rights();
        }
        master->metadata = metadata;
        if (outcome == PathOutcome::built) {
            if (!read.skipMetadata)
                master->readIOProperties(!read.geometryOnly);
            if (!read.skipRaw)
                master->_cct = master->computeCCT();
            // The master holds its own copy of the identifier; the map takes this one.
            read.next = std::next(read.result.insert_or_assign(read.next, std::move(id), master));
            if (master->importUuid)
                read.importMasters[*master->importUuid].push_back(master->_uuid);
        } else {
            noteLeftOut("masters(with:filter:)", master->description(), id,
                        "the master's referenced folder has no root; the master is left out");
        }
        ++read.counter;
        updateReadProgress(read.counter, ProgressScope::masterScanning);
        if (observer)
            observer->trigger(master, static_cast<double>(read.counter) / static_cast<double>(read.expected));
        return read.keepGoing;
    });
}

std::shared_ptr<MasterDefinition> CaptureOneCatalogHelper::master(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _masterMap, uuid,
                                        [&] { masters(nullptr, CaptureOneMasterRowFilter{}); });
}

std::optional<CaptureOneCatalogHelper::MasterMap> CaptureOneCatalogHelper::masterMap() const {
    return kept_reads::copyOf(_stateMutex, _masterMap);
}

bool CaptureOneCatalogHelper::hasMasterMap() const {
    return kept_reads::isKept(_stateMutex, _masterMap);
}

std::optional<std::map<std::string, std::vector<std::string>>>
CaptureOneCatalogHelper::importMasterMap() const {
    return kept_reads::copyOf(_stateMutex, _importMasterMap);
}

std::vector<std::string> CaptureOneCatalogHelper::masterFolders() {
    if (!hasMasterMap())
        masters(nullptr, CaptureOneMasterRowFilter{});
    std::lock_guard lock(_stateMutex);
    return _masterRoots.folders();
}

std::optional<std::vector<std::string>> CaptureOneCatalogHelper::masterFolders(const std::string& under) {
    if (!hasMasterMap())
        masters(nullptr, CaptureOneMasterRowFilter{});
    std::lock_guard lock(_stateMutex);
    return _masterRoots.folders(under);
}

std::vector<MasterRootFolder> CaptureOneCatalogHelper::masterRootFolders() {
    if (!hasMasterMap())
        masters(nullptr, CaptureOneMasterRowFilter{});
    std::lock_guard lock(_stateMutex);
    return _masterRoots.rootFolders();
}

std::optional<std::vector<MasterRootFolder>> CaptureOneCatalogHelper::loadedMasterRootFolders() const {
    std::lock_guard lock(_stateMutex);
    if (!_masterMap)
        return std::nullopt;
    return _masterRoots.rootFolders();
}

std::optional<MasterRootFolder>
CaptureOneCatalogHelper::masterRootFolder(const std::string& containing) const {
    std::lock_guard lock(_stateMutex);
    return _masterRoots.rootFolderOf(parentOf(containing));
}

std::optional<std::vector<std::string>> CaptureOneCatalogHelper::masterRootFolderPaths() {
    auto paths = pathsOf(masterRootFolders());
    // Managed files lie inside the document, which is their root.
    if (kept_reads::anyManaged(_stateMutex, _masterMap))
        paths.push_back(catalogUrl.string());
    return paths;
}

std::pair<std::uint64_t, std::uint64_t> CaptureOneCatalogHelper::masterFileSizes() {
    std::pair<std::uint64_t, std::uint64_t> sizes{0, 0};
    // A failed read keeps the totals read so far.
    pool_reads::forEachRow(
        dbQueue.load(), q::rawValue(CaptureOneSQLQuery::MastersFileSize), {}, [&](const Row& row) {
            const auto reference = row.get<std::optional<std::int64_t>>("fileIsReference");
            const auto size = row.get<std::optional<std::int64_t>>("fileSize");
            const std::uint64_t bytes = size && *size > 0 ? static_cast<std::uint64_t>(*size) : 0;
            if (reference && *reference == 0)
                sizes.first = bytes;
            else
                sizes.second = bytes;
        });
    return sizes;
}

FilesSize CaptureOneCatalogHelper::masterFilesSize() {
    const auto [managed, referenced] = masterFileSizes();
    auto clamp = [](std::uint64_t value) {
        return static_cast<std::int64_t>(
            std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
    };
    return FilesSize{clamp(referenced), clamp(managed), false};
}

HasMasters::Masters CaptureOneCatalogHelper::masters(const ImportSessionDefinition& ofImport) {
    if (!hasMasterMap())
        masters(nullptr, CaptureOneMasterRowFilter{});
    std::lock_guard lock(_stateMutex);
    if (!_importMasterMap || !_masterMap)
        return {};
    return kept_reads::membersOf<Masters>(*_importMasterMap, *_masterMap, ofImport.uuid());
}

std::vector<std::int64_t> CaptureOneCatalogHelper::keywordIds(const ZVARIANTMETADATA& metadata) const {
    return capture_one_reader::keywordIds(metadata.ZCONTENT_KEYWORDS, keywordNameMap());
}

} // namespace quor
