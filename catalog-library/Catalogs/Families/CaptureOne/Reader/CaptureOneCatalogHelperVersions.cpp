#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneMetadataBuilders.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <unordered_map>
#include <vector>

// The photo and video variants. One pass over the layer rows in variant order; the rows of one
// variant are grouped as they come and the version is filed when the next variant starts. The rows
// of one variant come in no defined order, so the build keeps the default and the combined record
// aside and applies them at filing, default first: the version's size then never depends on the
// row order. The two records are dropped once the adjustments are built: a version keeps its stack
// and the few values other answers need.

namespace quor {

namespace {

constexpr std::int64_t imageEntity = 12; // CaptureOneEntity::Image
constexpr std::int64_t masterVariantIndex = 127;

// Capture One numbers an image's variants 128·n − 1 (127, 255, 383 …): variant n. An index between
// two of those counts as the next one, so every stored index gives a number of 1 or more.
std::optional<std::int64_t> versionNumberOfIndex(const std::optional<std::int64_t>& index) {
    if (!index)
        return std::nullopt;
    if (*index < 0)
        return 1;
    return *index / (masterVariantIndex + 1) + 1;
}

// A whole angle in degrees; nothing for one that is not finite or beyond any orientation.
std::optional<std::int64_t> truncatedDegrees(double angle) {
    if (!(std::fabs(angle) < 1e9))
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(angle));
}

// The intrinsic orientation of a default layer: the angle truncated, no rounding.
COImageOrientation intrinsicOrientation(const std::optional<double>& rotation) {
    if (!rotation)
        return COImageOrientation::AB;
    return co_image_orientation::fromDegrees(truncatedDegrees(*rotation)).value_or(COImageOrientation::AB);
}

// No index is no label; an index Capture One does not define is unset.
PhotoColorTag colorTagOf(const std::optional<std::int64_t>& index) {
    return index ? capture_one_color_tag::photoColorTag(index) : PhotoColorTag::clear;
}

bool swapsForOrientation(const std::optional<COImageOrientation>& orientation) {
    return co_image_orientation::isQuarterTurn(orientation);
}

std::optional<std::array<float, 3>> whitePointTriple(const ZVARIANTLAYER& layer) {
    const auto xyz = layer.whiteBalanceXYZ();
    if (!xyz)
        return std::nullopt;
    return std::array<float, 3>{static_cast<float>((*xyz)[0]), static_cast<float>((*xyz)[1]),
                                static_cast<float>((*xyz)[2])};
}

// The default and the combined layer carrying one white-point text: the variant keeps the camera's
// as-shot white point.
void pairWhitePoint(CaptureOneVersionDefinition& version, const ZVARIANTLAYER& layer) {
    const auto& text = layer.ZWHITEBALANCE;
    if (!version.lastWBString) {
        version.lastWBString = text;
        return;
    }
    if (text && *text == *version.lastWBString) {
        version.isAsShotWB = true;
        version.asShotXYZ = whitePointTriple(layer);
    }
}

bool sameStack(const StoredImageAdjustmentStack& a, const StoredImageAdjustmentStack& b) {
    return a._origin == b._origin && a._hasNonSupportedAdjustments == b._hasNonSupportedAdjustments &&
           a._hasStandardAdjustmentsAppliedLocally == b._hasStandardAdjustmentsAppliedLocally &&
           a._originalImageSize == b._originalImageSize && a._originalImageIsRaw == b._originalImageIsRaw &&
           a._originalImageRotation == b._originalImageRotation &&
           a._combinedRotation == b._combinedRotation && a._cropAdjustment == b._cropAdjustment &&
           a._straightenAdjustment == b._straightenAdjustment && a._flipAdjustment == b._flipAdjustment &&
           a._developAdjustment == b._developAdjustment && a._redEyeAdjustment == b._redEyeAdjustment &&
           a._rawDecodeAdjustment == b._rawDecodeAdjustment &&
           a._gradientBasedCorrections == b._gradientBasedCorrections &&
           a._circularGradientBasedCorrections == b._circularGradientBasedCorrections &&
           a._paintBasedCorrections == b._paintBasedCorrections && a._localAdjustment == b._localAdjustment;
}

// The equal stacks of one read share one object. A stack is the largest part of a version, and most
// versions of a catalog carry one of a few (the unedited images of each camera's size and orientation);
// a stack is never changed once built, so sharing it changes no answer.
class SharedStacks {
public:
    std::shared_ptr<const ImageAdjustmentStack> shared(std::shared_ptr<const ImageAdjustmentStack> stack) {
        const auto* stored = dynamic_cast<const StoredImageAdjustmentStack*>(stack.get());
        if (!stored)
            return stack;
        auto& candidates = _byKey[keyOf(*stored)];
        // Only the latest few of one key are compared: stacks that differ where the key does not look
        // then cost a bounded number of comparisons each.
        const std::size_t first = candidates.size() > maxCompared ? candidates.size() - maxCompared : 0;
        for (std::size_t index = candidates.size(); index-- > first;) {
            if (sameStack(*candidates[index].stored, *stored))
                return candidates[index].stack;
        }
        candidates.push_back(Candidate{stack, stored});
        return stack;
    }

private:
    struct Candidate {
        std::shared_ptr<const ImageAdjustmentStack> stack;
        const StoredImageAdjustmentStack* stored;
    };
    static constexpr std::size_t maxCompared = 8;

