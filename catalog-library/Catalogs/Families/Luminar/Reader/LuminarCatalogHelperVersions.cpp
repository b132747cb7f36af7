#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarUserMarks.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarVersionAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/ReadCancellation.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"

#include <algorithm>
#include <cctype>

// The versions: one per master, built from the master the scan made, its current edit state in the
// History folder, its user attribute row, the metadata the scan made from its EXIF row and, for a
// catalog this system wrote, its row in the migration database. The whole walk runs inside one
// read of the catalog; each state proxy is dropped once its version is built, so a large catalog
// never holds its states.
//
// A version whose state cannot be read (missing, unreadable, or named so that it would not lie
// directly inside History) is read unedited, with a read issue naming the photo and the state. A version
// whose user attribute row does not decode is left out and reported as a read issue; the walk goes on (an
// image whose EXIF row does not decode has no master, so no version). A cancelled build, or one that fails on
// a statement, keeps nothing, so the next request builds again.

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBuildVersions = "_buildVersionsMap(with:restrictTo:)";
constexpr std::string_view kVersionSuffix = "-MV";

using read_cancellation::cancelled;

std::string versionKey(const std::string& masterUuid) {
    return masterUuid + std::string(kVersionSuffix);
}

bool swapsSides(const std::optional<EXIFOrientation>& orientation) {
    return luminar_rules::swapsSides(orientation);
}

// The versions as a map by uuid, a later one of a uuid replacing an earlier.
template <class Versions>
LuminarCatalogHelper::VersionMap mapOf(const Versions& versions) {
    LuminarCatalogHelper::VersionMap map;
    for (const auto& version : versions)
        map[version->_uuid] = version;
    return map;
}

} // namespace

EXIFOrientation LuminarCatalogHelper::versionOrientation(const std::optional<EXIFOrientation>& master,
                                                         EXIFOrientation state) {
    using O = EXIFOrientation;
    // Columns in the order TL TR BR BL LT RT RB LB.
    static constexpr O rows[4][8] = {
        {O::TopLeft, O::TopRight, O::BottomRight, O::BottomLeft, O::LeftTop, O::RightTop, O::RightBottom,
         O::LeftBottom},
        {O::BottomRight, O::BottomLeft, O::TopLeft, O::TopRight, O::RightBottom, O::LeftBottom, O::LeftTop,
         O::RightTop},
        {O::RightTop, O::RightBottom, O::LeftBottom, O::LeftTop, O::TopRight, O::BottomRight, O::BottomLeft,
         O::TopLeft},
        {O::LeftBottom, O::LeftTop, O::RightTop, O::RightBottom, O::BottomLeft, O::TopLeft, O::TopRight,
         O::BottomRight},
    };
    int row = 0;
    switch (master.value_or(O::TopLeft)) {
    case O::BottomRight:
    case O::BottomLeft:
        row = 1;
        break;
    case O::LeftTop:
    case O::RightTop:
        row = 2;
        break;
    case O::RightBottom:
    case O::LeftBottom:
        row = 3;
        break;
    default:
        row = 0;
    }
    const auto column = static_cast<std::int64_t>(state) - 1;
    if (column < 0 || column > 7)
        return rows[row][0];
    return rows[row][column];
}

struct LuminarCatalogHelper::VersionBuild {
    CancellationRef cancellation;
    std::shared_ptr<DatabasePool> migration;
    fs::path historyFolder;
    bool readMasterFiles = true;
    std::string untitled;
    std::vector<CatalogReadIssue> issues;
    // Each version's lookups, their SQL and column positions made once for the build.
    luminar_records::FirstRecordQuery<LuminarMigratedImage> migratedImage{
        luminar_records::whereEqual(LuminarMigratedImage::Columns::id_image_wide_ch)};
    luminar_records::FirstRecordQuery<LuminarImageUserAttributes> userAttributes{
        luminar_records::whereEqual(LuminarImageUserAttributes::Columns::_out_id_int_64)};
    // Its statement on the build's connection, prepared on first use and dropped when the build's
    // read ends.
    std::unique_ptr<Statement> userAttributesStatement;
    LuminarUneditedStacks uneditedStacks;
};

bool LuminarCatalogHelper::isSafeStateName(std::string_view guid) {
    if (guid.empty() || guid.front() == '.')
        return false;
    return std::all_of(guid.begin(), guid.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) != 0 || c == '.' || c == '_' || c == '-';
    });
}

