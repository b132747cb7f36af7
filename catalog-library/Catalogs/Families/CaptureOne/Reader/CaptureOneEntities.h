#pragma once

// The records in which the Capture One reader hands out what it reads: image masters and their
// versions (variants), video masters and their versions, import sessions, albums, smart albums,
// projects, groups and volumes, with the two small enumerations of the reader. Everything else reads
// them through the neutral entity interfaces.
//
// Identity: every record compares by its uuid alone (equality written out, never defaulted; hashing
// through CaptureOneRecordHash), except the volume, which compares by uuid and sorts by name, and the
// import session and group, which have no equality. A master's uuid is the reader's identifier
// "<catalog uuid>|<Z_ENT>|<Z_PK>", the key a version's master key and every content query use; a
// version's is its ZVARIANTUUID.
//
// Sizes: a record turned by a quarter (orientation BC, CB, DA or AD; a video rotated 90 or 270) shows
// its stored width as its height; the aspect ratio is the shown width over the shown height, 0 when
// either is missing or the height is not above 0.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOnePhotoMetadata.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Base/Date.h"
#include "core/Imaging/ImageProperties.h"
#include "raw-bridge/CCT.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// How Capture One names an image's orientation: the corner letters of the turned image. The raw value
// is the case name.
enum class COImageOrientation { AB, BC, CD, DA, BA, AD, DC, CB };

namespace co_image_orientation {
std::string_view rawValue(COImageOrientation orientation);
// Exactly one of the eight names (letter case counts).
std::optional<COImageOrientation> fromRawValue(std::string_view text);
// AB and BA 0, BC and CB 90, CD and DC 180, DA and AD 270; nothing for nothing.
std::optional<std::int64_t> degrees(const std::optional<COImageOrientation>& orientation);
// BC, CB, DA, AD.
bool isQuarterTurn(const std::optional<COImageOrientation>& orientation);
// 90 and -270 BC, 180 and -180 CD, 270 and -90 DA, any other angle AB; nothing for nothing.
std::optional<COImageOrientation> fromDegrees(std::optional<std::int64_t> degrees);
} // namespace co_image_orientation

enum class CaptureOneDocumentType : int { unknown = -1, session = 0, catalog = 1 };

namespace capture_one_document_type {
std::optional<CaptureOneDocumentType> fromRawValue(std::int64_t rawValue);
} // namespace capture_one_document_type

namespace capture_one_records {

// The image kind of a ZEXP_FORMAT text: the first of "DNG", "RAW", "JPEG", "HEIC", "TIFF", "PNG",
// "BMP", "GIF" the text contains (letter case counts), else Unknown. A plain substring test: the
// catalog's text is never a pattern.
ImageType imageType(const std::optional<std::string>& format);

// The smart-album document that matches versions by one keyword; the keyword is XML-escaped, so a
// keyword holding "<" or "&" still makes a well-formed document.
std::string keywordQuery(std::string_view keyword);

// Digest prefixes (the version's is the one Lightroom versions use: stored values rely on it).
inline constexpr std::string_view masterDigestPrefix = "CaptureOneMasterDigest";
inline constexpr std::string_view versionDigestPrefix = "LightroomVersionDigest";
inline constexpr std::string_view videoMasterDigestPrefix = "C1VideoDigest";
inline constexpr std::string_view videoVersionDigestPrefix = "CaptureOneVersionDigest";

// Width over height when both are present and the height is above 0; 0 otherwise.
double aspectRatio(const std::optional<double>& width, const std::optional<double>& height);

} // namespace capture_one_records

// One import session (an album under "Recent Imports").
class CaptureOneImportDefinition final : public ImportSessionDefinition {
public:
    CaptureOneImportDefinition(std::string uuid, std::optional<Date> importDate)
        : _uuid(std::move(uuid)), _importDate(importDate) {}

    std::string _uuid;
    std::optional<Date> _importDate;

    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _importDate; }

    // "Capture One Import Definition: uuid=<uuid> date=Optional(\"<UTC stamp>Z\")", or "date=nil".
    std::string description() const;
};

