#pragma once

// The videos of a Lightroom Classic catalog as the reader hands them out: a video master (one video
// file, the Adobe_images row without masterImage that has an AgVideoInfo row) and a video version
// (the video's own version and each virtual copy that has an AgVideoInfo row of its own).
//
// Both are plain values built by the reader from catalog tables only; the video file is touched
// only to test that it exists and to read its size. They compare and hash by uuid (the image's
// id_global).

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class LightroomVideoMasterDefinition : public StoredVideoMaster, public PhotoMetadataEntity {
public:
    LightroomVideoMasterDefinition() = default;
    explicit LightroomVideoMasterDefinition(std::string uuid) : StoredVideoMaster(std::move(uuid)) {}

    // The reader leaves modelId 0; `_name` is the virtual copy's name, else the file's base name;
    // imagePath is the file's path relative to the catalog's folder.
    std::shared_ptr<const LightroomPhotoMetadata> metadata;

    // MD5 of "LightroomVideoDigest" followed by the uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- PhotoMetadataEntity: the catalog's metadata of the video, with its file.
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override;
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<std::string> metadataFilePath() const override { return _videoPath; }

    // The stored video's text, for both.
    std::string debugDescription() const { return description(); }

    bool operator==(const LightroomVideoMasterDefinition& other) const { return _uuid == other._uuid; }
};

class LightroomVideoVersionDefinition : public StoredVideoVersion, public PhotoMetadataEntity {
public:
    LightroomVideoVersionDefinition(std::string uuid, std::string masterUuid)
        : StoredVideoVersion(std::move(uuid), std::move(masterUuid)) {}

    // `caption` and `copyright` stay absent (the metadata holds them), `_versionName` is the virtual
    // copy's name and the pixel size the cropped size of the develop settings, else the master's.
    bool _isMasterVersion = false;
    std::shared_ptr<const LightroomPhotoMetadata> metadata;
    // The video master's path.
    std::optional<std::string> _masterPath;
    std::optional<Date> lastMetadataEditedDate;

    // --- VideoVersionDefinition
    bool isMasterVersion() const override { return _isMasterVersion; }

    const std::string& masterUuid() const { return _masterUuid; }
    std::optional<std::string> masterPath() const { return _masterPath; }
    // MD5 of "LightroomVersionDigest" followed by the uuid, lower-case hexadecimal.
    std::string digest() const;
    // The master's file size turned by masterRotation (exchanged for 90 and 270).
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;
    // Width / height, 0 when either is absent or the height is not above 0.
    double masterAspectRatio() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override;
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }

    // "LightroomVideoVersion-<versionNumber> <versionName or ?> for master <masterUuid>".
    std::string description() const { return numberedDescription("LightroomVideoVersion"); }
    std::string debugDescription() const { return description(); }

    bool operator==(const LightroomVideoVersionDefinition& other) const { return _uuid == other._uuid; }
};

} // namespace quor
