#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCreatorTypes.h"

#include "catalog-library/Catalogs/Model/LocalizedText.h"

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
    for (auto& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered == "v5" ? NewApplePhotosLibraryVersion::v5 : NewApplePhotosLibraryVersion::v6;
}

std::string_view versionLabel(NewApplePhotosLibraryVersion version) {
    return version == NewApplePhotosLibraryVersion::v5 ? "v9" : "v10";
}

} // namespace new_apple_photos_library_version

namespace {

constexpr LocalizedText kStartingExport{"ApplePhotos.StartingExport",
                                        "Progress message when NewApplePhotos export starts."};
constexpr LocalizedText kExportCompleted{"ApplePhotos.ExportCompleted",
                                         "Progress message when NewApplePhotos export is finished."};
constexpr LocalizedText kPreparingMastersAndVersions{
    "ApplePhotos.PreparingMastersAndVersions",
    "Progress message in NewApplePhotos conversion indicating that masters and versions are being prepared."};
constexpr LocalizedText kConvertingMastersAndVersions{
    "ApplePhotos.ConvertingMastersAndVersions", "Progress message in NewApplePhotos conversion indicating "
                                                "that masters and versions are being converted."};
constexpr LocalizedText kPreparingVideos{
    "ApplePhotos.PreparingVideos",
    "Progress message in NewApplePhotos conversion indicating that videos are being prepared."};
constexpr LocalizedText kConvertingVideos{
    "ApplePhotos.ConvertingVideos",
    "Progress message in NewApplePhotos conversion indicating that videos are being converted."};

} // namespace

std::string NewApplePhotosCreatorMessages::startingExport() {
    return kStartingExport.resolved();
}
std::string NewApplePhotosCreatorMessages::exportCompleted() {
    return kExportCompleted.resolved();
}
std::string NewApplePhotosCreatorMessages::preparingMastersAndVersions() {
    return kPreparingMastersAndVersions.resolved();
}
std::string NewApplePhotosCreatorMessages::convertingMastersAndVersions() {
    return kConvertingMastersAndVersions.resolved();
}
std::string NewApplePhotosCreatorMessages::preparingVideos() {
    return kPreparingVideos.resolved();
}
std::string NewApplePhotosCreatorMessages::convertingVideos() {
    return kConvertingVideos.resolved();
}

} // namespace quor
