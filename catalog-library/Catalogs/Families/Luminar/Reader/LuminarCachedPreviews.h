#pragma once

// The previews Luminar 4, AI and Neo render into a per-user cache of their own: the folder
// "Entities" in the application's data folder, with the map "EntitiesStorage.map" (a keyed archive of
// map units) and the preview files it names (each a keyed archive of one preview result). Read only.
//
// On this platform the data folder is $XDG_DATA_HOME, else ~/.local/share: a user who copies
// Luminar's "<bundle identifier>/Entities" folder there from a Mac gets its previews.
//
// The archives come from outside, so they are decoded with the keyed archive's allow-list (the four
// classes below and the Foundation ones), the map is refused past 64 MiB, and a unit's path must stay
// inside the cache root and name a regular file, or the unit gives nothing: a crafted map could
// otherwise hand a writer any file of the user's to copy.

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "core/Base/Date.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/KeyedArchive/KeyedArchive.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor {

// The previews Luminar itself cached for a version, as the reader asks for them. This base answers
// nothing; LuminarCatalogCachedPreviewsHelper answers from the cache.
class LuminarCachedPreviews {
public:
    virtual ~LuminarCachedPreviews() = default;
    virtual std::optional<VersionPreview> preview(const LuminarVersionDefinition& /*version*/,
                                                  PreviewQuality /*quality*/) const {
        return std::nullopt;
    }
    virtual bool hasPreview(const LuminarVersionDefinition& /*version*/) const { return false; }
    // The file of the best preview cached for an image's edit state (none: the image's unedited state).
    virtual std::optional<std::string>
    cachedPreviewPath(const std::string& /*imageUuid*/, const std::optional<std::string>& /*stateId*/) const {
        return std::nullopt;
    }
};

// The size class of a map unit.
enum class MPEntitiesQuality {
    unknown = 0,
    preview = 1,
    original = 2,
    galery = 3,
    galeryHigh = 4,
    single = 5
};
// "Unknown", "Preview", "Original", "Galery", "GaleryHigh", "Single".
std::string_view toString(MPEntitiesQuality quality);

// One entry of the cache's map.
class MPEntitiesStorageMapUnit : public ArchivedObject {
public:
    MPEntitiesStorageMapUnit() = default;
    // Reads "_size", "_touchDate", "_mapKey" and "_subpath", and derives the image identifier, state
    // id and quality from the map key.
    explicit MPEntitiesStorageMapUnit(KeyedDecoder& coder);

    std::string archivedClassName() const override { return "MPEntitiesStorageMapUnit"; }
    // Never written by us; encodes the four stored fields for the tests' fixtures.
    void encode(KeyedEncoder& coder) const override;
    // "[Galery] stateId:S touched:D subpath = P mapKey=K", "-" for each missing value.
    std::string description() const;

    std::optional<std::uint64_t> _size;
    std::optional<Date> _touchDate;
    std::optional<std::string> _mapKey;
    std::optional<std::string> _subpath;
    std::optional<std::string> _uuid;
    std::optional<std::string> _stateID;
    MPEntitiesQuality _quality = MPEntitiesQuality::unknown;
};

// The content of a preview file.
class MPPreviewResult : public ArchivedObject {
public:
    MPPreviewResult() = default;
    explicit MPPreviewResult(KeyedDecoder& coder);
    std::string archivedClassName() const override { return "MPPreviewResult"; }
    void encode(KeyedEncoder& coder) const override;

    // The encoded preview image (JPEG).
    std::optional<Bytes> _thumb;
    // Luminar's size name.
    std::optional<std::string> _sizeKey;
};

// A preview of the edited image.
class MPProcessedResult : public MPPreviewResult {
public:
    MPProcessedResult() = default;
    explicit MPProcessedResult(KeyedDecoder& coder);
    std::string archivedClassName() const override { return "MPProcessedResult"; }
    std::vector<std::string> archivedClassHierarchy() const override;
    void encode(KeyedEncoder& coder) const override;

    std::optional<std::string> _processingID;
};

// A preview of the unedited image.
class MPOriginalResult : public MPPreviewResult {
public:
    MPOriginalResult() = default;
    explicit MPOriginalResult(KeyedDecoder& coder);
    std::string archivedClassName() const override { return "MPOriginalResult"; }
    std::vector<std::string> archivedClassHierarchy() const override;
    void encode(KeyedEncoder& coder) const override;

    std::optional<std::uint64_t> _loadingState;
};