    static std::size_t keyOf(const StoredImageAdjustmentStack& stack) {
        std::size_t key = 0;
        const auto mix = [&key](std::size_t value) {
            key ^= value + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
        };
        const std::hash<double> number;
        mix(number(stack._originalImageSize.width));
        mix(number(stack._originalImageSize.height));
        mix(static_cast<std::size_t>(stack._originalImageRotation));
        mix(static_cast<std::size_t>(stack._combinedRotation));
        mix(stack._cropAdjustment ? number(stack._cropAdjustment->newSize.width) : 1);
        mix(stack._straightenAdjustment ? number(stack._straightenAdjustment->rotation) : 2);
        mix(stack._flipAdjustment ? static_cast<std::size_t>(stack._flipAdjustment->type) : 7);
        if (stack._developAdjustment) {
            const auto& light = stack._developAdjustment->light;
            mix(number(light.exposure.value_or(0.5)));
            mix(number(light.brightness.value_or(0.5)));
            mix(number(light.contrast.value_or(0.5)));
        }
        return key;
    }

    std::unordered_map<std::size_t, std::vector<Candidate>> _byKey;
};

// The master of that uuid in a list sorted by uuid; null when there is none.
const CaptureOneMasterDefinition*
masterNamed(const std::vector<std::shared_ptr<const CaptureOneMasterDefinition>>& masters,
            const std::string& key) {
    const auto found = std::lower_bound(masters.begin(), masters.end(), key,
                                        [](const std::shared_ptr<const CaptureOneMasterDefinition>& entry,
                                           const std::string& wanted) { return entry->_uuid < wanted; });
    return found != masters.end() && (*found)->_uuid == key ? found->get() : nullptr;
}

} // namespace

struct CaptureOneCatalogHelper::VersionRead {
    bool keepGoing = true;
    bool failed = false;
    // The images whose variants are read: of a full read the Z_PKs of the image rows masterIds()
    // names (entity 12, sorted), as numbers rather than a set of identifier texts; of a restricted
    // read the one master's identifier.
    std::vector<std::int64_t> acceptedImages;
    std::optional<std::string> acceptedKey;
    // Each version is made shared when its variant starts and filed as it is, so that a read never
    // holds its versions twice (once by value, once shared).
    CaptureOneVersionsMap result;
    std::shared_ptr<CaptureOneVersionDefinition> building;
    std::string buildingKey;
    // The default and the combined record of the variant being built, when its rows gave them. The
    // records stay for the next variants, whose rows are read into them, so that their texts keep
    // their room instead of taking new strings for every layer.
    std::optional<ZVARIANTLAYERINFO> defaultRecord;
    std::optional<ZVARIANTLAYERINFO> combinedRecord;
    bool hasDefault = false;
    bool hasCombined = false;
    // The variant of the current row, read into the same record row after row.
    ZVARIANT rowVariant;
    std::optional<std::vector<std::int64_t>> keywordIds;
    bool keywordsFromCombined = false;
    std::optional<std::int64_t> currentImage;
    std::optional<std::string> currentKey;
    bool currentAccepted = false;
    // The master of the current image and of the version being built, looked up once per image.
    const CaptureOneMasterDefinition* currentMaster = nullptr;
    const CaptureOneMasterDefinition* buildingMaster = nullptr;
    std::int64_t counter = 0;
    // The masters by uuid, as pointers only: a copy of the reader's map would cost a key and a node
    // per master for the length of the read.
    std::vector<std::shared_ptr<const CaptureOneMasterDefinition>> masters;
    std::map<std::string, std::int64_t> keywordNames;
    CancellationRef cancellation;
    SharedStacks stacks;
};

