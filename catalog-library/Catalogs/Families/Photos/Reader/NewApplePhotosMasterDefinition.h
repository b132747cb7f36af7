#pragma once

// The files of a current Photos library as the reader delivers them: a master (one visible photo
// asset, NewApplePhotosMasterDefinition), a video master (one visible video asset) and the one
// version of each video. Each is a value filled by the reader's scans (…Masters.cpp, …Videos.cpp,
// …VideoVersions.cpp); everything else sees them through the neutral interfaces. Identity is the uuid.
//
// Paths: a managed file lies at originals/<ZDIRECTORY>/<ZFILENAME> in the package, a referenced one at
// the absolute ZDIRECTORY joined with ZFILENAME, kept as the library stores it ("/Volumes/<name>/…")
// and opened where this machine mounts that volume (PathMapping). The derivative images are named by
// the asset's uuid in the library's derivatives folder; they are computed on demand from the uuid, so
// a master does not carry four long paths. The reader only makes records whose uuid is a canonical
// UUID and whose names are single path components, so no stored text can lead a path elsewhere.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosAssetMetadata.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"
#include "core/Imaging/ImageProperties.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// The library's folders, shared by every record of one reader.
struct NewApplePhotosLibraryFolders {
    std::filesystem::path originals;
    std::filesystem::path derivatives;
    std::filesystem::path miniThumbnails;
    std::filesystem::path renders;
    // Where the volumes of referenced files are looked for; outlives the reader.
    const VolumeProvider* volumes = &VolumeProvider::system();

    // <derivatives>/<first character>/<uuid><suffix>.<extension>, and the same in the mini-thumbnail
    // and renders folders.
    std::string derivative(const std::string& uuid, std::string_view suffix,
                           std::string_view extension) const;
    std::string miniThumbnail(const std::string& uuid, std::string_view suffix,
                              std::string_view extension) const;
    std::string render(const std::string& uuid, std::string_view suffix, std::string_view extension) const;
    // The path at which this machine opens a stored path, when it names a regular file there (a
    // symbolic link, a device or a folder is not opened).
    std::optional<std::filesystem::path> regularFile(const std::string& storedPath) const;
};

// Degrees of an EXIF orientation: the mirrored ones turn as their unmirrored twins; none without one.
std::optional<std::int64_t> newApplePhotosRotation(std::optional<EXIFOrientation> orientation);
// Whether the orientation is a quarter turn (width and height exchanged on screen).
bool newApplePhotosIsQuarterTurn(std::optional<EXIFOrientation> orientation);
// The orientation of a stored ZORIGINALORIENTATION: TopLeft for none, the EXIF case for 1 to 8,
// nothing for any other value.
std::optional<EXIFOrientation> newApplePhotosOrientation(std::optional<std::int64_t> stored);

class NewApplePhotosMasterDefinition final : public StoredMaster, public PhotoMetadataEntity {
public:
    NewApplePhotosMasterDefinition() : StoredMaster("unset") {}

    std::int64_t modelId = 0;
    std::optional<std::string> importUuid;
    std::optional<std::string> colorSpaceName;
    std::optional<std::string> caption;
    std::shared_ptr<const NewApplePhotosAssetMetadata> metadata;
    // The name the photographer knows the file by: ZORIGINALFILENAME, else the title with the file's
    // extension.
    std::optional<std::string> _originalFileName;
    // The file's path as built from ZDIRECTORY and ZFILENAME, standardized.
    std::optional<std::string> _masterPath;
    bool _fileIsReference = false;
    // ZDIRECTORY as stored.
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<EXIFOrientation> orientation;
    std::optional<ImageProperties> _masterIOProperties;
    std::optional<CCT> _cct;
    std::shared_ptr<const NewApplePhotosLibraryFolders> folders;
    // The other file of the asset's RAW+JPEG pair (its JPEG, or its raw half), in the form of
    // `_masterPath`, and the name it had when it was imported; none for a photo of one file. The
    // master is the file the photo shows: the raw file when the asset's ZORIGINALRESOURCECHOICE is 1,
    // as the legacy library lists the member its version shows, else the JPEG.
    std::optional<std::string> _pairedFilePath;
    std::optional<std::string> _pairedOriginalFileName;

    // --- CatalogObject, PhotoDefinition, MasterCatalogObject
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::optional<std::string> path() const { return _masterPath; }
    std::optional<std::string> fileName() const override { return quor::fileName(_masterPath); }
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    // MD5 of "ApplePhotosMasterDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- MasterDefinition: the shown size is the file's, exchanged by a quarter turn.
    bool fileIsReference() const override { return _fileIsReference; }
    std::optional<std::string> previewPath() const override;
    std::optional<std::string> thumbnailPath() const override;
    std::optional<std::string> miniThumbnailPath() const override;
    std::optional<std::int64_t> rotation() const override { return newApplePhotosRotation(orientation); }
    std::optional<std::string> originalFileName() const override { return _originalFileName; }
    std::optional<std::string> pairedFilePath() const override { return _pairedFilePath; }
    const std::optional<std::string>& pairedOriginalFileName() const { return _pairedOriginalFileName; }
    // The name the reader gave the other file by the rule of the base (the original's stem, the other
    // file's extension, in the original's case for a managed file).
    std::optional<std::string> pairedFileName() const override {
        return _pairedOriginalFileName ? _pairedOriginalFileName : MasterDefinition::pairedFileName();
    }
    std::optional<CCT> cct() const override { return _cct; }
    std::optional<std::string> copyright() const { return metadata ? metadata->rights() : std::nullopt; }

