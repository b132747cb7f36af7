#pragma once

// The Photos writer's small types: the library generations the destination settings offer and the
// progress texts of its export (its progress steps are the database writers' phases,
// DatabaseWriterPhase).

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// One secondary index a run drops and builds again: its name and the statement the template's schema
// holds for it.
struct NewApplePhotosDeferredIndex {
    std::string name;
    std::string sql;
    std::string table;
};

// The library generation a user may target; the writer itself adapts to the copied template
// through its entity numbers and carries no generation.
enum class NewApplePhotosLibraryVersion : int { v5 = 0, v6 = 1 };

namespace new_apple_photos_library_version {
inline constexpr NewApplePhotosLibraryVersion latest = NewApplePhotosLibraryVersion::v6;
// 0 and 1; nothing for any other value.
std::optional<NewApplePhotosLibraryVersion> fromRawValue(std::int64_t rawValue);
// Lower-cased "v5" gives v5; every other text gives v6.
NewApplePhotosLibraryVersion fromString(std::string_view text);
// "v9" for v5, "v10" for v6.
std::string_view versionLabel(NewApplePhotosLibraryVersion version);
} // namespace new_apple_photos_library_version

// The progress texts of a Photos export, resolved as a run publishes them (the key itself when the
// table lacks it).
struct NewApplePhotosCreatorMessages {
    static constexpr LocalizedText startingExport{"ApplePhotos.StartingExport",
                                                  "Progress message when NewApplePhotos export starts."};
    static constexpr LocalizedText exportCompleted{
        "ApplePhotos.ExportCompleted", "Progress message when NewApplePhotos export is finished."};
    static constexpr LocalizedText preparingMastersAndVersions{
        "ApplePhotos.PreparingMastersAndVersions", "Progress message in NewApplePhotos conversion indicating "
                                                   "that masters and versions are being prepared."};
    static constexpr LocalizedText convertingMastersAndVersions{
        "ApplePhotos.ConvertingMastersAndVersions",
        "Progress message in NewApplePhotos conversion indicating "
        "that masters and versions are being converted."};
    static constexpr LocalizedText preparingVideos{
        "ApplePhotos.PreparingVideos",
        "Progress message in NewApplePhotos conversion indicating that videos are being prepared."};
    static constexpr LocalizedText convertingVideos{
        "ApplePhotos.ConvertingVideos",
        "Progress message in NewApplePhotos conversion indicating that videos are being converted."};
};

} // namespace quor
