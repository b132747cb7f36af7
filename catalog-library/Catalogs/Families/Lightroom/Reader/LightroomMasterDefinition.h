#pragma once

// One master of a Lightroom Classic catalog: an Adobe_images row that is neither a virtual copy nor a
// video, with the file on disk that its AgLibraryFile row names. The master reader fills one per row;
// everything else sees it through the neutral master interfaces. Identity is the uuid (id_global).

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCompactFields.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class LightroomMasterDefinition final : public StoredMaster,
                                        public CanSynthesizeMasterForVersionPreview,
                                        public PhotoMetadataEntity {
public:
    // Sits in the word the stored base's small fields leave, so that the record carries no padding.
    std::optional<bool> fileIsPreview;
    std::int64_t id_local = 0;
    // Fields few masters have (or that only a read of the file fills) are kept off the record until
    // they are set (see RarelySet).
    // The extension of the JPEG (or other image file) the file row lists as its sidecar: the second
    // file of a raw + JPEG pair Lightroom keeps as this one photo, beside the master under its base
    // name. The reader sets it only for a file that has an extension of its own.
    RarelySet<std::string> pairedExtension;
    std::optional<std::string> originalVersionUuid;
    // The file's path; _masterPath is the same text, shared, until a synthesized master sets them
    // apart. Each version of the master shares it too.
    SharedText path;
    std::optional<std::string> importUuid;
    // The file's identifier (AgLibraryFile.id_global); each version with a pyramid preview shares it.
    SharedText fileUuid;
    std::shared_ptr<const LightroomPhotoMetadata> metadata;
    SharedText _masterPath;
    RarelySet<std::string> _thumbnailPath;
    RarelySet<std::string> _miniThumbnailPath;
    // The catalog's smart-previews folder, set when the file has an identifier: the smart preview's
    // path is made from it and fileUuid when asked for, a whole path per master costing more than the
    // rest of its texts.
    std::shared_ptr<const std::string> _smartPreviewsFolder;
    // The file's folder and path relative to the catalog, when the root records its relative path.
    RarelySet<std::string> imageEnclosingFolderPath;
    RarelySet<std::string> imagePath;
    std::optional<double> _pixelWidth;
    std::optional<double> _pixelHeight;
    std::optional<LRImageOrientation> orientation;
    RarelySet<CCT> _cct;
    RarelySet<ImageProperties> _masterIOProperties;
    std::optional<Date> lastEditedDate;
    // The change tag of the master's virtual copies: the first 8 bytes of their MD5, so that it is
    // stable from one run to the next.
    std::optional<std::int64_t> changeTag;

    // Raw until the reader tells otherwise.
    LightroomMasterDefinition() : StoredMaster("Unset") { _isTrulyRaw = true; }
    LightroomMasterDefinition(const LightroomMasterDefinition&) = default;

    // --- CatalogObject, PhotoDefinition, MasterCatalogObject
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::optional<std::string> fileName() const override { return quor::fileName(_masterPath); }
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    // MD5 of "LRMasterDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- MasterDefinition: the catalog stores the shown size.
    // True unless the master was synthesized from a preview.
    bool fileIsReference() const override { return fileIsPreview != true; }
    // The master's path with the paired file's extension in place of its own.
    std::optional<std::string> pairedFilePath() const override;
    // <smart previews>/<f>/<ffff>/<fileUuid>.dng.
    std::optional<std::string> previewPath() const override;
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    // Degrees of the orientation; nothing without one.
    std::optional<std::int64_t> rotation() const override;
    std::optional<double> pixelWidth() const override { return _pixelWidth; }
    std::optional<double> pixelHeight() const override { return _pixelHeight; }
    std::optional<CCT> cct() const override { return _cct; }
    std::optional<std::string> caption() const;
    std::optional<std::string> copyright() const;

    // --- HasMasterFileProperties
    void readRAWProperties() override { computeMasterCCT(); }
    std::optional<ImageProperties> masterIOProperties() const override { return _masterIOProperties; }
    // Reads the file's image properties once (unless `deep` is false and the sizes and orientation
    // are known) and fills a file width or height that is absent or 0.
    void readIOProperties(bool deep) override;
    // Sets the colour temperature of the raw file.
    void computeMasterCCT();

    // --- CanSynthesizeMasterForVersionPreview
    VersionPreviewMaster synthesize(const VersionDefinition& version, const VersionPreview& preview,
                                    const std::string& namingSuffix,
                                    bool applySuffixToVersionName) const override;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override;
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }

    // "Lightroom Classic Master <name>" ("Unnamed" without name); debug: "Lightroom Classic <name>".
    std::string description() const;
    std::string debugDescription() const;
};

} // namespace quor
