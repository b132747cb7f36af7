#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <thread>

// The photo versions: one read of Library.apdb builds a record per visible version of a photo master
// (its columns, the master's geometry and path, the preview paths, its keywords, and, when it has
// no version file, its adjustments from RKImageAdjustment), then at most five completions run at
// once (the metadata from Properties.apdb and the adjustment stack). A full read is kept and
// answered again; a read of one master's versions is kept in the incremental maps.
//
// Paths from the rows are outside input: a version file is looked for only under the package's
// "Database/Versions" with the master's folder and uuid taken literally (they may hold "%" and "+"),
// and preview paths only under "Previews" and "Thumbnails"; anything leading out is refused with an
// issue. A scan resolves the links of each folder on the way once, and looks for no file below a
// folder it found missing; the preview paths of all its versions come from one read of
// ImageProxies.apdb.

namespace quor {

namespace {

using namespace aperture_rows;

namespace fs = std::filesystem;
using Constants = ApertureCatalogHelperConstants;

// `parent` / `name` as fs::path joins a relative name, on the text: no separator after an empty
// parent or one that ends in a separator.
std::string joinedPath(std::string_view parent, std::string_view name) {
    std::string joined;
    joined.reserve(parent.size() + 1 + name.size());
    joined.append(parent);
    if (!parent.empty() && parent.back() != '/')
        joined.push_back('/');
    joined.append(name);
    return joined;
}

// A relative path of plain components written once each: not empty, no leading or trailing
// separator, no empty, "." or ".." component. Joined to a folder in normal form it stays in normal
// form, so that it can be confined by its text.
bool isPlainRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const auto component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// A folder's text in normal form without a trailing separator (nor the root alone).
bool isNormalFolderText(const std::string& folder) {
    return !folder.empty() && folder != "." && folder.back() != '/' &&
           fs::path(folder).lexically_normal().string() == folder;
}

// One step of fs::weakly_canonical: where `parent` / `component` leads, from where the parent
// leads. Below a missing folder every component is taken as written; an existing link is followed; a
// dangling link is a missing component. An error other than a missing file is kept as an error.
ApertureCatalogHelper::ResolvedPath resolvedStep(const ApertureCatalogHelper::ResolvedPath& parent,
                                                 std::string_view component) {
    using Resolved = ApertureCatalogHelper::ResolvedPath;
    if (parent.failed)
        return parent;
    std::string child = joinedPath(parent.path, component);
    if (!parent.exists)
        return Resolved{std::move(child), false, false};
    const fs::path childPath(child);
    std::error_code error;
    const auto status = fs::symlink_status(childPath, error);
    if (status.type() == fs::file_type::not_found)
        return Resolved{std::move(child), false, false};
    if (error)
        return Resolved{std::move(child), false, true};
    if (status.type() != fs::file_type::symlink)
        return Resolved{std::move(child), true, false};
    const auto target = fs::status(childPath, error);
    if (target.type() == fs::file_type::not_found)
        return Resolved{std::move(child), false, false};
    if (error)
        return Resolved{std::move(child), false, true};
    auto canonical = fs::canonical(childPath, error);
    if (error)
        return Resolved{std::move(child), false, true};
    return Resolved{canonical.string(), true, false};
}

namespace paths = aperture_paths;

// The scan found a folder on the path's way, or the file itself, missing: no file is there to open.
// A Mac volume path is opened elsewhere (at its volume's mount point), so it is always looked at.
bool knownMissing(const ApertureCatalogHelper::ConfinedPath& path) {
    return path.missing && !PathMapping::volumeName(path.path);
}

constexpr std::string_view adjustmentsOfVersion =
    "SELECT modelId,name, uuid, adjIndex, data, isEnabled, maskUuid\n"
    "FROM RKImageAdjustment al\n"
    "WHERE al.versionUuid = ?";

std::string optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : "nil";
}

} // namespace

