#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "catalog-library/Catalogs/ReaderBase/RootFolderIndex.h"
#include "core/Containers/FilePathTrie.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <thread>

// The masters: the visible photo assets, each with its original file, its derivative images and its
// metadata. The database is read once, row by row; the files (image properties and the colour
// temperature of raw files) are read afterwards on a bounded pool, for the masters whose files have
// something to add.

namespace quor {

namespace fs = std::filesystem;
using Q = NewApplePhotosSQLQueries;
namespace reader = new_apple_photos_reader;

namespace {

constexpr std::string_view kMasters = "masters(with:filter:)";

} // namespace

std::shared_ptr<const NewApplePhotosLibraryFolders> NewApplePhotosCatalogHelper::libraryFolders() const {
    std::lock_guard lock(_cacheMutex);
    if (!_libraryFolders) {
        auto folders = std::make_shared<NewApplePhotosLibraryFolders>();
        folders->originals = catalogOriginalsUrl();
        folders->derivatives = catalogDerivativesUrl();
        folders->miniThumbnails = catalogMastersUrl();
        folders->renders = catalogRendersUrl();
        folders->volumes = _volumeProvider;
        _libraryFolders = std::move(folders);
    }
    return _libraryFolders;
}

std::size_t NewApplePhotosCatalogHelper::fileReadWidth() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::set<std::string> NewApplePhotosCatalogHelper::masterIds() {
    std::set<std::string> ids;
    for (const auto& [uuid, key] : imageAssetsUUIDToPK())
        ids.insert(uuid);
    return ids;
}

std::optional<std::vector<std::shared_ptr<NewApplePhotosMasterDefinition>>>
NewApplePhotosCatalogHelper::cachedMasters() const {
    return kept_reads::keptList(_cacheMutex, _masterMap, _masterList);
}

HasMasters::Masters NewApplePhotosCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, NewApplePhotosMasterRowFilter{});
}

HasMasters::Masters
NewApplePhotosCatalogHelper::masters(const CancellationRef& cancellation,
                                     const std::optional<std::set<std::string>>& restrictedTo) {
    return kept_reads::restrictedMasters<Masters>(
        cachedMasters(), restrictedTo, [&] { return masters(cancellation, NewApplePhotosMasterRowFilter{}); },
        [&](std::set<std::string> ids) {
            return masters(cancellation, [ids = std::move(ids)](const Row& row) {
                const auto uuid = row.get<std::optional<std::string>>("ZUUID");
                return uuid && ids.count(*uuid) > 0;
            });
        });
}

