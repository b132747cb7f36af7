#pragma once

// The Photos writer's small types: the library generations the destination settings offer and the
// progress texts of its export (its progress steps are the database writers' phases,
// DatabaseWriterPhase).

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