std::shared_ptr<LuminarVersionDefinition>
LuminarCatalogHelper::buildVersion(Database& db, const LuminarMasterDefinition& m, VersionBuild& build) {
    auto v = std::make_shared<LuminarVersionDefinition>(m._uuid);
    if (_appVersion == LuminarAppVersion::luminarNeo) {
        v->_hasRawMaster = m._isTrulyRaw;
    } else {
        const std::string extension = m._masterPath
                                          ? file_kind::lowercased(file_kind::pathExtension(*m._masterPath))
                                          : std::string("jpg");
        v->_hasRawMaster = image_type::rawExtensions().count(extension) > 0;
    }
    v->_captureDate = m._captureDate;
    v->_lastEditedDate = m.lastEditedDate;
    v->_versionName = build.untitled;
    v->_masterPath = m._masterPath;
    v->orientation = m.orientation;
    v->_masterFileWidth = m._fileWidth;
    v->_masterFileHeight = m._fileHeight;
    if (swapsSides(m.orientation)) {
        v->masterPixelWidth = m._fileHeight;
        v->masterPixelHeight = m._fileWidth;
    } else {
        v->masterPixelWidth = m._fileWidth;
        v->masterPixelHeight = m._fileHeight;
    }
    v->_masterRotation = luminar_rules::rotation(m.orientation);

    std::optional<std::string> migratedIPTC;
    if (!build.migration) {
        v->_versionName = m._masterPath ? deletingPathExtension(lastPathComponent(*m._masterPath))
                                        : std::string("Untitled");
    } else {
        try {
            const auto row = build.migration->read(
                [&](Database& migration) { return build.migratedImage(migration, {m._uuid}); });
            if (!row)
                throw row.error();
            if (*row) {
                v->_versionName = (*row)->src_version_name_wide_ch;
                v->originalFileName = (*row)->src_filename_wide_ch;
                migratedIPTC = (*row)->iptc_wide_ch;
            }
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::error, kBuildVersions,
                             "Unexpected exception when trying to decode migrated metadata for master {}: {}",
                             m._masterPath.value_or("nil"), error.what());
        }
    }

    const auto fileName = [&] {
        return m._masterPath ? lastPathComponent(*m._masterPath) : std::string("nil");
    };
    std::unique_ptr<LuminarStateProxy> proxy;
    if (!m.currentStateIsOriginal && m.currentStateUuid) {
        // The guid is catalog text: it names a file directly inside History or nothing.
        std::string name = *m.currentStateUuid;
        if (isSafeStateName(*m.currentStateUuid)) {
            if (_appVersion != LuminarAppVersion::luminarNeo)
                name += ".state";
            proxy = makeLuminarStateProxy(_appVersion, (build.historyFolder / name).string(), m._masterPath,
                                          std::nullopt, v->_hasRawMaster);
        }
        if (!proxy) {
            // The photo and its version stay; only the edits the state held are lost.
            QUOR_CATALOG_LOG(LogLevel::error, kBuildVersions,
                             "The state of master {} failed to load: its version is read unedited",
                             fileName());
            build.issues.push_back({"The edits of " + fileName() +
                                    " could not be read: its edit state \"History/" + name +
                                    "\" is missing or unreadable. The photo is read without its edits."});
        }
    }
    if (proxy) {
        v->orientation = versionOrientation(m.orientation, proxy->orientation());
        if (const auto crop = proxy->cropDescription()) {
            v->_pixelWidth = crop->cropRectWidht;
            v->_pixelHeight = crop->cropRectHeight;
        } else if (!v->orientation || !v->_masterFileWidth || !v->_masterFileHeight) {
            v->_pixelWidth = v->masterPixelWidth;
            v->_pixelHeight = v->masterPixelHeight;
        } else if (swapsSides(v->orientation)) {
            v->_pixelWidth = v->_masterFileHeight;
            v->_pixelHeight = v->_masterFileWidth;
        } else {
            v->_pixelWidth = v->_masterFileWidth;
            v->_pixelHeight = v->_masterFileHeight;
        }
        buildAdjustmentsFromState(*v, proxy.get(), build.readMasterFiles);
        v->_pyramidPreviewPath = _previewsHelper->cachedPreviewPath(v->_masterUuid, proxy->stateId());
    } else {
        build.uneditedStacks.build(*v, build.readMasterFiles);
        v->_pixelWidth = v->masterPixelWidth;
        v->_pixelHeight = v->masterPixelHeight;
        v->_pyramidPreviewPath = _previewsHelper->cachedPreviewPath(v->_masterUuid, std::nullopt);
    }

    const auto skip = [&](std::string_view what) -> std::shared_ptr<LuminarVersionDefinition> {
        QUOR_CATALOG_LOG(LogLevel::error, kBuildVersions,
                         "Skipping the version of image row {}: its {} cannot be read", m.id_int_64, what);
        build.issues.push_back({"The version of the image of row " + std::to_string(m.id_int_64) +
                                " of the Luminar catalog was left out: its " + std::string(what) +
                                " cannot be read."});
        return nullptr;
    };

    v->_flagStatus = PhotoStatusFlag::none;
    v->_colorTag = PhotoColorTag::clear;
    std::int64_t rating = 0;
    std::optional<bool> favorite;
    const auto user = build.userAttributes(db, build.userAttributesStatement, {m.id_int_64});
    if (!user)
        return skip("user attributes");
    if (*user) {
        v->_flagStatus = luminar_user_marks::caseOf(luminar_user_marks::flagsByMarker, (*user)->marker);
        v->_colorTag = luminar_user_marks::caseOf(luminar_user_marks::tagsByColor, (*user)->color);
        rating = (*user)->rating;
        if ((*user)->marker == 1)
            favorite = true;
    }

    // The master's metadata was made by the scan from the image's EXIF row, and the scan left out
    // the images whose row does not decode: it says whether there is a row (no metadata without one)
    // and whether Luminar filled it, so the row is not read again.
    if (const auto* read = dynamic_cast<const LuminarCatalogPhotoMetadata*>(m.metadata.get())) {
        if (read->filledByCatalog && !migratedIPTC && !read->migratedIPTC && read->starRating == rating &&
            read->favorite == favorite) {
            // The master's metadata already holds the version's rating and favourite flag, and neither
            // has a migrated IPTC: the version's copy would hold the same, so it shares the master's.
            v->metadata = m.metadata;
        } else if (read->filledByCatalog) {
            // The version shares the master's dictionaries and has its own rating, favourite flag and
            // migrated IPTC.
            auto copy = std::make_shared<LuminarCatalogPhotoMetadata>(*read);
            copy->starRating = rating;
            copy->favorite = favorite;
            copy->decodeMigratedIPTC(migratedIPTC);
            v->metadata = std::move(copy);
        } else if (migratedIPTC) {
            // The master's metadata is shared with other threads: the migrated IPTC goes into a copy.
            auto copy = std::make_shared<LuminarCatalogPhotoMetadata>(*read);
            copy->decodeMigratedIPTC(migratedIPTC);
            v->metadata = std::move(copy);
        } else {
            v->metadata = m.metadata;
        }
    }
    return v;
}