// One image master (a ZIMAGE row that is not a movie). Starts empty: uuid "Unset", format Unknown.
class CaptureOneMasterDefinition final : public HasMasterFileProperties, public PhotoMetadataEntity {
public:
    std::int64_t modelId = 0;
    bool _isTrulyRaw = false;
    std::string _uuid = "Unset";
    std::optional<std::string> alternateMasterUuid;
    std::optional<std::string> originalVersionUuid;
    bool _fileIsReference = false;
    std::optional<std::string> path;
    std::optional<std::string> format;
    std::optional<std::string> importUuid;
    std::optional<Date> _captureDate;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::shared_ptr<const CaptureOnePhotoMetadata> metadata;
    std::optional<std::string> pathLocation;
    std::optional<std::string> name;
    std::optional<std::string> _masterPath;
    std::optional<std::string> _thumbnailPath;
    std::optional<std::string> _miniThumbnailPath;
    std::optional<std::string> _previewPath;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> imagePath;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<COImageOrientation> orientation;
    std::optional<std::uint64_t> fileSize;
    ImageType _fileFormat = ImageType::Unknown;
    std::optional<ImageProperties> _masterIOProperties;
    std::optional<CCT> _cct;

    // --- CatalogObject, MasterCatalogObject, PhotoDefinition
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    std::optional<std::string> projectName() const override { return std::nullopt; }
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::string digest() const;

    // --- MasterDefinition
    bool isTrulyRaw() const override { return _isTrulyRaw; }
    bool fileIsReference() const override { return _fileIsReference; }
    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    // The orientation in degrees.
    std::optional<std::int64_t> rotation() const override {
        return co_image_orientation::degrees(orientation);
    }
    std::optional<std::string> originalFileName() const override { return std::nullopt; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<double> pixelWidth() const override;
    std::optional<double> pixelHeight() const override;
    std::string fileFormat() const override { return std::string(image_type::rawValue(_fileFormat)); }
    ImageType imageType() const { return _fileFormat; }
    std::optional<CCT> cct() const override { return _cct; }
    double aspectRatio() const { return capture_one_records::aspectRatio(pixelWidth(), pixelHeight()); }
    std::optional<double> catalogAspectRatio() const override;
    // The colour profile of the file's properties; nothing before they are read.
    std::optional<std::string> colorSpaceName() const;

    // --- HasMasterFileProperties
    void readRAWProperties() override { _cct = computeCCT(); }
    std::optional<ImageProperties> masterIOProperties() const override { return _masterIOProperties; }
    // Reads the file's properties once; a shallow call reads nothing when the catalog gave the size
    // and orientation.
    void readIOProperties(bool deep) override;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return _masterIOProperties; }

    // "CaptureOne Master <name>" ("Unnamed" without one); the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const CaptureOneMasterDefinition& other) const { return _uuid == other._uuid; }
};

