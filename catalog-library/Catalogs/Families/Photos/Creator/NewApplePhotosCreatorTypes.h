#pragma once

// The Photos writer's small types: the library generations the destination settings offer, the
// writer's progress steps, and the progress texts of its export.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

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

enum class NewApplePhotosCreatorProgressSteps {
    mastersAndVersions, // 0.00…0.31
    videos,             // 0.31…0.35
    albums,             // 0.35…0.40
    databaseOperations, // 0.40…0.55
    fileOperations,     // 0.55…1.00
};

namespace new_apple_photos_progress_step {
CreatorProgressStep step(NewApplePhotosCreatorProgressSteps step);
} // namespace new_apple_photos_progress_step

// The progress texts of a Photos export, localized (the key itself when the table lacks it).
struct NewApplePhotosCreatorMessages {
    static std::string startingExport();
    static std::string exportCompleted();
    static std::string preparingMastersAndVersions();
    static std::string convertingMastersAndVersions();
    static std::string preparingVideos();
    static std::string convertingVideos();
};

} // namespace quor