PhotoStatusFlag ApertureCatalogHelper::flagStatus(std::optional<std::int64_t> mainRating,
                                                  std::optional<std::int64_t> isFlagged) {
    if (mainRating.value_or(0) == -1)
        return PhotoStatusFlag::rejected;
    return isFlagged.value_or(0) != 0 ? PhotoStatusFlag::picked : PhotoStatusFlag::none;
}

PhotoColorTag ApertureCatalogHelper::colorTag(std::optional<std::int64_t> colorLabelIndex) {
    if (!colorLabelIndex)
        return PhotoColorTag::clear;
    if (*colorLabelIndex >= -1 && *colorLabelIndex <= 7)
        return static_cast<PhotoColorTag>(*colorLabelIndex);
    return PhotoColorTag::unset;
}

std::optional<ApertureCatalogHelper::ConfinedPath>
ApertureCatalogHelper::versionFileUrl(const std::string& versionsFolder, const std::string& imagePath,
                                      const std::string& masterUuid, std::int64_t versionNumber) {
    if (!paths::isSafeRelativePath(imagePath) || !paths::isSingleComponent(masterUuid))
        return std::nullopt;
    // One component at a time: the uuid is a name, never a path or an escaped text. The image's
    // folder is taken by its components, so that an empty one ("a//b") adds nothing.
    std::string relative;
    const std::string folder = paths::withoutLastComponent(imagePath);
    std::size_t start = 0;
    while (start < folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        if (end > start) {
            relative.append(folder, start, end - start);
            relative.push_back('/');
        }
        start = end + 1;
    }
    relative += masterUuid;
    relative += "/Version-";
    relative += std::to_string(versionNumber);
    relative += ".apversion";
    return confinedPath(versionsFolder, relative);
}

std::shared_ptr<const ApertureCatalogHelper::ConfinementFolder>
ApertureCatalogHelper::confinementFolder(const std::string& folder) {
    std::lock_guard lock(_realFoldersMutex);
    auto found = _realFolders.find(folder);
    if (found == _realFolders.end()) {
        auto place = std::make_shared<ConfinementFolder>();
        place->root = fs::path(folder).lexically_normal().string();
        std::error_code error;
        const auto real = fs::weakly_canonical(folder, error);
        if (!error) {
            std::error_code statusError;
            place->real = ResolvedPath{real.string(), fs::exists(fs::status(real, statusError)), false};
        }
        place->byText =
            isNormalFolderText(place->root) && place->real && isNormalFolderText(place->real->path);
        found = _realFolders.emplace(folder, std::move(place)).first;
    }
    return found->second;
}

std::optional<ApertureCatalogHelper::ConfinedPath>
ApertureCatalogHelper::confinedPath(const std::string& folder, const std::string& relative) {
    const auto place = confinementFolder(folder);
    if (!place->byText || !isPlainRelativePath(relative)) {
        if (auto path = confinedIn(folder, relative))
            return ConfinedPath{path->string(), false};
        return std::nullopt;
    }
    // A plain path joined to a folder in normal form is in normal form and inside it: only its
    // links can lead it out. They are resolved as confinedIn resolves them, the folders on the way
    // shared with it; below a missing folder nothing is looked at.
    if (!place->real)
        return std::nullopt;
    const auto appendTo = [](std::string& path, std::string_view component) {
        if (!path.empty() && path.back() != '/')
            path.push_back('/');
        path.append(component);
    };
    ResolvedPath resolved = *place->real;
    std::string lexical = place->root;
    std::size_t start = 0;
    for (std::size_t end = relative.find('/'); end != std::string::npos; end = relative.find('/', start)) {
        const std::string_view component(relative.data() + start, end - start);
        start = end + 1;
        lexical.push_back('/');
        lexical.append(component);
        if (resolved.failed)
            continue;
        if (!resolved.exists) {
            appendTo(resolved.path, component);
            continue;
        }
        std::lock_guard lock(_realFoldersMutex);
        auto found = _resolvedFolders.find(lexical);
        if (found == _resolvedFolders.end())
            found = _resolvedFolders.emplace(lexical, resolvedStep(resolved, component)).first;
        resolved = found->second;
    }
    const std::string_view leaf(relative.data() + start, relative.size() - start);
    if (!resolved.failed && !resolved.exists)
        appendTo(resolved.path, leaf);
    else
        resolved = resolvedStep(resolved, leaf);
    if (resolved.failed)
        return std::nullopt;
    // Without a link on the way the path is the real folder's with the same components.
    const std::string& real = place->real->path;
    const bool unlinked = resolved.path.size() == real.size() + 1 + relative.size() &&
                          resolved.path.compare(0, real.size(), real) == 0 &&
                          resolved.path[real.size()] == '/' &&
                          resolved.path.compare(real.size() + 1, relative.size(), relative) == 0;
    if (!unlinked && !isPathInside(fs::path(resolved.path).lexically_normal(), fs::path(real)))
        return std::nullopt;
    // Built to its size: the versions keep it.
    std::string joined;
    joined.reserve(place->root.size() + 1 + relative.size());
    joined += place->root;
    joined.push_back('/');
    joined += relative;
    return ConfinedPath{std::move(joined), !resolved.exists};
}