void CaptureOneCatalogHelper::fileVersion(VersionRead& read) {
    if (!read.building)
        return;
    CaptureOneVersionDefinition& version = *read.building;
    const CaptureOneMasterDefinition* master = read.buildingMaster;

    if (read.hasDefault) {
        const ZVARIANTLAYER& layer = read.defaultRecord->variantlayer;
        pairWhitePoint(version, layer);
        version.intrisicOrientation = intrinsicOrientation(layer.ZROTATION);
        QUOR_CATALOG_LOG(LogLevel::debug, "_versionsToMasterMap(with:restrictTo:)", "{}",
                         capture_one_log::intrinsicRotation(layer.ZROTATION, std::to_string(layer.Z_PK)));
        if (master) {
            version._masterFileWidth = master->_fileWidth;
            version._masterFileHeight = master->_fileHeight;
            version.masterPixelWidth = master->_fileWidth;
            version.masterPixelHeight = master->_fileHeight;
            if (swapsForOrientation(master->orientation))
                std::swap(version.masterPixelWidth, version.masterPixelHeight);
        }
        if (master && master->_fileWidth && master->_fileHeight) {
            version._pixelWidth = master->_fileWidth;
            version._pixelHeight = master->_fileHeight;
            if (version.intrisicOrientation == COImageOrientation::BC ||
                version.intrisicOrientation == COImageOrientation::DA)
                std::swap(version._pixelWidth, version._pixelHeight);
        } else {
            version._pixelWidth = version.masterPixelWidth;
            version._pixelHeight = version.masterPixelHeight;
        }
    }
    if (read.hasCombined) {
        const ZVARIANTLAYERINFO& record = *read.combinedRecord;
        const ZVARIANTLAYER& layer = record.variantlayer;
        pairWhitePoint(version, layer);
        if (const auto number = versionNumberOfIndex(record.variant.ZINDEX))
            version.versionNumber = *number;
        if (master)
            version.metadata = capture_one_metadata::makeVersionMetadata(record, *master);
        version._colorTag = colorTagOf(record.variantmetadata.ZCOLOR_TAG_INDEX);
        version.orientation = COImageOrientation::AB;
        if (layer.ZROTATION) {
            const double value = *layer.ZROTATION;
            double used = value;
            const bool rounded = std::isfinite(value) && std::remainder(value, 90.0) != 0;
            if (rounded)
                used = std::nearbyint(value / 90.0) * 90.0;
            version.orientation =
                co_image_orientation::fromDegrees(truncatedDegrees(used)).value_or(COImageOrientation::AB);
            QUOR_CATALOG_LOG(LogLevel::debug, "_versionsToMasterMap(with:restrictTo:)", "{}{}",
                             capture_one_log::combinedRotation(layer.ZROTATION, std::to_string(layer.Z_PK)),
                             rounded ? fmt::format(" into rotation {} and straightening {}",
                                                   capture_one_text::doubleText(used),
                                                   capture_one_text::doubleText(value - used))
                                     : std::string());
        }
        if (master && master->_fileWidth && master->_fileHeight) {
            version._pixelWidth = master->_fileWidth;
            version._pixelHeight = master->_fileHeight;
            if (swapsForOrientation(version.orientation))
                std::swap(version._pixelWidth, version._pixelHeight);
        }
    }
    if (master) {
        version._hasRawMaster = master->_isTrulyRaw;
        version._captureDate = master->_captureDate;
        version._masterPath = master->_masterPath;
        version.masterPathLocation = master->pathLocation;
        version.masterOrientation = master->orientation;
    }
    version._miniThumbnailPath.reset();
    version._previewPath.reset();
    version._thumbnailPath = thumbnailPath(version);
    if (read.keywordIds)
        setVersionKeywordIds(version._uuid, std::move(*read.keywordIds));

    static const std::optional<ZVARIANTLAYERINFO> noRecord = std::nullopt;
    appendVersion(std::move(read.building), read.buildingKey, read.result,
                  [&](CaptureOneVersionDefinition& built) {
                      built.buildAdjustments(read.hasCombined ? read.combinedRecord : noRecord,
                                             read.hasDefault ? read.defaultRecord : noRecord);
                      if (built._adjustments)
                          built._adjustments = read.stacks.shared(std::move(built._adjustments));
                  });
    read.building.reset();
    read.hasDefault = false;
    read.hasCombined = false;
    read.keywordIds.reset();
    read.keywordsFromCombined = false;
}