LuminarCatalogHelper::VersionMap
LuminarCatalogHelper::_buildVersionsMap(const CancellationRef& cancellation,
                                        const LuminarMasterDefinition* restrictTo) {
    VersionMap answer;
    buildVersionMaps(cancellation, restrictTo, &answer);
    return answer;
}

void LuminarCatalogHelper::buildVersionMaps(const CancellationRef& cancellation,
                                            const LuminarMasterDefinition* restrictTo, VersionMap* answer) {
    {
        std::lock_guard lock(_stateMutex);
        if (!restrictTo && _versionMap) {
            if (answer)
                *answer = mapOf(*_versionMap);
            return;
        }
        if (restrictTo) {
            const std::string key = versionKey(restrictTo->_uuid);
            if (_versionMap) {
                if (auto found = _versionMap->find(key)) {
                    if (answer)
                        *answer = VersionMap{{key, std::move(found)}};
                    return;
                }
            }
            if (_incrementalVersionMap) {
                if (const auto found = _incrementalVersionMap->find(key);
                    found != _incrementalVersionMap->end()) {
                    if (answer)
                        *answer = VersionMap{*found};
                    return;
                }
            }
            if (!_incrementalVersionMap)
                _incrementalVersionMap.emplace();
        }
    }

    std::vector<std::shared_ptr<LuminarMasterDefinition>> list;
    if (restrictTo) {
        list.push_back(std::make_shared<LuminarMasterDefinition>(*restrictTo));
    } else {
        const auto all = masters(cancellation);
        list.reserve(all.size());
        for (const auto& master : all)
            if (auto luminar = std::dynamic_pointer_cast<LuminarMasterDefinition>(master))
                list.push_back(std::move(luminar));
    }
    if (cancelled(cancellation))
        return;

    VersionBuild build;
    build.cancellation = cancellation;
    build.migration = _openMigrationDatabase();
    build.historyFolder = historyFolderURL();
    build.readMasterFiles =
        !_configuration.contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    build.untitled =
        localized("Base.Untitled.versionName", "The name of the 'Untitled' version.", "Untitled");
    bool keepGoing = true;
    bool failed = false;
    // In build order; filed by uuid once complete.
    std::vector<std::shared_ptr<LuminarVersionDefinition>> result;
    result.reserve(list.size());

    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) {
                struct DropStatement {
                    VersionBuild& build;
                    ~DropStatement() { build.userAttributesStatement.reset(); }
                } dropStatement{build};
                std::shared_ptr<Progress> progress;
                progressQueue.sync([&] {
                    progress = std::make_shared<Progress>(static_cast<std::int64_t>(list.size()));
                    setProgress(ProgressScope::versionScanning, progress);
                    reportProgress(ProgressScope::versionScanning);
                });
                std::int64_t count = 0;
                for (const auto& master : list) {
                    if (cancelled(cancellation))
                        keepGoing = false;
                    if (!keepGoing)
                        break;
                    auto version = buildVersion(db, *master, build);
                    if (!version)
                        continue;
                    result.push_back(std::move(version));
                    ++count;
                    reportProgressOnQueue(count, progress, ProgressScope::versionScanning);
                }
            });
        } catch (const std::exception& error) {
            failed = true;
            QUOR_CATALOG_LOG(LogLevel::severe, kBuildVersions,
                             "Unexpected error while building the versions map: {}", error.what());
        }
    }

    std::lock_guard lock(_stateMutex);
    const auto hand = [&] {
        if (answer)
            *answer = mapOf(result);
    };
    if (!keepGoing) {
        _versionMap.reset();
        return hand();
    }
    if (!restrictTo)
        _versionReadIssues = build.issues;
    else
        _versionReadIssues.insert(_versionReadIssues.end(), build.issues.begin(), build.issues.end());
    if (failed)
        return hand();
    if (restrictTo) {
        for (const auto& version : result)
            (*_incrementalVersionMap)[version->_uuid] = version;
        return hand();
    }
    _versionMap.emplace(std::move(result));
    if (answer)
        *answer = mapOf(*_versionMap);
}