// One variant of an image (a ZVARIANT row).
class CaptureOneVersionDefinition final : public VersionDefinition,
                                          public HasFlags,
                                          public PhotoMetadataEntity {
public:
    CaptureOneVersionDefinition() = default;
    CaptureOneVersionDefinition(std::string uuid, std::string masterUuid)
        : _masterUuid(std::move(masterUuid)), _uuid(std::move(uuid)) {}

    std::string _masterUuid = "Unset";
    std::string _uuid = "Unset";
    std::optional<Date> _captureDate;
    std::int64_t versionNumber = -1;
    std::optional<std::string> versionPath;
    bool _isMasterVersion = false;
    bool hasAdjustments = false;
    bool hasEnabledAdjustments = false;
    std::shared_ptr<const CaptureOnePhotoMetadata> metadata;
    std::optional<double> _pixelWidth;
    std::optional<double> _pixelHeight;
    std::optional<COImageOrientation> orientation;
    std::optional<COImageOrientation> intrisicOrientation;
    std::optional<double> _masterFileWidth;
    std::optional<double> _masterFileHeight;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<COImageOrientation> masterOrientation;
    bool _hasRawMaster = false;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> _masterPath;
    std::optional<std::string> masterPathLocation;
    std::optional<std::string> _thumbnailPath;
    std::optional<std::string> _miniThumbnailPath;
    std::optional<std::string> _previewPath;
    std::optional<std::string> _fullSizePreviewPath;
    std::optional<std::string> _pyramidPreviewPath;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::clear;
    std::optional<Date> _lastEditedDate;
    // Never kept by the reader, which keeps the built stack instead: held by pointer, an absent pair
    // of 116-column records costs a version two pointers rather than 9 KB.
    std::shared_ptr<const ZVARIANTLAYERINFO> variantCombinedLayer;
    std::shared_ptr<const ZVARIANTLAYERINFO> variantDefaultLayer;
    std::int64_t variantPK = 0;
    bool hasAdjustmentLayers = false;
    bool isAsShotWB = false;
    std::optional<std::string> lastWBString;
    std::optional<std::array<float, 3>> asShotXYZ;
    std::shared_ptr<const ImageAdjustmentStack> _adjustments;

    // The adjustment stack of the combined layer against the default layer, stored in _adjustments
    // with the straighten, flip, crop, local and camera white-balance groups, and the output size of
    // the crop. Nothing changes without both layers; a failed conversion keeps the earlier stack
    // (logged). Set the sizes, orientations and master values first.
    void buildAdjustments(const std::optional<ZVARIANTLAYERINFO>& combined,
                          const std::optional<ZVARIANTLAYERINFO>& defaultLayer);

    // --- CatalogObject, PhotoDefinition
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::string digest() const;

    // --- VersionDefinition: caption, copyright and name are the metadata's.
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::string> masterUuid() const override { return _masterUuid; }
    std::optional<std::string> caption() const;
    std::optional<std::string> copyright() const;
    std::optional<std::string> versionName() const override;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return _adjustments; }
    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<std::string> fullSizePreviewPath() const override { return _fullSizePreviewPath; }
    std::optional<std::string> pyramidPreviewPath() const override { return _pyramidPreviewPath; }
    std::optional<std::int64_t> rotation() const override {
        return co_image_orientation::degrees(orientation);
    }
    std::optional<std::int64_t> masterRotation() const override {
        return co_image_orientation::degrees(masterOrientation);
    }
    std::optional<double> pixelWidth() const override { return _pixelWidth; }
    std::optional<double> pixelHeight() const override { return _pixelHeight; }
    std::optional<double> masterFileWidth() const override { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const override { return _masterFileHeight; }
    bool hasRawMaster() const override { return _hasRawMaster; }
    double aspectRatio() const { return capture_one_records::aspectRatio(_pixelWidth, _pixelHeight); }
    double masterAspectRatio() const {
        return capture_one_records::aspectRatio(masterPixelWidth, masterPixelHeight);
    }

    // --- HasFlags
    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }

    // "CaptureOne Version-<number> <title or nothing>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const CaptureOneVersionDefinition& other) const { return _uuid == other._uuid; }
};

// One movie (a ZIMAGE row whose ZEXP_FORMAT is "MOVIE").
class CaptureOneVideoMasterDefinition final : public VideoMasterDefinition, public PhotoMetadataEntity {
public:
    std::int64_t modelId = 0;
    std::string _uuid = "Unset";
    std::shared_ptr<const CaptureOnePhotoMetadata> metadata;
    std::optional<std::string> importUuid;
    std::optional<Date> _captureDate;
    bool _fileIsReference = false;
    std::optional<std::string> _name;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> _videoPath;
    VideoType videoFormat = VideoType::Unknown;
    std::optional<bool> isSupportedFormat;
    std::optional<double> _duration;
    std::optional<std::uint64_t> _fileSize;
    std::optional<std::string> pathLocation;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> imagePath;

    // --- CatalogObject, MasterCatalogObject
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    std::optional<std::string> projectName() const override { return std::nullopt; }