void CaptureOneCatalogHelper::readVersionRows(Database& db, VersionRead& read,
                                              const CaptureOneMasterDefinition* restrictTo) {
    std::int64_t total = 3;
    if (restrictTo) {
        if (const auto count = fetchIntValue(
                db,
                "SELECT count(*) as numrows\nFROM ZVARIANTLAYER zvl\nLEFT OUTER JOIN ZVARIANT zv\n"
                "ON zvl.ZVARIANT = zv.Z_PK\nWHERE zv.ZIMAGE = ?",
                {DatabaseValue(restrictTo->modelId)}))
            total = *count;
    } else {
        total = ZVARIANTQUERY::fetchCount(db, VersionExpFormat::OTHER);
    }
    beginVersionReadProgress(*this, total);

    std::map<std::int64_t, CaptureOneEntity> entities;
    {
        std::lock_guard lock(_stateMutex);
        entities = _reversedEntities;
    }
    // Only the default and the combined layer are decoded whole (the default without its metadata,
    // which nothing reads); of any other layer the read takes its entity, its variant and, while no
    // combined layer named them, its keywords.
    const auto handle = [&](const capture_one_layer_queries::LayerRow& row) {
        if (read.cancellation && read.cancellation->isCancelled())
            read.keepGoing = false;
        const auto entity = row.layerEntity();
        if (!entity)
            (void)row.layer(); // fails on the row, as reading the whole record does
        row.readVariant(read.rowVariant);
        const ZVARIANT& variant = read.rowVariant;
        // The layers of one image come together: its key is made once, not for each layer.
        if (variant.ZIMAGE && variant.ZIMAGE != read.currentImage) {
            read.currentImage = variant.ZIMAGE;
            read.currentKey = uuid(imageEntity, *variant.ZIMAGE);
            read.currentAccepted = read.acceptedKey
                                       ? *read.currentKey == *read.acceptedKey
                                       : std::binary_search(read.acceptedImages.begin(),
                                                            read.acceptedImages.end(), *variant.ZIMAGE);
            read.currentMaster = masterNamed(read.masters, *read.currentKey);
        }
        if (read.currentKey && read.currentAccepted && variant.ZVARIANTUUID) {
            const std::string& variantUuid = *variant.ZVARIANTUUID;
            if (!read.building || read.building->_uuid != variantUuid) {
                fileVersion(read);
                read.building = std::make_shared<CaptureOneVersionDefinition>(variantUuid, *read.currentKey);
                read.buildingKey = *read.currentKey;
                read.buildingMaster = read.currentMaster;
                read.building->variantPK = variant.Z_PK;
                read.building->_isMasterVersion = variant.ZINDEX == masterVariantIndex;
            }
            const auto kind = entities.find(*entity);
            if (kind != entities.end()) {
                if (kind->second == CaptureOneEntity::VariantDefaultLayer) {
                    // Its metadata record stays all absent.
                    ZVARIANTLAYERINFO& record =
                        read.defaultRecord ? *read.defaultRecord : read.defaultRecord.emplace();
                    row.readLayer(record.variantlayer);
                    record.variant = variant;
                    read.hasDefault = true;
                } else {
                    const bool combined = kind->second == CaptureOneEntity::VariantCombinedLayer;
                    if (kind->second == CaptureOneEntity::LocalAdjustmentsLayer)
                        read.building->hasAdjustmentLayers = true;
                    ZVARIANTLAYERINFO* record = nullptr;
                    if (combined) {
                        record = read.combinedRecord ? &*read.combinedRecord : &read.combinedRecord.emplace();
                        row.readMetadata(record->variantmetadata);
                    }
                    // The combined layer's metadata names the variant's keywords; another layer's only
                    // when there is no combined one.
                    if (combined || !read.keywordsFromCombined) {
                        read.keywordIds = capture_one_reader::keywordIds(
                            combined ? record->variantmetadata.ZCONTENT_KEYWORDS : row.metadataKeywords(),
                            read.keywordNames);
                        read.keywordsFromCombined = combined;
                    }
                    if (combined) {
                        row.readLayer(record->variantlayer);
                        record->variant = variant;
                        read.hasCombined = true;
                    }
                }
            }
        }
        updateReadProgress(++read.counter, ProgressScope::versionScanning);
        return read.keepGoing;
    };
    if (restrictTo)
        ZVARIANTLAYERINFO::forEachRow(db, VersionExpFormat::OTHER, restrictTo->modelId, handle);
    else
        ZVARIANTLAYERINFO::forEachRow(db, VersionExpFormat::OTHER, handle);
    fileVersion(read);
}