std::set<std::string> LuminarCatalogHelper::versionIds() {
    std::set<std::string> ids;
    for (const auto& uuid : masterIds())
        ids.insert(versionKey(uuid));
    return ids;
}

HasVersions::Versions LuminarCatalogHelper::versions(const CancellationRef& cancellation) {
    kept_reads::readOnce(_stateMutex, _versionMap, [&] { buildVersionMaps(cancellation, nullptr, nullptr); });
    if (cancelled(cancellation))
        return {};
    std::lock_guard lock(_stateMutex);
    Versions list;
    if (_versionMap) {
        list.reserve(_versionMap->size());
        for (const auto& version : *_versionMap)
            list.push_back(version);
    }
    return list;
}

std::shared_ptr<VersionDefinition> LuminarCatalogHelper::version(const std::string& uuid) {
    {
        std::lock_guard lock(_stateMutex);
        if (_incrementalVersionMap)
            if (const auto found = _incrementalVersionMap->find(uuid); found != _incrementalVersionMap->end())
                return found->second;
        if (_versionMap)
            return _versionMap->find(uuid);
    }
    buildVersionMaps(CancellationRef(), nullptr, nullptr);
    std::lock_guard lock(_stateMutex);
    if (!_versionMap)
        return nullptr;
    return _versionMap->find(uuid);
}

std::optional<HasVersions::Versions> LuminarCatalogHelper::versions(const MasterDefinition& master) {
    if (auto found = version(versionKey(master.uuid())))
        return Versions{std::move(found)};
    return std::nullopt;
}

bool LuminarCatalogHelper::hasVersion(const std::string& uuid) {
    return kept_reads::isKept(_stateMutex, _versionMap) && version(uuid) != nullptr;
}

std::optional<HasVersions::Versions>
LuminarCatalogHelper::incrementalVersions(const MasterDefinition& master) {
    const auto* luminar = dynamic_cast<const LuminarMasterDefinition*>(&master);
    if (luminar == nullptr)
        return std::nullopt;
    auto map = _buildVersionsMap(CancellationRef(), luminar);
    const auto found = map.find(versionKey(luminar->_uuid));
    if (found == map.end())
        return std::nullopt;
    return Versions{found->second};
}

std::int64_t LuminarCatalogHelper::knownMasterCount() const {
    std::lock_guard lock(_stateMutex);
    return _masterMap ? static_cast<std::int64_t>(_masterMap->size()) : 0;
}

} // namespace quor
