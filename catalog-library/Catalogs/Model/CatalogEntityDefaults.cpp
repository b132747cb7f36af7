/*
 * Computes the values behind the entities' defaults from plain arguments, so the rules can be used
 * without an entity. Functions that open a file first turn the catalog's path into a local one
 * through PathMapping, while log lines and the returned thumbnail path keep the catalog's
 * spelling. For these functions an absent path gives an empty result, not an error. Cheap checks
 * on the arguments come before any disk access.
 */
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/FoundFiles.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quor {

namespace fs = std::filesystem;

namespace {

// Gives "cr2" for "IMG_1.CR2", and an empty string for a name without extension or with only a
// leading dot.
std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // extension() keeps the dot, while the comparisons and set lookups here are made without it.
    if (!extension.empty())
        extension.erase(0, 1);
    // tolower() is undefined for negative values other than EOF, so the lambda takes unsigned
    // char; a non-ASCII byte could otherwise arrive negative where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string lastComponent(const std::string& path) {
    return fs::path(path).filename().string();
}

} // namespace

// The caller must lower the case first, as lowerExtension() does; nothing is converted here.
bool isRawFileExtension(const std::string& lowerCaseExtension) {
    return image_type::rawExtensions().count(lowerCaseExtension) != 0;
}

std::optional<CCT> computeCCT(const std::optional<std::string>& masterPath, bool isTrulyRaw,
                              const VolumeProvider& provider) {
    if (!masterPath || !isTrulyRaw)
        return std::nullopt;
    // The extension overrules the flag: a HEIC master marked as truly raw still gets no colour
    // temperature.
    if (image_type::heicExtensions().count(lowerExtension(*masterPath)) != 0)
        return std::nullopt;
    // The file as a Mac finds the name, where the disk holds it in another case or normal form.
    const auto local = found_files::regularFile(PathMapping(provider).resolve(*masterPath));
    // A missing file is logged as information only, whereas a file that is present but yields no
    // temperature is logged as an error below.
    if (!local) {
        QUOR_CATALOG_LOG(LogLevel::info, "computeCCT()", "Skipping CCT for missing RAW file: {}",
                         lastComponent(*masterPath));
        return std::nullopt;
    }
    // Reads the path as found on disk, which may differ from the catalog's in case or normal form.
    auto cct = asShotCCT(local->path.string());
    if (!cct) {
        QUOR_CATALOG_LOG(LogLevel::error, "computeCCT()", "Computed CCT from RAW for {} failed!",
                         lastComponent(*masterPath));
        return std::nullopt;
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "computeCCT()", "Computed CCT from RAW for {}: {}",
                     lastComponent(*masterPath), cct->description());
    return cct;
}

std::optional<CCT> computeCCT(const MasterDefinition& master) {
    return computeCCT(master.masterPath(), master.isTrulyRaw());
}

std::optional<std::array<double, 4>> asShotCameraMultipliers(const std::optional<std::string>& masterPath,
                                                             const std::optional<CCT>& cct) {
    if (!masterPath || !cct)
        return std::nullopt;
    const fs::path local = PathMapping().resolve(*masterPath);
    const auto found = found_files::regularFile(local);
    // When no regular file is found the resolved path is passed on all the same, and
    // cameraMultipliers() decides what it can answer.
    auto multipliers = cct->cameraMultipliers((found ? found->path : local).string());
    // The indexing below relies on exactly three values. {2.0, 1.0, 1.5} becomes {2.0, 1.0, 1.5,
    // 1.0}; any other count gives nothing.
    if (!multipliers || multipliers->size() != 3)
        return std::nullopt;
    return std::array<double, 4>{(*multipliers)[0], (*multipliers)[1], (*multipliers)[2], 1.0};
}