std::set<std::string> CaptureOneCatalogHelper::keyedIds(std::string_view sql,
                                                        const StatementArguments& arguments,
                                                        const std::function<void()>& failed,
                                                        const std::function<bool(const Row&)>& accept) {
    std::set<std::string> ids;
    pool_reads::forEachRow(
        dbQueue.load(), sql, arguments,
        [&](const Row& row) {
            const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
            const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
            if (key && entity && (!accept || accept(row)))
                ids.insert(uuid(*entity, *key));
        },
        failed);
    return ids;
}

std::set<std::string> CaptureOneCatalogHelper::variantUuids(VersionExpFormat format,
                                                            std::string_view operation,
                                                            std::string_view failurePrefix) {
    std::set<std::string> ids;
    const auto pool = dbQueue.load();
    if (!pool)
        return ids;
    try {
        pool->read([&](Database& db) {
            ZVARIANTQUERY::forEach(db, format, [&](ZVARIANTQUERY&& row) {
                if (row.variant.ZVARIANTUUID)
                    ids.insert(std::move(*row.variant.ZVARIANTUUID));
            });
        });
    } catch (const std::exception&) {
        ids.clear();
        logFailure(operation, failurePrefix);
    }
    return ids;
}

std::set<std::string> CaptureOneCatalogHelper::versionIds() {
    return variantUuids(VersionExpFormat::OTHER, "versionIds()", capture_one_log::versions);
}

std::shared_ptr<const CaptureOneCatalogHelper::VersionsByMaster>
CaptureOneCatalogHelper::versionsToMasterMap(const CancellationRef& cancellation,
                                             const CaptureOneMasterDefinition* restrictTo) {
    bool readNow = false;
    return versionsToMasterMap(cancellation, restrictTo, readNow);
}