// The classes a cache archive may hold besides the Foundation ones, under their archived names.
const KeyedArchiveClasses& luminarPreviewArchiveClasses();

namespace luminar_previews {
// The image identifier and state id of a map key: the identifier up to the first "_", then exactly
// `suffix`, then an optional "_" and the state id up to the next "_". White space before each token is
// skipped. Nothing when no identifier is read or the suffix does not follow it.
std::optional<std::pair<std::string, std::optional<std::string>>> parseMapKey(std::string_view mapKey,
                                                                              std::string_view suffix);
// The decimal form of the platform string hash of a master identifier.
std::string masterHashKey(std::string_view masterUuid);
// The image's folder below the cache root: the first two and the last two of the key's first four
// characters ("123456" gives 12/34, "abc" gives ab/bc, "7" gives 7/7).
std::filesystem::path imageFolder(std::string_view hashKey);
// The cache root of an application below a data folder: <data>/<bundle identifier>/Entities.
std::filesystem::path cacheRoot(const std::filesystem::path& dataFolder, LuminarAppVersion appVersion);
} // namespace luminar_previews

class LuminarCatalogCachedPreviewsHelper final : public LuminarCachedPreviews {
public:
    using UnitMap = std::map<std::string, std::shared_ptr<const MPEntitiesStorageMapUnit>, std::less<>>;

    // Not loaded yet; the cache root is found in the user's data folder now.
    explicit LuminarCatalogCachedPreviewsHelper(LuminarAppVersion appVersion);
    ~LuminarCatalogCachedPreviewsHelper() override;
    LuminarCatalogCachedPreviewsHelper(const LuminarCatalogCachedPreviewsHelper&) = delete;
    LuminarCatalogCachedPreviewsHelper& operator=(const LuminarCatalogCachedPreviewsHelper&) = delete;

    // Reads the map once; throws LuminarError (cannotReadPreviewCache). A failed load leaves the
    // gallery, gallery-high and single maps empty and may be tried again.
    void load();
    bool isLoaded() const { return _isLoaded; }

    // The preview of a version at a quality, its bytes read now (on the caller's thread).
    std::optional<VersionPreview> preview(const LuminarVersionDefinition& version,
                                          PreviewQuality quality) const override;
    bool hasPreview(const LuminarVersionDefinition& version) const override { return hasPreviews(version); }
    bool hasPreviews(const LuminarVersionDefinition& version) const;
    // The first existing file among the maps. Without a state id and without a filed unit, the image's
    // folder is scanned once in the background, so a later request finds what it holds.
    std::optional<std::string> cachedPreviewPath(const std::string& imageUuid,
                                                 const std::optional<std::string>& stateId) const override {
        return previewPath(imageUuid, stateId);
    }
    std::optional<std::string> previewPath(const std::string& masterUuid,
                                           const std::optional<std::string>& stateId) const;

    LuminarAppVersion appVersion() const { return _appVersion; }
    const std::optional<std::filesystem::path>& rootFolder() const { return _rootFolder; }
    // Copies of the four maps, taken on the queue (for tests and diagnostics).
    UnitMap galeryPreviews() const;
    UnitMap galeryHighPreviews() const;
    UnitMap singleImagePreviews() const;
    UnitMap originalImagePreviews() const;

private:
    // The maps are touched only on `queue`.
    void registerUnit(std::shared_ptr<const MPEntitiesStorageMapUnit> unit) const;
    std::optional<VersionPreview> previewFromUnit(const MPEntitiesStorageMapUnit& unit,
                                                  const std::string& uuid, PreviewQuality quality) const;
    std::optional<std::string> bestPreviewPath(const std::string& key) const;
    std::optional<std::string> existingFile(const UnitMap& map, std::string_view key) const;
    void processPreviewsAtPath(const std::filesystem::path& folder, const std::string& masterUuid) const;
    void scanPreviewsAtPath(const std::filesystem::path& folder, const std::string& masterUuid) const;
    std::optional<std::filesystem::path> unitFile(const MPEntitiesStorageMapUnit& unit) const;

    LuminarAppVersion _appVersion;
    mutable UnitMap _galeryPreviews;
    mutable UnitMap _galeryHighPreviews;
    // Keys "p" + hash key hold processed previews a folder scan found.
    mutable UnitMap _singleImagePreviews;
    mutable UnitMap _originalImagePreviews;
    std::optional<std::filesystem::path> _rootFolder;
    DispatchQueue queue{"luminar.previews.mutex"};
    bool _isLoaded = false;
};

} // namespace quor