std::optional<fs::path> ApertureCatalogHelper::confinedIn(const fs::path& folder, const fs::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return std::nullopt;
    for (const auto& component : relative)
        if (component == "..")
            return std::nullopt;
    const auto root = folder.lexically_normal();
    const auto joined = (folder / relative).lexically_normal();
    if (!isPathInside(joined, root))
        return std::nullopt;
    const auto place = confinementFolder(folder.string());
    if (!place->real)
        return std::nullopt;
    // The path's links resolved as fs::weakly_canonical resolves them, one component at a time from
    // the folder's: the folders on the way are remembered for the scan, the leaf is looked at each
    // time.
    std::vector<std::string> components;
    for (const auto& component : joined.lexically_relative(root))
        if (!component.empty() && component != ".")
            components.push_back(component.string());
    ResolvedPath resolved = *place->real;
    fs::path lexical = root;
    for (std::size_t at = 0; at + 1 < components.size(); ++at) {
        lexical /= components[at];
        std::lock_guard lock(_realFoldersMutex);
        auto found = _resolvedFolders.find(lexical.string());
        if (found == _resolvedFolders.end())
            found = _resolvedFolders.emplace(lexical.string(), resolvedStep(resolved, components[at])).first;
        resolved = found->second;
    }
    if (!components.empty())
        resolved = resolvedStep(resolved, components.back());
    if (resolved.failed ||
        !isPathInside(fs::path(resolved.path).lexically_normal(), fs::path(place->real->path)))
        return std::nullopt;
    return joined;
}

void ApertureCatalogHelper::forgetRealFolders() {
    std::lock_guard lock(_realFoldersMutex);
    _realFolders.clear();
    _resolvedFolders.clear();
}

std::optional<std::string> ApertureCatalogHelper::confinedProxyPath(
    const std::string& folder, const std::optional<std::string>& relative, const std::string& versionUuid) {
    if (!relative)
        return std::nullopt;
    if (auto path = confinedPath(folder, *relative))
        return std::move(path->path);
    addReadIssue("A preview path of the version " + versionUuid + " leaves the library's " +
                 fs::path(folder).filename().string() + " folder and was not used.");
    return std::nullopt;
}

template <class Scan>
void ApertureCatalogHelper::withImageProxyRead(const std::shared_ptr<DatabasePool>& proxies, Scan&& scan) {
    if (!proxies) {
        scan(nullptr);
        return;
    }
    bool started = false;
    bool scanned = false;
    try {
        proxies->read([&](Database& proxyRead) {
            started = true;
            scan(&proxyRead);
            scanned = true;
        });
    } catch (...) {
        // The scan's own failure is the caller's; a read that ends badly after the scan read every
        // row leaves what it read standing.
        if (started && !scanned)
            throw;
    }
    if (!started)
        scan(nullptr);
}