std::shared_ptr<const CaptureOneCatalogHelper::VersionsByMaster>
CaptureOneCatalogHelper::versionsToMasterMap(const CancellationRef& cancellation,
                                             const CaptureOneMasterDefinition* restrictTo, bool& readNow) {
    readNow = false;
    {
        std::lock_guard lock(_stateMutex);
        if (!restrictTo && _versionsForMasterMap)
            return _versionsForMasterMap;
        if (restrictTo) {
            const std::string& key = restrictTo->_uuid;
            if (_versionsForMasterMap) {
                if (const auto found = _versionsForMasterMap->find(key);
                    found != _versionsForMasterMap->end())
                    return std::make_shared<const VersionsByMaster>(VersionsByMaster{*found});
            }
            if (_incrementalVersionsForMasterMap) {
                const auto found = _incrementalVersionsForMasterMap->find(key);
                if (found != _incrementalVersionsForMasterMap->end())
                    return std::make_shared<const VersionsByMaster>(VersionsByMaster{*found});
            } else {
                _incrementalVersionsForMasterMap.emplace();
                _incrementalVersionMap.emplace();
            }
        }
    }

    // The masters are read before the version read opens: a read inside a read of the same pool
    // would fail (or wait forever on a bounded pool).
    if (!hasMasterMap())
        masters(nullptr);

    VersionRead read;
    read.cancellation = cancellation;
    if (restrictTo) {
        read.acceptedKey = restrictTo->_uuid;
    } else {
        for (const auto& [entity, key] : masterKeys()) {
            if (entity == imageEntity)
                read.acceptedImages.push_back(key);
        }
        std::sort(read.acceptedImages.begin(), read.acceptedImages.end());
    }
    {
        std::lock_guard lock(_stateMutex);
        if (_masterMap) {
            // The map's keys are its masters' uuids, so the list comes sorted by uuid.
            read.masters.reserve(_masterMap->size());
            for (const auto& [id, master] : *_masterMap)
                read.masters.push_back(master);
        }
    }
    read.keywordNames = keywordNameMap();

    const auto pool = dbQueue.load();
    if (pool) {
        try {
            pool->read([&](Database& db) { readVersionRows(db, read, restrictTo); });
        } catch (const std::exception&) {
            read.failed = true;
            QUOR_CATALOG_LOG(
                LogLevel::severe, "_versionsToMasterMap(with:restrictTo:)", "{} (while building {})",
                capture_one_log::plainError(capture_one_log::versionsMap, describe(std::current_exception())),
                read.building ? read.building->_uuid : std::string("no version"));
        }
    }
    finishReadProgress(*this, ProgressScope::versionScanning);

    auto answer = std::make_shared<const VersionsByMaster>(std::move(read.result));
    if (!read.keepGoing || read.failed)
        return answer;

    std::lock_guard lock(_stateMutex);
    if (restrictTo) {
        for (const auto& [key, list] : *answer) {
            (*_incrementalVersionsForMasterMap)[key] = list;
            for (const auto& version : list)
                (*_incrementalVersionMap)[version->_uuid] = version;
        }
    } else {
        _versionsForMasterMap = answer;
        readNow = true;
    }
    return answer;
}

HasVersions::Versions CaptureOneCatalogHelper::versions(const CancellationRef& cancellation) {
    if (auto kept = kept_reads::keptValuesOf<Versions>(_stateMutex, _versionMap))
        return std::move(*kept);
    if (!hasMasterMap())
        masters(cancellation);
    if (cancellation && cancellation->isCancelled())
        return {};
    bool readNow = false;
    const auto map = versionsToMasterMap(cancellation, nullptr, readNow);
    if (cancellation && cancellation->isCancelled())
        return {};

    // A map read just now holds only the masters masterIds() names; a kept one is checked again.
    std::optional<std::set<std::string>> ids;
    if (!readNow)
        ids = masterIds();
    std::size_t count = 0;
    for (const auto& [key, list] : *map)
        count += list.size();
    std::map<std::string, std::shared_ptr<CaptureOneVersionDefinition>> byUuid;
    Versions answer;
    answer.reserve(count);
    for (const auto& [key, list] : *map) {
        if (ids && !ids->contains(key)) {
            QUOR_CATALOG_LOG(
                LogLevel::error, "versions(with:)",
                "Rejecting version for masterId {} in catalog {} as it does not appear to be valid", key,
                capture_one_log::catalogName(catalogUrl.string()));
            continue;
        }
        for (const auto& version : list) {
            byUuid[version->_uuid] = version;
            answer.push_back(version);
        }
    }
    std::lock_guard lock(_stateMutex);
    // Only a complete read stands for the catalog.
    if (_versionsForMasterMap)
        _versionMap = std::move(byUuid);
    return answer;
}

