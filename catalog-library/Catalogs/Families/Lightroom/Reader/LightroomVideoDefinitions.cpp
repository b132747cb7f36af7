/*
 * Works out digests, metadata records and displayed master sizes for videos from their stored
 * fields, computing them anew on each call.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoDefinitions.h"

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"

namespace quor {

// MARK: Video master

std::string LightroomVideoMasterDefinition::digest() const {
    // Hashes the uuid alone, so edits to the metadata leave the digest unchanged. The prefix
    // differs from the version's, which keeps the digests of a master and a version with equal
    // uuids apart.
    return CatalogVolume::md5Text("LightroomVideoDigest" + _uuid);
}

std::shared_ptr<const PhotoMetadataRecord> LightroomVideoMasterDefinition::photoMetadata() const {
    return metadata ? std::make_shared<LightroomPhotoMetadataRecord>(metadata) : nullptr;
}

// MARK: Video version

std::shared_ptr<const PhotoMetadataRecord> LightroomVideoVersionDefinition::photoMetadata() const {
    return metadata ? std::make_shared<LightroomPhotoMetadataRecord>(metadata) : nullptr;
}

std::string LightroomVideoVersionDefinition::digest() const {
    return CatalogVolume::md5Text("LightroomVersionDigest" + _uuid);
}

std::optional<double> LightroomVideoVersionDefinition::masterPixelWidth() const {
    return entity_geometry::shownWidth(masterFileWidth, masterFileHeight, masterRotation);
}

std::optional<double> LightroomVideoVersionDefinition::masterPixelHeight() const {
    return entity_geometry::shownHeight(masterFileWidth, masterFileHeight, masterRotation);
}

// Uses the turned size: a 1920 x 1080 file with a masterRotation of 90 is 1080 x 1920, which gives
// 0.5625.
double LightroomVideoVersionDefinition::masterAspectRatio() const {
    return entity_geometry::aspectRatio(masterPixelWidth(), masterPixelHeight());
}

} // namespace quor
