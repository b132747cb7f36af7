/*
 * Builds the version of each photo and answers every version lookup from what was built.
 * Whole-library and single-master requests both go through versionsToMasterMap, which looks in the
 * kept maps first and reads the database only on a miss. Complete reads are kept in one of two
 * maps, one for the full library and one for masters read singly, while keyword ids go into a
 * third map that the keyword lookups at the end rely on. In this code _cacheMutex is held only to
 * look into or update that shared state, not during the database read.
 */
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "database/Database.h"

#include <algorithm>
#include <system_error>

// The one version of each photo: the asset row is both master and version, so the version takes the
// master's geometry, paths and dates, reads the row again for its own pixel size, orientation,
// adjustment flag and time, title and metadata, reads the render plist for its adjustments, and
// registers the asset's keywords under its own uuid.

namespace quor {

using Q = NewApplePhotosSQLQueries;
namespace reader = new_apple_photos_reader;

namespace {

// Map keys, lookups by master and keyword registration all use this one derivation, so a change
// here changes them together.
std::string versionUuid(const std::string& masterUuid) {
    return masterUuid + std::string(kNewApplePhotosVersionSuffix);
}

// With the error_code overload a path that cannot be examined counts as absent instead of throwing
// out of the version build.
bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The values the version takes from its master, and the library's files named by the uuid (checked to
// be a UUID when the master was read, so the names stay in their folders).
std::shared_ptr<NewApplePhotosVersionDefinition>
startVersion(const NewApplePhotosMasterDefinition& master,
             const std::shared_ptr<const NewApplePhotosLibraryFolders>& folders) {
    auto version = std::make_shared<NewApplePhotosVersionDefinition>(versionUuid(master._uuid), master._uuid);
    std::string extension =
        master._masterPath ? std::filesystem::path(*master._masterPath).extension().string() : "";
    // extension() keeps the dot, so ".CR2" becomes "CR2" here and is lowercased for the raw test.
    // The empty case must be handled first, because substr(1) on an empty string throws; a master
    // without a path or an extension counts as "jpg".
    extension = extension.empty() ? "jpg" : extension.substr(1);
    version->_hasRawMaster = file_kind::isRawExtension(file_kind::lowercased(extension));
    version->_versionName = reader::untitledVersionName();
    // This orientation is a starting value that the asset row replaces when it is read;
    // masterOrientation stays as set here.
    version->orientation = master.orientation;
    version->masterOrientation = master.orientation;
    version->_masterFileWidth = master._fileWidth;
    version->_masterFileHeight = master._fileHeight;
    // The file size is kept as stored, while the pixel size is the upright one. A 4000 by 3000
    // file with a quarter turn gets masterPixelWidth 3000 and masterPixelHeight 4000.
    const bool turned = newApplePhotosIsQuarterTurn(master.orientation);
    version->masterPixelWidth = turned ? master._fileHeight : master._fileWidth;
    version->masterPixelHeight = turned ? master._fileWidth : master._fileHeight;
    version->imageEnclosingFolderPath = master.imageEnclosingFolderPath;
    version->_masterPath = master._masterPath;
    version->folders = folders;
    if (version->imageEnclosingFolderPath)
        version->_editedRenderIsHEIC = exists(folders->render(master._uuid, "_1_201_a", "heic"));
    // The capture date has to be in place before the row is read, since versionMetadata is handed
    // it.
    version->takeCaptureDate(capture_dates::captureDateOf(master));
    version->adjustmentDataPath = folders->render(master._uuid, "", "plist");
    return version;
}

} // namespace

// The ids come from the asset keys alone, so no version is built to list them.
std::set<std::string> NewApplePhotosCatalogHelper::versionIds() {
    std::set<std::string> ids;
    for (const auto& [uuid, key] : imageAssetsUUIDToPK())
        ids.insert(versionUuid(uuid));
    return ids;
}

// With restrictTo null this covers the whole library, otherwise just that master. The returned map
// is a copy, but its pointers lead to the same version objects the kept maps hold, so a change to
// one is seen by every caller.
NewApplePhotosCatalogHelper::VersionMap NewApplePhotosCatalogHelper::versionsToMasterMap(
    const CancellationRef& cancellation, const std::shared_ptr<NewApplePhotosMasterDefinition>& restrictTo) {
    {
        std::lock_guard lock(_cacheMutex);
        if (!restrictTo && _versionMap)
            return *_versionMap;
        // A single master is answered from the full map first, then from the incremental one, and
        // the answer holds just its own entry.
        if (restrictTo) {
            const auto key = versionUuid(restrictTo->_uuid);
            for (const auto* map : {&_versionMap, &_incrementalVersionMap})
                if (*map)
                    if (const auto found = (*map)->find(key); found != (*map)->end())
                        return VersionMap{*found};
        }
    }
    std::vector<std::shared_ptr<NewApplePhotosMasterDefinition>> list;
    if (restrictTo) {
        list.push_back(restrictTo);
    } else {
        for (const auto& master : masters(cancellation))
            if (auto photo = std::dynamic_pointer_cast<NewApplePhotosMasterDefinition>(master))
                list.push_back(std::move(photo));
    }
    VersionMap result;
    // A cancel during masters() can leave the list short or empty. With an empty list the loop
    // below would never notice the cancel, and an empty map would be kept as the full one.
    if (reader::isCancelled(cancellation))
        return result;
    const auto pool = dbQueue.load();
    if (!pool)
        return result;
    const bool skipFiles =
        configuration().contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    const auto folders = libraryFolders();
    const auto currentSchema = schema();
    const auto& versionText = currentSchema->renderedText(Q::versionQuery);
    const auto& keywordText =
        currentSchema->renderedText(new_apple_photos_sql::allKeywordInVersionsQuery(isMontereyLibrary()));
    std::map<std::string, std::vector<std::int64_t>> keywords;
    // A cancel clears completed and an exception sets failed; either one keeps the result out of
    // the kept maps.
    bool completed = true;
    bool failed = false;
    try {
        pool->read([&](Database& db) {
            beginReadProgress(*this, ProgressScope::versionScanning, static_cast<std::int64_t>(list.size()));
            reader::AssetRowReader rows(db, *currentSchema, folders, {});
            std::optional<reader::ScanStatement> versionRows;
            // The statement is set up once and run again for each master with its modelId.
            if (versionText)
                versionRows.emplace(db, *versionText);
            std::optional<reader::ScanStatement> keywordRows;
            if (keywordText)
                keywordRows.emplace(db, *keywordText);
            std::int64_t counter = 0;
            NewApplePhotosPlainStacks plainStacks;
            for (const auto& master : list) {
                if (reader::isCancelled(cancellation)) {
                    completed = false;
                    break;
                }
                auto version = startVersion(*master, folders);
                // Without the adjustment flag the row is not read: said when the library was loaded.
                if (versionRows)
                    versionRows->forEachRow(master->modelId, [&](const Row& row) {
                        using C = reader::AssetColumns;
                        const auto& columns = rows.versionColumns(row);
                        version->_pixelWidth = columns.required<std::optional<double>>(row, C::width);
                        version->_pixelHeight = columns.required<std::optional<double>>(row, C::height);
                        version->orientation = newApplePhotosOrientation(
                            columns.required<std::optional<std::int64_t>>(row, C::orientation));
                        // A NULL or any value other than 1 means no adjustments.
                        version->hasAdjustments =
                            columns.required<std::optional<std::int64_t>>(row, C::hasAdjustments) == 1;
                        version->_lastEditedDate =
                            storedDate(columns.required<std::optional<double>>(row, C::adjustmentTimestamp));
                        // A NULL title leaves the untitled name given by startVersion.
                        if (const auto title = columns.required<std::optional<std::string>>(row, C::title))
                            version->_versionName = title;
                        // The capture date stays the master's: both are filed under the same day.
                        version->metadata = rows.versionMetadata(row, master->modelId, master->metadata.get(),
                                                                 version->_captureDate, version->_pixelWidth,
                                                                 version->_pixelHeight);
                        return false;
                    });
                // This runs also when no row was read; such a version still has the values
                // startVersion took from the master.
                version->buildAdjustmentsFromData(skipFiles, &plainStacks);
                // The entry is created even when no keyword is found, so a photo without keywords
                // is registered with an empty list, which also replaces an older list.
                auto& ids = keywords[version->_uuid];
                if (keywordRows)
                    reader::appendKeywordIds(keywordRows->statement(), master->modelId, ids);
                // The local pointer is given up here, so later lines in the loop must not use
                // version.
                result.insert_or_assign(version->_uuid, std::move(version));
                updateProgress(ProgressScope::versionScanning, ++counter);
            }
        });
    } catch (const std::exception&) {
        noteFailedVersionsRead("_versionsToMasterMap(with:restrictTo:)", "versions");
        failed = true;
    }
    // Keyword ids are registered before the check below, so the versions of a partial result have
    // theirs too. Assigning instead of appending keeps a repeated read from doubling them.
    std::lock_guard lock(_cacheMutex);
    for (auto& [uuid, ids] : keywords)
        _kwvMap.insert_or_assign(uuid, std::move(ids));
    // A partial result is returned but not kept, so the next call reads again. If a cancel after
    // 300 of 1000 photos were kept, the other 700 would look absent from then on.
    if (!completed || failed)
        return result;
    if (!restrictTo) {
        _versionMap = result;
    } else {
        // Single reads gather in this map, one entry per version, and a later read of the same
        // master replaces its entry.
        if (!_incrementalVersionMap)
            _incrementalVersionMap.emplace();
        for (const auto& [uuid, version] : result)
            _incrementalVersionMap->insert_or_assign(uuid, version);
    }
    return result;
}

// Must be called from inside a catch block, because the failure text is taken from the exception
// being handled. The failure is both logged and added to the read issues.
void NewApplePhotosCatalogHelper::noteFailedVersionsRead(std::string_view operation, std::string_view what) {
    const std::string text = fmt::format("Unexpected error while building the versions map: {}",
                                         failureText(std::current_exception()));
    QUOR_CATALOG_LOG(LogLevel::severe, operation, "{}", text);
    addReadIssue(fmt::format("The {} of the Apple Photos library '{}' cannot be read: {}", what,
                             getCatalogName(), failureText(std::current_exception())));
}

HasVersions::Versions NewApplePhotosCatalogHelper::versions(const CancellationRef& cancellation) {
    return kept_reads::valuesOf<Versions>(versionsToMasterMap(cancellation, nullptr));
}

// Goes by the derived uuid, so a miss in the incremental map leads to the full read;
// incrementalVersions reads just the one master.
std::optional<HasVersions::Versions> NewApplePhotosCatalogHelper::versions(const MasterDefinition& master) {
    const auto found = version(versionUuid(master.uuid()));
    if (!found)
        return std::nullopt;
    return Versions{found};
}

std::shared_ptr<VersionDefinition> NewApplePhotosCatalogHelper::version(const std::string& uuid) {
    {
        // The inner block releases the mutex before versionsToMasterMap locks it again.
        std::lock_guard lock(_cacheMutex);
        if (auto found = kept_reads::valueIn(_incrementalVersionMap, uuid))
            return found;
    }
    const auto map = versionsToMasterMap(nullptr, nullptr);
    const auto found = map.find(uuid);
    return found == map.end() ? nullptr : found->second;
}

// Testing for the full map first keeps this from starting a library read. Until that map is kept
// the answer is false, even for a version already in the incremental map.
bool NewApplePhotosCatalogHelper::hasVersion(const std::string& uuid) {
    return kept_reads::isKept(_cacheMutex, _versionMap) && version(uuid) != nullptr;
}

std::optional<HasVersions::Versions>
NewApplePhotosCatalogHelper::incrementalVersions(const MasterDefinition& master) {
    const auto* photo = dynamic_cast<const NewApplePhotosMasterDefinition*>(&master);
    if (photo == nullptr)
        return std::nullopt;
    // versionsToMasterMap needs a shared pointer and the caller gives a reference, so the master
    // is copied.
    const auto map = versionsToMasterMap(nullptr, std::make_shared<NewApplePhotosMasterDefinition>(*photo));
    const auto found = map.find(versionUuid(photo->_uuid));
    if (found == map.end())
        return std::nullopt;
    return Versions{found->second};
}

// Counts the masters held in memory and reads nothing; without a master map the count is 0.
std::size_t NewApplePhotosCatalogHelper::incrementalMasterCount() const {
    std::lock_guard lock(_cacheMutex);
    return _masterMap ? _masterMap->size() : 0;
}

std::shared_ptr<KeywordManager> NewApplePhotosCatalogHelper::keywordManager() {
    if (auto manager = loadedKeywords())
        return manager;
    // The empty manager spares callers a null check; it is not stored, so a later call looks for
    // loaded keywords again.
    return std::make_shared<KeywordManager>();
}

std::optional<std::vector<CatalogKeyword>>
NewApplePhotosCatalogHelper::keywords(const PhotoDefinition& photo) {
    return keywordsRegisteredFor(photo.uuid());
}

std::optional<std::vector<CatalogKeyword>>
NewApplePhotosCatalogHelper::videoKeywords(const VideoVersionDefinition& video) {
    return keywordsRegisteredFor(video.uuid());
}

// Nothing is returned when no ids are registered for the uuid, while a registered photo without
// keywords gives an empty list.
std::optional<std::vector<CatalogKeyword>>
NewApplePhotosCatalogHelper::keywordsRegisteredFor(const std::string& uuid) {
    const auto ids = versionKeywordIds(uuid);
    if (!ids)
        return std::nullopt;
    const auto manager = keywordManager();
    std::vector<CatalogKeyword> answer;
    // Ids the manager does not know are left out: with ids 4, 9 and 12 and no keyword 9, the
    // answer has two keywords, in the order of the ids.
    for (const auto id : *ids)
        if (const auto found = manager->keywordsMap().find(id); found != manager->keywordsMap().end())
            answer.push_back(found->second);
    return answer;
}

} // namespace quor