    // --- VideoMasterDefinition
    bool fileIsReference() const override { return _fileIsReference; }
    // The stored size; nothing for a size beyond the signed 64-bit range.
    std::optional<std::int64_t> fileSize() const override;
    std::optional<std::string> name() const override { return _name; }
    std::optional<std::string> videoPath() const override { return _videoPath; }
    std::optional<std::string> originalFileName() const override { return std::nullopt; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<double> duration() const override { return _duration; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<double> pixelWidth() const;
    std::optional<double> pixelHeight() const;
    double aspectRatio() const { return capture_one_records::aspectRatio(pixelWidth(), pixelHeight()); }

    // --- PhotoDefinition-like answers: the path is the video's.
    std::optional<std::string> masterPath() const { return _videoPath; }
    std::string digest() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<std::string> metadataFilePath() const override { return _videoPath; }

    // "Video 'Optional(\"<name>\")' : format=<MOV…> uuid=<uuid>" ("nil" without a name); the debug
    // text begins "C1 Video '".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneVideoMasterDefinition& other) const { return _uuid == other._uuid; }
};

// One variant of a movie.
class CaptureOneVideoVersionDefinition final : public VideoVersionDefinition,
                                               public HasFlags,
                                               public PhotoMetadataEntity {
public:
    std::int64_t modelId = 0;
    std::string _masterUuid = "Unset";
    std::string _uuid = "Unset";
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> _versionName;
    std::int64_t versionNumber = -1;
    std::optional<std::string> versionPath;
    bool isOriginal = false;
    bool _isMasterVersion = false;
    std::shared_ptr<const CaptureOnePhotoMetadata> metadata;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<double> masterFileWidth;
    std::optional<double> masterFileHeight;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<std::int64_t> masterRotation;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> masterPath;
    std::optional<std::string> thumbnailPath;
    std::optional<std::string> miniThumbnailPath;
    std::optional<std::string> previewPath;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::clear;
    std::optional<Date> lastEditedDate;
    std::optional<std::string> apversionUrl;
    std::map<CaptureOneEntity, ZVARIANTLAYERINFO> variantLayers;
    std::optional<ImageProperties> masterIOProperties;

    // --- CatalogObject, VideoVersionDefinition
    std::string uuid() const override { return _uuid; }
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<double> catalogAspectRatio() const override;
    std::optional<std::string> masterUuid() const { return _masterUuid; }
    double aspectRatio() const { return capture_one_records::aspectRatio(pixelWidth, pixelHeight); }
    double masterAspectRatio() const {
        return capture_one_records::aspectRatio(masterPixelWidth, masterPixelHeight);
    }
    std::string digest() const;

    // --- HasFlags
    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return masterIOProperties; }
    std::optional<std::string> metadataFilePath() const override { return masterPath; }

    // "C1VideoVersion-<number> <name or ?> for master <master uuid>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const CaptureOneVideoVersionDefinition& other) const { return _uuid == other._uuid; }
};

// One album; shared, so that the reader can add members after storing it.
class CaptureOneAlbumDefinition final : public AlbumDefinition {
public:
    CaptureOneAlbumDefinition(std::string uuid, std::optional<std::vector<std::string>> versionUuids,
                              std::string name, std::optional<std::string> parentUuid,
                              std::optional<std::int64_t> orderNumber)
        : _uuid(std::move(uuid)), _versionUuids(std::move(versionUuids)), _name(std::move(name)),
          _parentUuid(std::move(parentUuid)), _orderNumber(orderNumber) {}

    std::string _uuid;
    std::optional<std::vector<std::string>> _versionUuids;
    std::string _name;
    std::optional<std::string> _parentUuid;
    std::optional<std::int64_t> _orderNumber;

    std::string uuid() const override { return _uuid; }
    // Empty when the album never got a member.
    std::vector<std::string> versionUuids() const override {
        return _versionUuids.value_or(std::vector<std::string>{});
    }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }
    // Creates the list on the first member.
    void addVersionUuid(std::string uuid);

    // "Album '<name>' : size=<n> uuid=<uuid>, parentUuid=<parent or unspecified>"; the debug text
    // begins "C1 Album '".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneAlbumDefinition& other) const { return _uuid == other._uuid; }
};

