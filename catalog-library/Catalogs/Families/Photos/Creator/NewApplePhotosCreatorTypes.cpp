/*
 * Converts library generations from numbers and text and gives their labels; an unknown number
 * yields nothing, while unknown text falls back to v6.
 */
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCreatorTypes.h"

#include <cctype>

namespace quor {

namespace new_apple_photos_library_version {

std::optional<NewApplePhotosLibraryVersion> fromRawValue(std::int64_t rawValue) {
    switch (rawValue) {
    case 0:
        return NewApplePhotosLibraryVersion::v5;
    case 1:
        return NewApplePhotosLibraryVersion::v6;
    default:
        return std::nullopt;
    }
}

NewApplePhotosLibraryVersion fromString(std::string_view text) {
    std::string lowered(text);
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (auto& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The match is exact: "V5" gives v5, but "5" or "v5 " gives v6.
    return lowered == "v5" ? NewApplePhotosLibraryVersion::v5 : NewApplePhotosLibraryVersion::v6;
}

std::string_view versionLabel(NewApplePhotosLibraryVersion version) {
    return version == NewApplePhotosLibraryVersion::v5 ? "v9" : "v10";
}

} // namespace new_apple_photos_library_version

} // namespace quor