ApertureCatalogHelper::VersionsForMasterMap
ApertureCatalogHelper::_versionsToMasterMap(const CancellationRef& cancellation,
                                            const std::shared_ptr<ApertureMasterDefinition>& restrictTo) {
    const bool single = restrictTo != nullptr;
    {
        std::lock_guard lock(_stateMutex);
        if (!single && _versionsForMasterMap)
            return *_versionsForMasterMap;
        if (single) {
            for (const auto* map : {&_versionsForMasterMap, &_incrementalVersionsForMasterMap})
                if (*map)
                    if (const auto found = (*map)->find(restrictTo->_uuid); found != (*map)->end())
                        return VersionsForMasterMap{{found->first, found->second}};
            if (!_incrementalVersionsForMasterMap) {
                _incrementalVersionsForMasterMap.emplace();
                _incrementalVersionMap.emplace();
            }
        }
    }

    const auto& options = configuration();
    const bool skipMetadata = options.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    const bool withPlaces = options.contains(CatalogHelperConfigurationOption::populateIPTCLocationFromGPS);
    const bool skipAdjustments = options.contains(CatalogHelperConfigurationOption::skipReadAdjustments);
    const bool inPairs = options.contains(CatalogHelperConfigurationOption::processAllPhotosInPairs);
    const bool monitoring = progressQueue.has_value();

    const auto metadataDatabase = metadataDatabaseFor("_versionsToMasterMap(with:restrictTo:)", "versions");
    // Without ImageProxies.apdb the versions are read all the same, only without preview paths (the
    // masters' read reports it once).
    const auto proxies = _imageFileDatabase.load();
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_versionsToMasterMap(with:restrictTo:)",
                         "Failed to open the read the version map because the database queue is undefined.");
        return {};
    }

    // The masters are read first, outside the versions' read.
    MasterMap mastersByUuid;
    std::set<std::string> accepted;
    if (single) {
        mastersByUuid[restrictTo->_uuid] = restrictTo;
        accepted.insert(restrictTo->_uuid);
    } else {
        readMastersOnce();
        {
            std::lock_guard lock(_stateMutex);
            if (_masterMap)
                mastersByUuid = *_masterMap;
        }
        accepted = masterIds();
    }
    const std::string previews = previewFolderPath();
    const std::string thumbnails = thumbnailsFolderPath();
    const std::string versionFiles =
        (catalogUrl / ApertureLibraryFiles::databaseFolder / "Versions").string();

    std::atomic<bool> keepGoing = true;
    ScanSteps advance(*this, ProgressScope::versionScanning, monitoring);
    std::vector<std::shared_ptr<AperturePhotoVersionDefinition>> collected;
    // The stored adjustment rows of each collected version, decoded by its completion.
    std::vector<StoredAdjustmentRows> pendingAdjustments;
    bool failed = false;

    try {
        forgetRealFolders();
        pool->read([&](Database& db) {
            const std::int64_t count =
                (single ? fetchIntValue(db, Constants::_versions_countPhotoQuery_for_target_master,
                                        StatementArguments{restrictTo->_uuid})
                        : fetchIntValue(db, Constants::_versions_countPhotoQuery))
                    .value_or(1);
            if (monitoring)
                beginReadProgress(*this, ProgressScope::versionScanning, 2 * count);
            const std::string_view sql =
                single ? Constants::_versions_photoQuery_for_target_master : Constants::_versions_photoQuery;
            const StatementArguments arguments =
                single ? StatementArguments{restrictTo->_uuid} : StatementArguments{};
            capture_dates::CaptureZones zones;
            withImageProxyRead(proxies, [&](Database* proxyRead) {
                db.forEachRow(sql, arguments, [&](const Row& row) {
                    if (cancellation && cancellation->isCancelled())
                        keepGoing = false;
                    const auto identity = versionRowIdentity(row);
                    if (!identity || accepted.count(identity->masterUuid) == 0)
                        return keepGoing.load();
                    const auto& [masterUuid, uuid, modelId, versionNumber] = *identity;
                    const auto master = mastersByUuid.find(masterUuid);
                    if (master == mastersByUuid.end())
                        return keepGoing.load();
                    const ApertureMasterDefinition& ma = *master->second;

                    auto version = std::make_shared<AperturePhotoVersionDefinition>();
                    version->_uuid = uuid;
                    version->_masterUuid = masterUuid;
                    version->modelId = modelId;
                    version->versionNumber = versionNumber;
                    version->_versionName = textColumn(row, "name");
                    version->isOriginal = integerColumn(row, "isOriginal").value_or(0) != 0;
                    version->hasAdjustments = integerColumn(row, "hasAdjustments").value_or(0) != 0;
                    version->hasEnabledAdjustments =
                        integerColumn(row, "hasEnabledAdjustments").value_or(0) != 0;
                    version->_masterFileWidth = realColumn(row, "masterWidth");
                    version->_masterFileHeight = realColumn(row, "masterHeight");
                    version->_pixelWidth = realColumn(row, "processedWidth");
                    version->_pixelHeight = realColumn(row, "processedHeight");
                    version->_rotation = integerColumn(row, "rotation");
                    version->takeCaptureDate(aperture_rows::capturedAt(zones, row, "imageDate"));
                    version->_lastEditedDate = referenceDate(row, "createDate");
                    if (const auto subtype = textColumn(row, "subtype"))
                        version->_hasRawMaster = *subtype == "RAWST";
                    version->_masterRotation = ma._rotation;
                    version->_masterPath = ma.path;
                    version->masterIOProperties = ma._masterIOProperties;

                    const ImageProxyInfo proxy = proxyRead ? _buildImageProxyInfo(*proxyRead, uuid)
                                                 : proxies ? _buildImageProxyInfo(proxies, uuid)
                                                           : ImageProxyInfo{};
                    if (const auto full = confinedProxyPath(previews, proxy.fullSizePreviewPath, uuid)) {
                        version->_previewPath = full;
                        version->_fullSizePreviewPath = full;
                    }
                    version->_thumbnailPath = confinedProxyPath(thumbnails, proxy.thumbnailPath, uuid);
                    version->_miniThumbnailPath =
                        confinedProxyPath(thumbnails, proxy.miniThumbnailPath, uuid);

                    const auto imagePath = textColumn(row, "imagePath");
                    if (imagePath && !ma._fileIsReference) {
                        version->imageEnclosingFolderPath = paths::withoutLastComponent(*imagePath);
                        const auto url = versionFileUrl(versionFiles, *imagePath, masterUuid, versionNumber);
                        if (!url) {
                            addReadIssue("The version file of the version " + uuid +
                                         " would lie outside the library's Database/Versions folder; its "
                                         "adjustments are read from the database.");
                        } else if (!knownMissing(*url) && paths::regularFile(url->path)) {
                            version->apversionUrl = fs::path(url->path);
                        } else {
                            QUOR_CATALOG_LOG(
                                LogLevel::debug, "_versionsToMasterMap(with:restrictTo:)",
                                "apversion does not exist at the expected path: {} for version {}. "
                                "Fallback to database.",
                                url->path, optionalText(version->_versionName));
                        }
                    }
                    StoredAdjustmentRows storedAdjustments;
                    if (!version->apversionUrl && !skipAdjustments)
                        storedAdjustments = std::make_shared<const std::vector<StoredAdjustmentRow>>(
                            readStoredAdjustmentRows(db, *version));

                    version->_flagStatus =
                        flagStatus(integerColumn(row, "mainRating"), integerColumn(row, "isFlagged"));
                    version->_colorTag = colorTag(integerColumn(row, "colorLabelIndex"));
                    version->metadata = std::make_shared<ApertureMetadataRecord>(
                        ApertureMetadataRecord::StringData{}, ApertureMetadataRecord::NumberData{},
                        IPTCStringData{}, ApertureMetadataRecord::StringData{}, ma._captureDate,
                        version->_captureDate, integerColumn(row, "mainRating").value_or(0));
                    collected.push_back(version);
                    pendingAdjustments.push_back(storedAdjustments);

                    if (inPairs && ma._alternateMasterUuid) {
                        const auto alternate = mastersByUuid.find(*ma._alternateMasterUuid);
                        if (alternate != mastersByUuid.end()) {
                            auto pair = std::make_shared<AperturePhotoVersionDefinition>(*version);
                            pair->_uuid = uuid + "_alt";
                            pair->_masterUuid = alternate->second->_uuid;
                            pair->_hasRawMaster = alternate->second->_isTrulyRaw;
                            collected.push_back(std::move(pair));
                            pendingAdjustments.push_back(storedAdjustments);
                        }
                    }

                    readVersionKeywords(db, uuid, modelId);
                    advance();
                    return keepGoing.load();
                });
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "_versionsToMasterMap(with:restrictTo:)",
                         "An error was caught when building the versionMap: {}.",
                         describe(std::current_exception()));
        collected.clear();
        pendingAdjustments.clear();
        failed = true;
    }
    // A folder's links are resolved again by the next scan, which sees a changed library.
    forgetRealFolders();

    // Completions: each worker takes the next version; at most kCompletionWidth run at once.
    std::vector<std::shared_ptr<AperturePhotoVersionDefinition>> built;
    std::mutex builtMutex;
    ApertureUneditedStacks unedited;
    if (keepGoing) {
        runCompletions(collected.size(), [&](std::size_t index) {
            if (!single && cancellation && cancellation->isCancelled()) {
                keepGoing = false;
                return false;
            }
            AperturePhotoVersionDefinition& version = *collected[index];
            const auto place = withPlaces ? getPlaceInfo(version.modelId, pool) : std::nullopt;
            const auto captureDate = version.metadata ? version.metadata->_captureDate : std::nullopt;
            const auto originalDate =
                version.metadata
                    ? (version.metadata->_originalDate ? version.metadata->_originalDate : captureDate)
                    : std::nullopt;
            const auto rating = version.metadata ? version.metadata->rating() : std::nullopt;
            auto metadata = _buildMetadata(metadataDatabase, version.modelId, std::nullopt,
                                           version._versionName, captureDate, originalDate, rating, place);
            version.caption = metadata->caption();
            version.copyright = metadata->rights();
            version.metadata = std::move(metadata);
            if (version.apversionUrl) {
                version.makeAdjustmentsFromVersionFile(skipMetadata, &unedited);
            } else if (const auto& rows = pendingAdjustments[index]) {
                version._rawImageAdjustmentData =
                    std::make_shared<const std::vector<ApertureImageAdjustmentData>>(
                        decodedStoredAdjustments(*rows, version));
                version.makeAdjustments(*version._rawImageAdjustmentData, skipMetadata, &unedited);
                version._rawImageAdjustmentData.reset();
            }
            advance();
            std::lock_guard lock(builtMutex);
            built.push_back(collected[index]);
            return true;
        });
    }
    // Completion order is not the read's; the read's order is kept.
    std::sort(built.begin(), built.end(),
              [&](const auto& a, const auto& b) { return a->modelId < b->modelId; });

    if (monitoring)
        finishReadProgress(*this, ProgressScope::versionScanning);

    VersionsForMasterMap result;
    for (auto& version : built)
        result[version->_masterUuid].push_back(version);

    std::lock_guard lock(_stateMutex);
    if (!keepGoing) {
        _versionsForMasterMap.reset();
        return result;
    }
    if (failed)
        return result;
    if (single) {
        if (_incrementalVersionsForMasterMap)
            for (const auto& [masterUuid, list] : result)
                (*_incrementalVersionsForMasterMap)[masterUuid] = list;
        if (_incrementalVersionMap)
            for (const auto& [masterUuid, list] : result)
                for (const auto& version : list)
                    (*_incrementalVersionMap)[version->_uuid] = version;
    } else {
        _versionsForMasterMap = result;
    }
    return result;
}

std::vector<ApertureCatalogHelper::StoredAdjustmentRow>
ApertureCatalogHelper::readStoredAdjustmentRows(Database& db, const AperturePhotoVersionDefinition& version) {
    std::vector<StoredAdjustmentRow> rows;
    db.forEachRow(adjustmentsOfVersion, StatementArguments{version._uuid}, [&](const Row& row) {
        const auto uuid = textColumn(row, "uuid");
        const auto modelId = integerColumn(row, "modelId");
        const auto enabled = integerColumn(row, "isEnabled");
        if (!uuid || !modelId || !enabled || row.storageClass("data") != DatabaseValue::StorageClass::blob)
            return;
        rows.push_back(StoredAdjustmentRow{textColumn(row, "name").value_or("Unnamed adjustment"), *uuid,
                                           *modelId, integerColumn(row, "adjIndex").value_or(1000),
                                           row.get<Bytes>("data"), *enabled != 0,
                                           textColumn(row, "maskUuid").has_value()});
    });
    return rows;
}

std::vector<ApertureImageAdjustmentData>
ApertureCatalogHelper::decodedStoredAdjustments(const std::vector<StoredAdjustmentRow>& rows,
                                                const AperturePhotoVersionDefinition& version) {
    std::vector<ApertureImageAdjustmentData> list;
    for (const auto& row : rows) {
        try {
            ApertureImageAdjustmentData adjustment(row.name, row.uuid, row.modelId, row.adjIndex,
                                                   decodeApertureAdjustmentArchive(row.data), row.hasMask);
            adjustment.isEnabled = row.isEnabled;
            list.push_back(std::move(adjustment));
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(
                LogLevel::error, "_versionsToMasterMap(with:restrictTo:)",
                "apversion does not exist at the expected path for version {}. Fallback to database "
                "failed because of error {}",
                optionalText(version._versionName), describe(std::current_exception()));
        }
    }
    // The statement has no order, and a later crop replaces an earlier one: the library's own order
    // is the adjustments' index.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.adjIndex < b.adjIndex; });
    QUOR_CATALOG_LOG(LogLevel::debug, "_versionsToMasterMap(with:restrictTo:)",
                     "Successfully built adjustments from DB for version {} of size: {}",
                     optionalText(version._versionName), list.size());
    return list;
}

HasVersions::Versions ApertureCatalogHelper::versions(const CancellationRef& cancellation) {
    if (auto kept = kept_reads::keptValuesOf<Versions>(_stateMutex, _versionMap))
        return std::move(*kept);
    const VersionsForMasterMap map = _versionsToMasterMap(cancellation, nullptr);
    const VersionMap versionMap =
        kept_reads::versionsOfMasters(map, masterIds(), [](const std::string& master) {
            QUOR_CATALOG_LOG(LogLevel::warning, "versions(with:)", "Rejecting version for masterId {}",
                             master);
        });
    if (cancellation && cancellation->isCancelled())
        return {};
    std::lock_guard lock(_stateMutex);
    // Kept only when the read ran and was kept.
    if (_versionsForMasterMap)
        _versionMap = versionMap;
    return kept_reads::valuesOf<Versions>(versionMap);
}

std::optional<HasVersions::Versions> ApertureCatalogHelper::versions(const MasterDefinition& master) {
    if (auto found = kept_reads::incrementalListUnder<Versions>(_stateMutex, _incrementalVersionsForMasterMap,
                                                                master.uuid()))
        return found;
    return kept_reads::listUnder<Versions>(_versionsToMasterMap(nullptr, nullptr), master.uuid());
}

std::shared_ptr<VersionDefinition> ApertureCatalogHelper::version(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _incrementalVersionMap, _versionMap, uuid,
                                        [&] { versions(nullptr); });
}

bool ApertureCatalogHelper::hasVersion(const std::string& uuid) {
    return kept_reads::isKept(_stateMutex, _versionsForMasterMap) && version(uuid) != nullptr;
}

HasVersions::Versions
ApertureCatalogHelper::versionsOfMaster(const std::shared_ptr<ApertureMasterDefinition>& master) {
    return kept_reads::listUnder<Versions>(_versionsToMasterMap(nullptr, master), master->_uuid)
        .value_or(Versions{});
}

} // namespace quor
