#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "database/Database.h"

#include <cmath>
#include <filesystem>
#include <system_error>

// The timeline: how many visible assets (photos and videos) were created on each UTC day; and the
// previews: the derivatives the library holds for a version.

namespace quor {

namespace {

// The Julian day of 1970-01-01 00:00 UTC.
constexpr double kUnixEpochJulianDay = 2440587.5;

std::optional<Date> dateOfJulianDay(double julian) {
    if (!std::isfinite(julian))
        return std::nullopt;
    const double seconds = (julian - kUnixEpochJulianDay) * 86400.0;
    // A day outside the years the date rule keeps is no day of the timeline.
    return capture_dates::plausible(
        NewApplePhotosCatalogHelper::storedDate(seconds - Date::timeIntervalBetween1970AndReferenceDate));
}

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
        pool->read([&](Database& db) {
            db.forEachRow(currentSchema->text(NewApplePhotosSQLQueries::Timeline), {}, [&](const Row& row) {
                // An asset without a creation date, or with one SQLite cannot place on a day, counts
                // on no day.
                const auto julian = row.get<std::optional<double>>("julian");
                if (!julian)
                    return;
                if (const auto date = dateOfJulianDay(*julian))
                    dates.push_back(CountOnDate{*date, row.get<std::int64_t>("count")});
            });
        });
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