// One smart album; its query is Capture One's match document.
class CaptureOneSmartAlbumDefinition final : public Organizable {
public:
    CaptureOneSmartAlbumDefinition(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                                   std::string queryString, std::optional<std::int64_t> orderNumber)
        : _uuid(std::move(uuid)), _name(std::move(name)), _parentUuid(std::move(parentUuid)),
          _queryString(std::move(queryString)), _orderNumber(orderNumber) {}
    // The album of the versions carrying one keyword.
    static std::shared_ptr<CaptureOneSmartAlbumDefinition>
    keywordAlbum(std::string name, std::string uuid, std::string_view keyword,
                 std::optional<std::string> parentUuid, std::optional<std::int64_t> orderNumber);

    std::string _uuid;
    std::string _name;
    std::optional<std::string> _parentUuid;
    std::string _queryString;
    std::optional<std::int64_t> _orderNumber;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }
    const std::string& queryString() const { return _queryString; }

    // "SmartAlbum '<name>' : uuid=<uuid>, parentUuid=<parent or unspecified>"; the debug text begins
    // "C1 Album '".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneSmartAlbumDefinition& other) const { return _uuid == other._uuid; }
};

class CaptureOneProjectDefinition final : public ProjectDefinition {
public:
    CaptureOneProjectDefinition(std::string uuid, std::optional<std::string> parentUuid, std::string name,
                                std::optional<std::int64_t> orderNumber)
        : _uuid(std::move(uuid)), _parentUuid(std::move(parentUuid)), _name(std::move(name)),
          _orderNumber(orderNumber) {}

    std::string _uuid;
    std::optional<std::string> _parentUuid;
    std::string _name;
    std::optional<std::int64_t> _orderNumber;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }

    // "CaptureOne Project '<name>' : uuid=<uuid> || parent uuid=<Optional(…) or nil>"; the debug text
    // has "CaptureOne" after the uuid and after the parent.
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneProjectDefinition& other) const { return _uuid == other._uuid; }
};

// One group of collections (no equality of its own).
class CaptureOneOrganizationFolder final : public OrganizationFolder {
public:
    CaptureOneOrganizationFolder(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                                 std::optional<std::int64_t> orderNumber)
        : _uuid(std::move(uuid)), _name(std::move(name)), _parentUuid(std::move(parentUuid)),
          _orderNumber(orderNumber) {}

    std::string _uuid;
    std::string _name;
    std::optional<std::string> _parentUuid;
    std::optional<std::int64_t> _orderNumber;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }

    // "Aperture Folder '<name>' : uuid=<uuid>" (Capture One's own text); the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

// One volume of referenced files. Its name is data: the volume's location is "/Volumes/<name>" only
// for a name that is one plain path component.
class CaptureOneFileVolume final : public FileVolume {
public:
    CaptureOneFileVolume(std::string uuid, std::optional<std::string> diskUuid, std::string name,
                         bool isOnline)
        : _uuid(std::move(uuid)), diskUuid(std::move(diskUuid)), name(std::move(name)), _isOnline(isOnline) {}

    const std::string _uuid;
    const std::optional<std::string> diskUuid;
    const std::string name;
    bool _isOnline = false;

    std::string uuid() const override { return _uuid; }
    bool isOnline() const override { return _isOnline; }
    std::optional<std::string> fileUrl() const override;
    std::optional<std::string> volumeName() const override { return name; }

    // "CaptureOne File Volume '<name>'"; the debug text adds " with url:<path>".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneFileVolume& other) const { return _uuid == other._uuid; }
    bool operator<(const CaptureOneFileVolume& other) const { return name < other.name; }
    bool operator<=(const CaptureOneFileVolume& other) const { return name <= other.name; }
    bool operator>(const CaptureOneFileVolume& other) const { return name > other.name; }
    bool operator>=(const CaptureOneFileVolume& other) const { return name >= other.name; }
};

// Hashes a record by its uuid, as its equality compares.
struct CaptureOneRecordHash {
    template <class Record>
    std::size_t operator()(const Record& record) const {
        return std::hash<std::string>()(record._uuid);
    }
};

} // namespace quor