std::optional<HasVersions::Versions> CaptureOneCatalogHelper::versions(const MasterDefinition& master) {
    const std::string key = master.uuid();
    if (auto found =
            kept_reads::incrementalListUnder<Versions>(_stateMutex, _incrementalVersionsForMasterMap, key))
        return found;
    return kept_reads::listUnder<Versions>(*versionsToMasterMap(nullptr), key);
}

std::shared_ptr<VersionDefinition> CaptureOneCatalogHelper::version(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _incrementalVersionMap, _versionMap, uuid,
                                        [&] { versions(nullptr); });
}

bool CaptureOneCatalogHelper::hasVersion(const std::string& uuid) {
    return kept_reads::isKept(_stateMutex, _versionMap) && version(uuid) != nullptr;
}

// MARK: - Video versions

std::set<std::string> CaptureOneCatalogHelper::videoVersionIds() {
    return variantUuids(VersionExpFormat::MOVIE, "videoVersionIds()", capture_one_log::videoVersions);
}

CaptureOneCatalogHelper::VideoVersionsByMaster
CaptureOneCatalogHelper::videoVersionsToMasterMap(const CancellationRef& cancellation, bool& complete) {
    complete = true;
    {
        std::lock_guard lock(_stateMutex);
        if (_videoVersionsForMasterMap)
            return *_videoVersionsForMasterMap;
    }
    // The video masters are read before the version read opens.
    VideoMap videoMasters;
    {
        std::unique_lock lock(_stateMutex);
        if (!_videoMap) {
            lock.unlock();
            videos(nullptr);
            lock.lock();
        }
        if (_videoMap)
            videoMasters = *_videoMap;
    }
    const auto keywordNames = keywordNameMap();

    struct Building {
        CaptureOneVideoVersionDefinition version;
        std::string key;
        std::optional<std::vector<std::int64_t>> keywordIds;
        bool fromCombined = false;
    };
    VideoVersionsByMaster result;
    std::optional<Building> building;
    std::optional<std::string> currentKey;
    std::map<std::string, std::int64_t> ordinals;
    bool keepGoing = true;
    std::int64_t counter = 0;
    const auto file = [&] {
        if (!building)
            return;
        if (building->keywordIds)
            setVersionKeywordIds(building->version._uuid, std::move(*building->keywordIds));
        result[building->key].push_back(
            std::make_shared<CaptureOneVideoVersionDefinition>(std::move(building->version)));
        building.reset();
    };

    const auto pool = dbQueue.load();
    if (pool) {
        try {
            pool->read([&](Database& db) {
                beginVideoReadProgress(*this, ZVARIANTQUERY::fetchCount(db, VersionExpFormat::MOVIE));
                ZVARIANTLAYERINFO::forEach(db, VersionExpFormat::MOVIE, [&](ZVARIANTLAYERINFO&& record) {
                    if (cancellation && cancellation->isCancelled())
                        keepGoing = false;
                    if (record.variant.ZIMAGE)
                        currentKey = uuid(imageEntity, *record.variant.ZIMAGE);
                    if (currentKey && record.variant.ZVARIANTUUID) {
                        const std::string& variantUuid = *record.variant.ZVARIANTUUID;
                        if (!building || building->version._uuid != variantUuid) {
                            file();
                            building.emplace();
                            building->version._uuid = variantUuid;
                            building->version._masterUuid = *currentKey;
                            building->key = *currentKey;
                            ++ordinals[*currentKey];
                        }
                        auto& version = building->version;
                        const auto kind = entityOfNumber(record.variantlayer.Z_ENT);
                        const bool combined = kind == CaptureOneEntity::VariantCombinedLayer;
                        const auto found = videoMasters.find(*currentKey);
                        const CaptureOneVideoMasterDefinition* master =
                            found == videoMasters.end() ? nullptr : found->second.get();
                        version._isMasterVersion = record.variant.ZINDEX == masterVariantIndex;
                        version.versionNumber = versionNumberOfIndex(record.variant.ZINDEX).value_or(0);
                        if (master) {
                            version._versionName = fmt::format("{} {}", master->_name.value_or(std::string()),
                                                               ordinals[*currentKey]);
                            version.masterPath = master->_videoPath;
                            version.masterFileWidth = master->_fileWidth;
                            version.masterFileHeight = master->_fileHeight;
                            // A movie turned by a quarter shows its sides exchanged, as its master does.
                            version.masterPixelWidth = master->pixelWidth();
                            version.masterPixelHeight = master->pixelHeight();
                        } else {
                            version._versionName.reset();
                            version.masterPath.reset();
                            version.masterFileWidth.reset();
                            version.masterFileHeight.reset();
                            version.masterPixelWidth.reset();
                            version.masterPixelHeight.reset();
                        }
                        // The combined layer's metadata holds the variant's label and keywords; another
                        // layer's only until a combined one is met.
                        if (combined || !building->fromCombined) {
                            version._colorTag = colorTagOf(record.variantmetadata.ZCOLOR_TAG_INDEX);
                            building->keywordIds = capture_one_reader::keywordIds(
                                record.variantmetadata.ZCONTENT_KEYWORDS, keywordNames);
                            building->fromCombined = combined;
                        }
                        if (kind)
                            version.variantLayers.insert_or_assign(*kind, std::move(record));
                    }
                    updateReadProgress(++counter, ProgressScope::videoScanning);
                    return keepGoing;
                });
                file();
            });
        } catch (const std::exception&) {
            complete = false;
            QUOR_CATALOG_LOG(
                LogLevel::severe, "_videoVersionsToMasterMap(with:)", "{} (while building {})",
                capture_one_log::plainError(capture_one_log::versionsMap, describe(std::current_exception())),
                building ? building->version._uuid : std::string("no version"));
        }
    }
    finishReadProgress(*this, ProgressScope::videoScanning);
    if (!keepGoing)
        complete = false;
    if (complete) {
        std::lock_guard lock(_stateMutex);
        _videoVersionsForMasterMap = result;
    }
    return result;
}