HasMasters::Masters NewApplePhotosCatalogHelper::masters(const CancellationRef& cancellation,
                                                         const NewApplePhotosMasterRowFilter& filter) {
    const auto target = _target;
    if (!filter) {
        if (const auto cached = cachedMasters()) {
            kept_reads::replayToTarget(target, *cached);
            return Masters(cached->begin(), cached->end());
        }
    }

    const bool skipMetadata =
        _configuration.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    const bool geometryOnly =
        _configuration.contains(CatalogHelperConfigurationOption::restrictMetadataFromDiskToGeometry);
    const bool skipRawData =
        _configuration.contains(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);

    const auto pool = dbQueue.load();
    if (!pool)
        return {};
    // Every row looks its session up; the sessions are read again first.
    readImportSessions();
    if (filter)
        buildMasterPathsTrieIfNeeded();
    // The trie of a full read holds the folders of the referenced masters it read.
    auto trie = filter ? std::shared_ptr<FilePathTrie>() : std::make_shared<FilePathTrie>(true);

    const auto folders = libraryFolders();
    const auto sessions = sessionPKToUUID();
    // The volumes by key, where the bookmarks of the raw halves of pairs lie.
    std::map<std::int64_t, std::shared_ptr<const NewApplePhotosFileVolume>> volumesByKey;
    for (const auto& [uuid, volume] : fileVolumes())
        volumesByKey.emplace(volume->zpk(), volume);
    const auto currentSchema = schema();
    const std::string name = getCatalogName();
    std::vector<std::shared_ptr<NewApplePhotosMasterDefinition>> read;
    std::map<std::string, std::vector<std::string>> importMasters;
    std::vector<std::string> refused;
    bool keepReading = true;
    std::int64_t total = 0;
    std::mutex progressMutex;
    std::int64_t counter = 0;
    const auto step = [&] {
        std::lock_guard lock(progressMutex);
        ++counter;
        updateProgress(ProgressScope::masterScanning, counter);
    };

    try {
        pool->read([&](Database& db) {
            total = db.fetchValue<std::int64_t>(currentSchema->text(Q::mastersCountQuery)).value_or(0);
            beginReadProgress(*this, ProgressScope::masterScanning, 2 * total);
            reader::AssetRowReader rows(db, *currentSchema, folders, sessions);
            rows.setVolumes(std::move(volumesByKey));
            db.forEachRow(currentSchema->text(Q::mastersQuery), {}, [&](const Row& row) {
                if (reader::isCancelled(cancellation))
                    keepReading = false;
                if (filter && !filter(row))
                    return keepReading;
                auto asset = rows.master(row, name);
                if (!asset.record) {
                    refused.push_back(std::move(asset.refusal));
                    return keepReading;
                }
                auto master = std::move(asset.record);
                if (master->_fileIsReference && trie && master->_masterPath)
                    trie->insert(fs::path(*master->_masterPath).parent_path().string());
                if (master->importUuid)
                    importMasters[*master->importUuid].push_back(master->_uuid);
                read.push_back(master);
                step();
                if (target)
                    target->trigger(
                        master, total > 0 ? static_cast<double>(counter) / static_cast<double>(total) : 0.0);
                return keepReading;
            });
            // The raw halves of pairs the rows could not place.
            for (auto& notice : rows.takeNotices())
                refused.push_back(std::move(notice));
        });
    } catch (const std::exception&) {
        const std::string text =
            fmt::format("The masters of the Apple Photos library '{}' cannot be read: {}", name,
                        failureText(std::current_exception()));
        QUOR_CATALOG_LOG(LogLevel::error, kMasters, "{}", text);
        addReadIssue(text);
        for (auto& reason : refused)
            addReadIssue(std::move(reason));
        finishReadProgress(*this, ProgressScope::masterScanning);
        std::lock_guard lock(_cacheMutex);
        _importMasterMap.reset();
        return {};
    }
    for (auto& reason : refused) {
        QUOR_CATALOG_LOG(LogLevel::error, kMasters, "{}", reason);
        addReadIssue(std::move(reason));
    }

    // The file work, at most the pool's width at once; a cancelled master is not delivered. A master
    // whose file has nothing to add (its geometry stored and not to be read again, no raw file's
    // temperature asked for) is delivered as it is, without a turn on the pool.
    const auto needsFile = [&](const NewApplePhotosMasterDefinition& master) {
        const bool geometryKnown = master._fileWidth && master._fileHeight && master.orientation;
        return !(geometryKnown && (skipMetadata || geometryOnly)) || (!skipRawData && master._isTrulyRaw);
    };
    std::vector<char> delivered(read.size(), 0);
    std::vector<std::size_t> withFiles;
    for (std::size_t index = 0; keepReading && index < read.size(); ++index) {
        if (needsFile(*read[index])) {
            withFiles.push_back(index);
        } else if (reader::isCancelled(cancellation)) {
            keepReading = false;
        } else {
            delivered[index] = 1;
            step();
        }
    }
    if (keepReading) {
        std::atomic<bool> carryOn{true};
        DispatchQueue::concurrentPerform(withFiles.size(), [&](std::size_t each) {
            if (reader::isCancelled(cancellation) || !carryOn) {
                carryOn = false;
                return;
            }
            const std::size_t index = withFiles[each];
            auto& master = *read[index];
            const auto work = [&] {
                if (!(skipMetadata && master._fileWidth && master._fileHeight && master.orientation))
                    master.readIOProperties(!geometryOnly);
                if (!skipRawData)
                    master.computeMasterCCT();
            };
            if (_fileWorkHook)
                _fileWorkHook(work);
            else
                work();
            delivered[index] = 1;
            step();
        });
        keepReading = carryOn;
    }
    finishReadProgress(*this, ProgressScope::masterScanning);

    std::lock_guard lock(_cacheMutex);
    if (!keepReading || filter) {
        // A cancelled or partial read is not the library's content: nothing of it is kept.
        _masterMap.reset();
        _masterList.clear();
        _importMasterMap.reset();
        if (!filter)
            _masterRoots.forgetTrie();
        if (!keepReading)
            return {};
        return Masters(read.begin(), read.end());
    }
    auto kept = reader::lastOfEachUuid(read, [&](std::size_t index) { return delivered[index] != 0; });
    _masterMap = std::move(kept.byUuid);
    _masterList = kept.list;
    _importMasterMap = std::move(importMasters);
    _masterRoots.adopt(trie);
    return Masters(kept.list.begin(), kept.list.end());
}

