#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosReaderSupport.h"
#include "database/Database.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

// The timeline: how many visible assets (photos and videos) were taken on each day of their capture
// dates' wall clocks, the dates the masters are read with; and the previews: the derivatives the
// library holds for a version.

namespace quor {

namespace {

// A derivative counts only while it is a regular file; a link is not followed, since the writers copy
// what a preview names.
bool previewFileExists(const NewApplePhotosVersionDefinition& version,
                       const std::optional<std::string>& path) {
    if (!path)
        return false;
    if (version.folders)
        return version.folders->regularFile(*path).has_value();
    std::error_code error;
    return std::filesystem::symlink_status(*path, error).type() == std::filesystem::file_type::regular;
}

VersionPreview previewOf(const NewApplePhotosVersionDefinition& version, PreviewQuality quality,
                         const std::string& path) {
    VersionPreview preview;
    preview.versionUuid = version.uuid();
    preview.quality = quality;
    preview.path = path;
    return preview;
}

} // namespace

std::vector<CountOnDate> NewApplePhotosCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> dates;
    const auto pool = dbQueue.load();
    if (!pool)
        return dates;
    try {
        const auto currentSchema = schema();
        std::map<std::int64_t, std::int64_t> days;
        pool->read([&](Database& db) {
            new_apple_photos_reader::forEachCaptureDate(db, *currentSchema, [&](Date date) {
                ++days[static_cast<std::int64_t>(std::floor(date.timeIntervalSince1970() / 86400.0))];
            });
        });
        for (const auto& [day, count] : days)
            dates.push_back(CountOnDate{Date::since1970(static_cast<double>(day) * 86400.0), count});
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "getPhotoDates()",
                         "Unable to compute the timeline of the Apple Photos catalog '{}' : {}",
                         getCatalogName(), failure.what());
    }
    return dates;
}

std::optional<VersionPreview> NewApplePhotosCatalogHelper::fullSizePreview(const VersionDefinition& version) {
    const auto* photos = dynamic_cast<const NewApplePhotosVersionDefinition*>(&version);
    if (!photos)
        return std::nullopt;
    const auto path = photos->previewPath();
    if (!previewFileExists(*photos, path))
        return std::nullopt;
    return previewOf(*photos, PreviewQuality::fullSize, *path);
}

std::optional<VersionPreviews> NewApplePhotosCatalogHelper::allPreviews(const VersionDefinition& version) {
    const auto* photos = dynamic_cast<const NewApplePhotosVersionDefinition*>(&version);
    if (!photos)
        return std::nullopt;
    VersionPreviews previews;
    // Each preview's quality is its key: the callers pick by the quality, and a thumbnail that
    // called itself large would be taken where a large preview was asked for.
    for (const auto& [quality, path] : {std::pair{PreviewQuality::smallSize, photos->thumbnailPath()},
                                        std::pair{PreviewQuality::miniSize, photos->_miniThumbnailPath},
                                        std::pair{PreviewQuality::largeSize, photos->previewPath()}}) {
        if (previewFileExists(*photos, path))
            previews[quality] = previewOf(*photos, quality, *path);
    }
    if (auto full = fullSizePreview(version))
        previews[PreviewQuality::fullSize] = std::move(*full);
    return previews;
}

bool NewApplePhotosCatalogHelper::hasPreview(const VersionDefinition& version) const {
    const auto* photos = dynamic_cast<const NewApplePhotosVersionDefinition*>(&version);
    if (!photos)
        return false;
    for (const auto& path : {photos->fullSizePreviewPath(), photos->previewPath(), photos->thumbnailPath(),
                             photos->_miniThumbnailPath}) {
        if (previewFileExists(*photos, path))
            return true;
    }
    return false;
}

} // namespace quor