HasVideoVersions::VideoVersions CaptureOneCatalogHelper::videoVersions(const CancellationRef& cancellation) {
    if (auto kept = kept_reads::keptValuesOf<VideoVersions>(_stateMutex, _videoVersionMap))
        return std::move(*kept);
    bool complete = true;
    const auto map = videoVersionsToMasterMap(cancellation, complete);
    if (cancellation && cancellation->isCancelled())
        return {};
    const auto ids = videoIds();
    std::map<std::string, std::shared_ptr<CaptureOneVideoVersionDefinition>> byUuid;
    VideoVersions answer;
    for (const auto& [key, list] : map) {
        if (!ids.contains(key)) {
            QUOR_CATALOG_LOG(LogLevel::warning, "videoVersions(with:)", "{}",
                             capture_one_log::rejectedVideoVersion(key));
            continue;
        }
        for (const auto& version : list) {
            byUuid[version->_uuid] = version;
            answer.push_back(version);
        }
    }
    if (complete) {
        std::lock_guard lock(_stateMutex);
        _videoVersionMap = std::move(byUuid);
    }
    return answer;
}

std::optional<HasVideoVersions::VideoVersions>
CaptureOneCatalogHelper::videoVersions(const VideoMasterDefinition& video) {
    bool complete = true;
    return kept_reads::listUnder<VideoVersions>(videoVersionsToMasterMap(nullptr, complete), video.uuid());
}

std::shared_ptr<VideoVersionDefinition> CaptureOneCatalogHelper::videoVersion(const std::string& uuid) {
    {
        std::lock_guard lock(_stateMutex);
        if (_videoVersionMap) {
            const auto found = _videoVersionMap->find(uuid);
            return found == _videoVersionMap->end() ? nullptr : found->second;
        }
    }
    const auto all = videoVersions(nullptr);
    for (const auto& version : all)
        if (version->uuid() == uuid)
            return version;
    return nullptr;
}

} // namespace quor