std::shared_ptr<MasterDefinition> NewApplePhotosCatalogHelper::master(const std::string& uuid) {
    if (!cachedMasters())
        masters(nullptr, NewApplePhotosMasterRowFilter{});
    std::lock_guard lock(_cacheMutex);
    return kept_reads::valueIn(_masterMap, uuid);
}

void NewApplePhotosCatalogHelper::buildMasterPathsTrieIfNeeded() {
    std::shared_ptr<FilePathTrie> trie;
    {
        std::lock_guard lock(_cacheMutex);
        trie = _masterRoots.trie();
    }
    if (!trie) {
        trie = std::make_shared<FilePathTrie>(true);
        if (const auto pool = dbQueue.load()) {
            try {
                pool->read([&](Database& db) {
                    db.forEachRow(schema()->text(Q::allImageDirectories), {}, [&](const Row& row) {
                        // Only the absolute folders of referenced files: a managed folder is one letter
                        // inside the package, not a place of its own.
                        const auto directory = row.get<std::optional<std::string>>(0);
                        if (directory && reader::isReferencedDirectory(*directory))
                            trie->insert(*directory);
                    });
                });
            } catch (const std::exception& failure) {
                QUOR_CATALOG_LOG(LogLevel::severe, "_buildMasterPathsTrieIfNeeded()",
                                 "Failed to compute the master root folder Trie: {}", failure.what());
            }
        }
        std::lock_guard lock(_cacheMutex);
        if (!_masterRoots.trie())
            _masterRoots.setTrie(trie);
        trie = _masterRoots.trie();
    }
    std::lock_guard lock(_cacheMutex);
    if (!_masterRoots.hasRootFolders() && !trie->isEmpty())
        _masterRoots.addClusters();
}

std::vector<std::string> NewApplePhotosCatalogHelper::masterFolders() {
    buildMasterPathsTrieIfNeeded();
    {
        std::lock_guard lock(_cacheMutex);
        if (_masterRoots.trie())
            return _masterRoots.folders();
    }
    QUOR_CATALOG_LOG(LogLevel::severe, "masterFolders()",
                     "The mastersFolder trie was not constructed when calling NewApplePhotosHelper -> "
                     "masterFolders. Returning an empty list.");
    return {};
}

std::optional<std::vector<std::string>>
NewApplePhotosCatalogHelper::masterFolders(const std::string& prefix) {
    buildMasterPathsTrieIfNeeded();
    std::lock_guard lock(_cacheMutex);
    return _masterRoots.folders(prefix);
}

std::vector<MasterRootFolder> NewApplePhotosCatalogHelper::masterRootFolders() {
    if (!cachedMasters()) {
        buildMasterPathsTrieIfNeeded();
        std::lock_guard lock(_cacheMutex);
        _masterRoots.addClusters();
    }
    std::lock_guard lock(_cacheMutex);
    return _masterRoots.rootFolders();
}

std::optional<std::vector<std::string>> NewApplePhotosCatalogHelper::masterRootFolderPaths() {
    auto paths = pathsOf(masterRootFolders());
    paths.push_back(standardizedPath(catalogOriginalsUrl().string()));
    return paths;
}

std::optional<std::string> NewApplePhotosCatalogHelper::masterRootFolder(const std::string& path) {
    buildMasterPathsTrieIfNeeded();
    const std::string folder = fs::path(path).parent_path().string();
    std::lock_guard lock(_cacheMutex);
    if (!_masterRoots.trie())
        return folder;
    if (const auto root = _masterRoots.rootFolderOf(folder))
        return root->path();
    return std::nullopt;
}

std::pair<std::uint64_t, std::uint64_t> NewApplePhotosCatalogHelper::masterFileSizes() {
    std::uint64_t referenced = 0;
    std::uint64_t managed = 0;
    const auto pool = dbQueue.load();
    if (!pool)
        return {0, 0};
    try {
        const auto currentSchema = schema();
        pool->read([&](Database& db) {
            const auto sum = [&](bool reference) {
                const auto value =
                    db.fetchValue<std::int64_t>(reader::fileSizeSQL(*currentSchema, reference));
                return value && *value > 0 ? static_cast<std::uint64_t>(*value) : 0;
            };
            referenced = sum(true);
            managed = sum(false);
        });
    } catch (const std::exception&) {
        // The figures read before the failure stand.
    }
    return {referenced, managed};
}

FilesSize NewApplePhotosCatalogHelper::masterFilesSize() {
    const auto [referenced, managed] = masterFileSizes();
    constexpr auto most = static_cast<std::uint64_t>(INT64_MAX);
    return FilesSize{static_cast<std::int64_t>(std::min(referenced, most)),
                     static_cast<std::int64_t>(std::min(managed, most)), false};
}

} // namespace quor
