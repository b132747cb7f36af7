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
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class LightroomVideoMasterDefinition : public VideoMasterDefinition, public PhotoMetadataEntity {
public:
    LightroomVideoMasterDefinition() = default;
    explicit LightroomVideoMasterDefinition(std::string uuid) : _uuid(std::move(uuid)) {}

    // The catalog's integer id of the image; the reader leaves it 0.
    std::int64_t modelId = 0;
    std::string _uuid;
    std::shared_ptr<const LightroomPhotoMetadata> metadata;
    std::optional<std::string> importUuid;
    std::optional<Date> _captureDate;
    bool _fileIsReference = false;
    // The virtual copy's name, else the file's base name.
    std::optional<std::string> _name;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    // The absolute path of the video file.
    std::optional<std::string> _videoPath;
    VideoType videoFormat = VideoType::Unknown;
    std::optional<bool> isSupportedFormat;
    // Seconds.
    std::optional<double> _duration;
    std::optional<std::uint64_t> _fileSize;
    std::optional<std::string> _projectName;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<std::int64_t> _rotation;
    // The folder of imagePath.
    std::optional<std::string> imageEnclosingFolderPath;
    // The file's path relative to the catalog's folder.
    std::optional<std::string> imagePath;

    // --- CatalogObject, MasterCatalogObject
    std::string uuid() const override { return _uuid; }
    // The last component of the video's path.
    std::optional<std::string> fileName() const override;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    std::optional<std::string> projectName() const override { return _projectName; }

    // --- VideoMasterDefinition
    bool fileIsReference() const override { return _fileIsReference; }
    std::optional<std::int64_t> fileSize() const override;
    std::optional<std::string> name() const override { return _name; }
    std::optional<std::string> videoPath() const override { return _videoPath; }
    // A Lightroom video keeps no original file name.
    std::optional<std::string> originalFileName() const override { return std::nullopt; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<double> duration() const override { return _duration; }
    // The frame size of the video file as the catalog stores it.
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }

    // --- PhotoDefinition-like answers
    // MD5 of "LightroomVideoDigest" followed by the uuid, lower-case hexadecimal.
    std::string digest() const;
    std::optional<std::string> masterPath() const { return _videoPath; }
    // The file size turned by the rotation (exchanged for 90 and 270).
    std::optional<double> pixelWidth() const;
    std::optional<double> pixelHeight() const;
    // pixelWidth / pixelHeight, 0 when either is absent or the height is not above 0.
    double aspectRatio() const;

    // --- PhotoMetadataEntity: the catalog's metadata of the video, with its file.
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override;
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<std::string> metadataFilePath() const override { return _videoPath; }

    // "Video 'Optional("<name>")' : format=<case> uuid=<uuid>", nil for an absent name.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const LightroomVideoMasterDefinition& other) const { return _uuid == other._uuid; }
};

class LightroomVideoVersionDefinition : public VideoVersionDefinition,
                                        public PhotoMetadataEntity,
                                        public HasFlags {
public:
    LightroomVideoVersionDefinition(std::string uuid, std::string masterUuid)
        : _masterUuid(std::move(masterUuid)), _uuid(std::move(uuid)) {}

    std::int64_t modelId = 0;
    std::string _masterUuid;
    std::string _uuid;
    // Held by `metadata`; these stay absent.
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    // The virtual copy's name.
    std::optional<std::string> _versionName;
    std::int64_t versionNumber = -1;
    std::optional<std::string> versionPath;
    bool isOriginal = false;
    bool _isMasterVersion = false;
    std::shared_ptr<const LightroomPhotoMetadata> metadata;
    // The cropped size of the develop settings, else the master's size.
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<double> masterFileWidth;
    std::optional<double> masterFileHeight;
    std::optional<std::int64_t> masterRotation;
    std::optional<std::string> imageEnclosingFolderPath;
    // The video master's path.
    std::optional<std::string> _masterPath;
    std::optional<std::string> thumbnailPath;
    std::optional<std::string> miniThumbnailPath;
    std::optional<std::string> previewPath;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::clear;
    std::optional<Date> lastEditedDate;
    std::optional<Date> lastMetadataEditedDate;

    // --- CatalogObject, VideoVersionDefinition
    std::string uuid() const override { return _uuid; }
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<std::string> versionName() const override { return _versionName; }

    // --- HasFlags
    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }

    const std::string& masterUuid() const { return _masterUuid; }
    std::optional<std::string> masterPath() const { return _masterPath; }
    // MD5 of "LightroomVersionDigest" followed by the uuid, lower-case hexadecimal.
    std::string digest() const;
    // The master's file size turned by masterRotation (exchanged for 90 and 270).
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;
    // Width / height, 0 when either is absent or the height is not above 0.
    double masterAspectRatio() const;
    double aspectRatio() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override;
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }

    // "LightroomVideoVersion-<versionNumber> <versionName or ?> for master <masterUuid>".
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const LightroomVideoVersionDefinition& other) const { return _uuid == other._uuid; }
};

namespace lightroom_video {
// The optional text as a debug form: Optional("text") or nil.
std::string optionalDebugText(const std::optional<std::string>& text);
} // namespace lightroom_video

} // namespace quor
