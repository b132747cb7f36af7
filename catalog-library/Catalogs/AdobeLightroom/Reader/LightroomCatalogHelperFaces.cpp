#include "catalog-library/Catalogs/AdobeLightroom/Reader/LightroomCatalogHelper.h"

// Persons and face regions: not read yet; the catalog answers none.

namespace quor {

void LightroomCatalogHelper::loadDetectedFaces(Database& /*db*/) {}

HasFaces::Faces LightroomCatalogHelper::faces() {
    return {};
}

std::shared_ptr<FaceDefinition> LightroomCatalogHelper::face(const std::string& /*uuid*/) {
    return nullptr;
}

DetectedFaces LightroomCatalogHelper::detectedFaces(const FaceDefinition& /*face*/) {
    return {};
}

DetectedFaces LightroomCatalogHelper::detectedFacesInVersion(const VersionDefinition& /*version*/) {
    return {};
}

std::vector<std::string>
LightroomCatalogHelper::detectedFaceUuidsInVersion(const VersionDefinition& /*version*/) {
    return {};
}

} // namespace quor
