#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"

#include <nlohmann/json.hpp>

namespace quor {

GooglePhotoProjectDefinition::GooglePhotoProjectDefinition(std::filesystem::path url,
                                                           std::string fileSystemFileNumber)
    : _url(std::move(url)), _fileSystemFileNumber(std::move(fileSystemFileNumber)) {
    _name = fs_rules::lastComponent(_url.native());
    _uuid = fs_rules::digest("", _name);
}

std::shared_ptr<FSOrganizationFolder> GooglePhotoProjectDefinition::clone() const {
    return std::make_shared<GooglePhotoProjectDefinition>(*this);
}

std::vector<std::string> GooglePhotoProjectDefinition::albumVersionUuids() const {
    return {_versionsUuids.begin(), _versionsUuids.end()};
}

std::string GooglePhotoProjectDefinition::description() const {
    return "Google Photos Project '" + _name + "' : uuid=" + _uuid;
}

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
