#pragma once

// One version of a Lightroom Classic catalog: the master's own version (an Adobe_images row whose
// masterImage is NULL) or a virtual copy (masterImage names the master's row). The version reader
// fills it from the row, its master and its develop-settings record; `buildAdjustmentsFromData`
// turns the develop settings into the neutral adjustment stack. A version read with a develop source
// builds its stack the first time its adjustments are asked for, and keeps it. Identity is the uuid
// (id_global).

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCompactFields.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomDevelopSource.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordEntities.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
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

class LightroomVersionDefinition final : public StoredVersion, public PhotoMetadataEntity {
public:
    std::int64_t modelId = 0;
    // Most versions have no name, and the preview and folder paths below are rarely set: they are
    // kept off the record until they are (see RarelySet).
    RarelySet<std::string> _versionName;
    std::int64_t versionNumber = -1;
    RarelySet<std::string> versionPath;
    // The develop-settings record's digest.
    DigestText _digest;
    // The truth values sit together, so that the record carries no padding between them.
    bool hasAdjustments = false;
    bool hasEnabledAdjustments = false;
    bool _isMasterVersion = false;
    // Whether the develop-settings record was read (see adjustments()).
    mutable bool _developRead = false;
    std::shared_ptr<const LightroomPhotoMetadata> metadata;
    std::optional<LRImageOrientation> orientation;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<LRImageOrientation> masterOrientation;
    RarelySet<std::string> imageEnclosingFolderPath;
    // The master's own path text, shared with the master and its other versions.
    SharedText _masterPath;
    RarelySet<std::string> _thumbnailPath;
    RarelySet<std::string> _miniThumbnailPath;
    RarelySet<std::string> _previewPath;
    RarelySet<std::string> _fullSizePreviewPath;
    // The catalog's previews folder, set when the version has a pyramid preview: its path is made
    // from the folder, pyramidLevelUuid and the digest when asked for, since a whole path kept per
    // version costs more than the rest of its texts.
    std::shared_ptr<const std::string> _previewsFolder;
    // The master's file identifier, shared with the master.
    SharedText pyramidLevelUuid;
    // The pick and the colour label (`_flagStatus`, `_colorTag`) travel to the destination.
    std::optional<Date> lastMetadataSyncDate;
    std::optional<std::int64_t> changeTag;
    // The stack set or built; with a develop source, built on first ask (see adjustments()).
    mutable std::shared_ptr<const ImageAdjustmentStack> _adjustments;
    // Where the develop-settings record is read from on first ask; none for a version whose stack is
    // set directly.
    std::shared_ptr<const LightroomDevelopSource> _developSource;

    LightroomVersionDefinition(std::string uuid, std::string masterUuid)
        : StoredVersion(std::move(uuid), std::move(masterUuid)) {}
    LightroomVersionDefinition(const LightroomVersionDefinition&) = default;

    // --- PhotoDefinition
    std::optional<std::string> masterPath() const override { return _masterPath; }
    // The stored digest, else the MD5 of "LightroomVersionDigest" + uuid (lower-case hexadecimal).
    std::string digest() const;

    // --- VersionDefinition
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override;
    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<std::string> fullSizePreviewPath() const override { return _fullSizePreviewPath; }
    // <previews>/<u>/<uuuu>/<pyramidLevelUuid>-<digest>.lrprev.
    std::optional<std::string> pyramidPreviewPath() const override;
    std::optional<std::int64_t> rotation() const override;
    std::optional<std::int64_t> masterRotation() const override;
    std::optional<std::string> caption() const;
    std::optional<std::string> copyright() const;
    // pixelWidth / pixelHeight (the master's for masterAspect), 0 without both or a height of 0.
    double aspect() const { return aspectRatio(); }
    double masterAspect() const { return entity_geometry::aspectRatio(masterPixelWidth, masterPixelHeight); }
    // The rating of the version's metadata.
    std::optional<std::int64_t> rating() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override;
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }

    // "Lightroom Version--1 <name>".
    std::string description() const;
    std::string debugDescription() const { return description(); }

    // Builds the version's adjustment stack from its develop-settings record, stores it and answers
    // it; without a record nothing changes and nothing is answered. A text that cannot be read is
    // logged and leaves a stack of origin originalPartial. Unless `skipReadMetadataFromDisk`, the
    // white balance the camera recorded is read from a raw master's file.
    std::shared_ptr<const ImageAdjustmentStack>
    buildAdjustmentsFromData(const std::optional<Adobe_imageDevelopSettings>& settings, bool isRaw,
                             bool skipReadMetadataFromDisk);

    // How many stacks the versions of this process have built from develop-settings records.
    static std::size_t builtStackCount();

private:
    std::shared_ptr<const ImageAdjustmentStack> makeAdjustments(const Adobe_imageDevelopSettings& settings,
                                                                bool isRaw,
                                                                bool skipReadMetadataFromDisk) const;
};

namespace lr_image_orientation {
// 90 BC, 180 CD, 270 DA, any other AB; nothing without a rotation.
std::optional<LRImageOrientation> fromRotation(const std::optional<std::int64_t>& degrees);
// The orientation after a flip (none or noFlip: unchanged).
LRImageOrientation applying(LRImageOrientation orientation, const std::optional<FlipType>& flip);
} // namespace lr_image_orientation

namespace image_type {
// "DNG", "RAW", "JPG", "TIFF", "PNG", "HEIC", "GIF", "BMP", "WEBP"; "unset" for the others.
std::string_view lightroomFileFormat(ImageType type);
// TIFF 2, PNG 3, every other 1.
std::int64_t lightroomFormatCode(ImageType type);
} // namespace image_type

} // namespace quor