std::optional<BestThumbnail> bestThumbnail(const std::optional<std::string>& miniThumbnailPath,
                                           const std::optional<std::string>& thumbnailPath,
                                           const std::optional<std::string>& previewPath,
                                           std::optional<ThumbnailsSize> size,
                                           const std::function<bool(const std::string&)>& isRawExtension,
                                           const VolumeProvider& provider) {
    // The edge is inclusive: without a size, a longer side of 16 is accepted and one of 15 is
    // passed over.
    const double minimumEdge = size ? rawValue(*size) : 16;
    const PathMapping mapping(provider);
    // The order of this list is the order of preference: the first file that passes every test
    // wins, even when a later one is larger. Each failed test moves on to the next candidate
    // instead of ending the search.
    for (const auto& candidate : {miniThumbnailPath, thumbnailPath, previewPath}) {
        if (!candidate)
            continue;
        const std::string extension = lowerExtension(*candidate);
        // DNG is let through before the raw test is asked. An empty isRawExtension is skipped,
        // since calling it would throw, and then no extension is refused.
        if (extension != "dng" && isRawExtension && isRawExtension(extension))
            continue;
        const fs::path local = mapping.resolve(*candidate);
        std::error_code error;
        // The error_code overload does not throw, so a location that cannot be queried counts as
        // absent and the remaining candidates are still tried.
        if (!fs::exists(local, error))
            continue;
        auto source = ImageSource::make(local);
        if (!source)
            continue;
        const auto properties = source->properties(0);
        // Unknown sides count as 0, so a file whose properties cannot be read fails the default
        // edge of 16.
        const double width = properties ? properties->pixelWidth().value_or(0) : 0;
        const double height = properties ? properties->pixelHeight().value_or(0) : 0;
        const double longer = std::max(width, height);
        if (longer < minimumEdge)
            continue;
        QUOR_CATALOG_LOG(LogLevel::debug, "bestThumbnail(for:)",
                         "bestThumbnail for a minimum size:{} returned {} of size:{}", minimumEdge,
                         lastComponent(*candidate), longer);
        // The path is the catalog's own and may not open on this machine as it stands; the source
        // was opened from the resolved path, so read the image through it.
        return BestThumbnail{*candidate, source};
    }
    return std::nullopt;
}

std::string sizeDescription(const std::string& fileFormatText, std::optional<double> fileWidth,
                            std::optional<double> fileHeight) {
    // One missing side hides the other as well. The sides are rounded to whole pixels in the text.
    if (fileWidth && fileHeight)
        return fmt::format("{} ({:.0f} x {:.0f}px)", fileFormatText, *fileWidth, *fileHeight);
    return fmt::format("{} (? x ? px)", fileFormatText);
}

bool hasIncompleteFileGeometry(std::optional<double> fileWidth, std::optional<double> fileHeight,
                               std::optional<std::int64_t> rotation) {
    return !fileWidth || !fileHeight || !rotation;
}

std::int64_t exifOrientationOfDegrees(std::optional<std::int64_t> degrees) {
    if (!degrees)
        return 1;
    // Matches exact values without reducing them modulo 360, so 450 is not treated as 90.
    switch (*degrees) {
    case 90:
        return 6;
    case 180:
        return 3;
    case 270:
        return 8;
    default:
        return 1;
    }
}

std::pair<std::optional<double>, std::optional<double>> imageFileSize(const std::optional<std::string>& path,
                                                                      const VolumeProvider& provider) {
    if (!path)
        return {};
    auto source = ImageSource::make(PathMapping(provider).resolve(*path));
    if (!source)
        return {};
    auto properties = source->properties(0);
    if (!properties)
        return {};
    // Each side is passed on by itself, so one can be present while the other is absent.
    return {properties->pixelWidth(), properties->pixelHeight()};
}

std::optional<double> resolvedPixelDimension(std::optional<double> stored,
                                             std::optional<double> cachedFileProperty,
                                             const std::function<std::optional<double>()>& fromFile) {
    // Presence alone decides: a stored 0 is returned as it is, and the later sources are not
    // asked.
    if (stored)
        return stored;
    if (cachedFileProperty)
        return cachedFileProperty;
    // Called last because it may open the file; an empty function simply gives nothing.
    return fromFile ? fromFile() : std::nullopt;
}

std::optional<std::pair<double, double>> sizePair(std::optional<double> width, std::optional<double> height) {
    if (!width || !height)
        return std::nullopt;
    return std::make_pair(*width, *height);
}

std::optional<std::string> volumeName(const std::optional<std::string>& fileURL,
                                      const VolumeProvider& provider) {
    auto volume = CatalogVolume::fromFileURL(fileURL, provider);
    if (!volume)
        return std::nullopt;
    return volume->name();
}

std::optional<std::string> fileName(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    // A path ending in a separator has an empty last component, so the result can be present and
    // empty; pairedFileName() allows for that.
    return lastComponent(*path);
}

} // namespace quor
