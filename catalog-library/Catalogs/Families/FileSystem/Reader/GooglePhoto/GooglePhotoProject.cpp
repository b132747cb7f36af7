#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"

#include <nlohmann/json.hpp>

namespace quor {

namespace google_side_files {

bool isPhotoSideFile(const nlohmann::json& document) {
    return document.is_object() && document.contains("title") && document.contains("photoTakenTime");
}

GooglePhotoModels::AlbumMetadata decodeAlbumMetadata(const nlohmann::json& document) {
    return GooglePhotoModels::AlbumMetadataContainer::decode(document).metadata;
}

GooglePhotoModels::AlbumMetadata decodeAlbumFile(const nlohmann::json& document) {
    if (document.is_object() && document.contains("albumData"))
        return decodeAlbumMetadata(document);
    return GooglePhotoModels::AlbumMetadata::decode(document);
}

} // namespace google_side_files

} // namespace quor