    // --- HasMasterFileProperties
    void readRAWProperties() override { computeMasterCCT(); }
    std::optional<ImageProperties> masterIOProperties() const override { return _masterIOProperties; }
    // Reads the file's image properties (unless already read, or `deep` is false and the sizes and
    // orientation are known) and fills a file width or height that is absent or 0. Only a regular
    // file is opened; a missing one leaves everything as it was, so a later call tries again.
    void readIOProperties(bool deep) override;
    // The colour temperature of the raw file; none for a missing or irregular file.
    void computeMasterCCT();
    // The file as this machine opens it, when it is a regular file.
    std::optional<std::filesystem::path> localFile() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }

    // "ApplePhotos Master <name>" ("Unnamed" without a name).
    std::string description() const;
};

// A video asset. Its turn is the asset's EXIF orientation, which rotation() answers: `_rotation` stays
// unset, as the fields Photos does not keep for a video (copyright, project, stored path).
class NewApplePhotosVideoMasterDefinition final : public StoredVideoMaster, public PhotoMetadataEntity {
public:
    std::shared_ptr<const NewApplePhotosAssetMetadata> metadata;
    std::optional<std::string> _originalFileName;
    std::optional<EXIFOrientation> orientation;
    std::shared_ptr<const NewApplePhotosLibraryFolders> folders;

    // --- CatalogObject, MasterCatalogObject
    std::optional<std::string> fileName() const override { return quor::fileName(_videoPath); }
    // MD5 of "ApplePhotosVideoMasterDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- VideoMasterDefinition
    std::optional<std::string> originalFileName() const override { return _originalFileName; }
    std::optional<std::int64_t> rotation() const override { return newApplePhotosRotation(orientation); }
    // The one derivative image of a video serves as preview and thumbnail.
    std::optional<std::string> previewPath() const;
    std::optional<std::string> thumbnailPath() const { return previewPath(); }

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    std::optional<std::string> metadataFilePath() const override { return _videoPath; }

    // "ApplePhotos Video Master <name>" ("Unnamed" without a name).
    std::string description() const;
};

// The one version of a video: the asset row is both.
class NewApplePhotosVideoVersionDefinition final : public VideoVersionDefinition,
                                                   public HasFlags,
                                                   public PhotoMetadataEntity {
public:
    NewApplePhotosVideoVersionDefinition(std::string uuid, std::string masterUuid)
        : _uuid(std::move(uuid)), _masterUuid(std::move(masterUuid)) {}

    std::string _uuid;
    std::string _masterUuid;
    std::optional<Date> captureDate;
    std::optional<std::string> _versionName;
    std::int64_t versionNumber = -1;
    bool isOriginal = false;
    bool hasAdjustments = false;
    bool hasEnabledAdjustments = false;
    std::shared_ptr<const NewApplePhotosAssetMetadata> metadata;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<EXIFOrientation> orientation;
    std::optional<double> masterFileWidth;
    std::optional<double> masterFileHeight;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<EXIFOrientation> masterOrientation;
    VideoType videoFormat = VideoType::Unknown;
    std::optional<double> duration;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> masterPath;
    std::optional<std::string> thumbnailPath;
    std::optional<std::string> miniThumbnailPath;
    std::optional<std::string> previewPath;
    std::optional<std::string> fullSizeUneditedOriginalPreviewPath;

    // --- CatalogObject, VideoVersionDefinition, HasFlags
    std::string uuid() const override { return _uuid; }
    const std::string& masterUuid() const { return _masterUuid; }
    bool isMasterVersion() const override { return versionNumber < 2; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::optional<double> catalogAspectRatio() const override { return aspectRatio(); }
    std::optional<std::int64_t> rotation() const override { return newApplePhotosRotation(orientation); }
    std::optional<std::int64_t> masterRotation() const { return newApplePhotosRotation(masterOrientation); }
    double aspectRatio() const;
    double masterAspectRatio() const;
    std::optional<std::string> caption() const { return metadata ? metadata->caption() : std::nullopt; }
    std::optional<std::string> copyright() const { return metadata ? metadata->rights() : std::nullopt; }
    PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
    PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
    // MD5 of "NewApplePhotosVersionDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    std::optional<std::string> metadataFilePath() const override { return masterPath; }

    // "NewApplePhotos Version-<versionNumber> <versionName>".
    std::string description() const;
};

} // namespace quor
