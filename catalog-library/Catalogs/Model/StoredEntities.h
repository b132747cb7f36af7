#pragma once

// Stored bases of the readers' masters, versions and videos: classes whose every answer is a field
// (or computed from fields), so that a reader's record derives from one, fills the fields as it reads
// and declares only what its catalog adds. They keep the field names the readers have always filled
// (`_uuid`, `_captureDate`, `_videoPath`, `importUuid`, …; a capture date is best kept with
// `takeCaptureDate`, which fills its zone, source and precision too); a field a catalog does not hold stays
// absent, which the interfaces read as "the catalog does not say".
//
// The geometry every reader computes the same way lies beside them (entity_geometry): a record turned
// by a quarter shows its stored width as its height, and a ratio is 0 when it cannot be computed.

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Base/Date.h"
#include "core/Imaging/ImageProperties.h"
#include "core/Signposts/Signposts.h"
#include "raw-bridge/CCT.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

namespace entity_geometry {

// 90 and 270 degrees exchange the sides a picture shows; nothing, or any other angle, does not.
bool isQuarterTurn(const std::optional<std::int64_t>& degrees);
// The stored height under a quarter turn, else the stored width (and the reverse).
std::optional<double> shownWidth(const std::optional<double>& width, const std::optional<double>& height,
                                 const std::optional<std::int64_t>& degrees);
std::optional<double> shownHeight(const std::optional<double>& width, const std::optional<double>& height,
                                  const std::optional<std::int64_t>& degrees);
// Width over height when both are present and the height is above 0; 0 otherwise.
double aspectRatio(const std::optional<double>& width, const std::optional<double>& height);
// A ratio of aspectRatio(), absent where it is 0 (no ratio could be computed).
std::optional<double> knownRatio(double ratio);

} // namespace entity_geometry

namespace entity_texts {

// "Optional(\"<text>\")", or "nil" for nothing: how an optional text appears in the records'
// descriptions.
std::string optionalText(const std::optional<std::string>& text);

} // namespace entity_texts

namespace entity_files {

// The file a stored path names, as this machine opens it (PathMapping), when it is a regular file: a
// device or a pipe under a catalog's name could block or change under the reader, so it is never
// opened. A name the disk holds only in another case or normal form is found as a Mac finds it
// (FoundFiles.h).
std::optional<std::filesystem::path> regularFile(std::string_view storedPath);
// The one signpost identifier of the masters' file reads, made on first use.
const OpaqueSignpostID& masterReadSignpostID();

} // namespace entity_files

// A master whose identity, kind, date, name and file size are fields. Its shown size is its file's,
// turned by rotation(); a reader that stores the shown size answers pixelWidth() and pixelHeight()
// itself.
class StoredMaster : public HasMasterFileProperties, public capture_dates::StoredCaptureDate {
public:
    StoredMaster() = default;
    explicit StoredMaster(std::string uuid) : _uuid(std::move(uuid)) {}

    std::string _uuid;
    // The display name (the file's name in the catalog).
    std::optional<std::string> name;
    // The file's size as stored, before any rotation.
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    // Bytes.
    std::optional<std::uint64_t> fileSize;
    ImageType _fileFormat = ImageType::Unknown;
    bool _isTrulyRaw = false;

    std::string uuid() const override { return _uuid; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<Date> captureInstant() const override { return keptCaptureInstant(); }
    std::optional<std::int32_t> captureZoneOffset() const override { return keptCaptureZoneOffset(); }
    capture_dates::DateSource captureDateSource() const override { return keptCaptureDateSource(); }
    capture_dates::DatePrecision captureDatePrecision() const override { return keptCaptureDatePrecision(); }
    std::optional<std::string> damagedCaptureDate() const override { return keptDamagedCaptureDate(); }
    bool captureZoneUnknown() const override { return keptCaptureZoneUnknown(); }
    std::optional<std::string> unusedCaptureZone() const override { return keptUnusedCaptureZone(); }
    bool isTrulyRaw() const override { return _isTrulyRaw; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<double> pixelWidth() const override;
    std::optional<double> pixelHeight() const override;
    std::string fileFormat() const override { return std::string(image_type::rawValue(_fileFormat)); }
    ImageType imageType() const { return _fileFormat; }
    // pixelWidth over pixelHeight, 0 when it cannot be computed.
    double aspectRatio() const;
    // Takes the pixel size of the file's image properties as read (none: the file could not be read)
    // for each side the catalog gave no size, or 0.
    void fillUnknownFileSize(const ImageProperties* read);
};

// A stored master that also keeps the preview and thumbnail files the source application made for
// it and what a read of its own file found (the file's image properties, a raw file's colour
// temperature). `Kept<T>` is how the reader keeps such a value: std::optional, or compact::RarelySet
// for a reader whose many masters mostly lack them.
template <template <class> class Kept>
class StoredMasterWithFiles : public StoredMaster {
public:
    using StoredMaster::StoredMaster;

    Kept<std::string> _thumbnailPath;
    Kept<std::string> _miniThumbnailPath;
    Kept<std::string> _previewPath;
    Kept<ImageProperties> _masterIOProperties;
    Kept<CCT> _cct;

    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<CCT> cct() const override { return _cct; }
    std::optional<ImageProperties> masterIOProperties() const override { return _masterIOProperties; }
    // The colour profile of the file's properties; nothing before they are read.
    std::optional<std::string> colorSpaceName() const {
        if (!_masterIOProperties)
            return std::nullopt;
        return _masterIOProperties->profileName();
    }
};

// A stored master of a catalog that keeps its masters as rows beside their files: the row's id, the
// master's original version, whether the file is referenced, the stored path, the import that
// brought it, the texts the catalog keeps beside the file and where the file lies. Its aspect ratio
// is absent where it cannot be computed, and a raw file's colour temperature is read from the file.
class StoredRowMaster : public StoredMasterWithFiles<std::optional> {
public:
    using StoredMasterWithFiles::StoredMasterWithFiles;

    std::int64_t modelId = 0;
    std::optional<std::string> originalVersionUuid;
    bool _fileIsReference = false;
    // The master's path as the catalog stores it.
    std::optional<std::string> path;
    std::optional<std::string> importUuid;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> imagePath;

    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    bool fileIsReference() const override { return _fileIsReference; }
    // The shown width over the shown height, absent where it cannot be computed.
    std::optional<double> catalogAspectRatio() const override {
        return entity_geometry::knownRatio(aspectRatio());
    }
    // Stores the colour temperature of the raw file (nothing for a file that is not raw or missing).
    void readRAWProperties() override { _cct = computeCCT(); }
};

// A version whose identity, master, dates, sizes and flags are fields.
class StoredVersion : public VersionDefinition, public HasFlags, public capture_dates::StoredCaptureDate {
public:
    StoredVersion() = default;
    StoredVersion(std::string uuid, std::string masterUuid)
        : _uuid(std::move(uuid)), _masterUuid(std::move(masterUuid)) {}

    std::string _uuid;
    std::string _masterUuid;
    std::optional<Date> _lastEditedDate;
    // The size of the version's (cropped) image, and of its master's file.
    std::optional<double> _pixelWidth;
    std::optional<double> _pixelHeight;
    std::optional<double> _masterFileWidth;
    std::optional<double> _masterFileHeight;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::clear;
    bool _hasRawMaster = false;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterUuid() const override { return _masterUuid; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<Date> captureInstant() const override { return keptCaptureInstant(); }
    std::optional<std::int32_t> captureZoneOffset() const override { return keptCaptureZoneOffset(); }
    capture_dates::DateSource captureDateSource() const override { return keptCaptureDateSource(); }
    capture_dates::DatePrecision captureDatePrecision() const override { return keptCaptureDatePrecision(); }
    std::optional<std::string> damagedCaptureDate() const override { return keptDamagedCaptureDate(); }
    bool captureZoneUnknown() const override { return keptCaptureZoneUnknown(); }
    std::optional<std::string> unusedCaptureZone() const override { return keptUnusedCaptureZone(); }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    std::optional<double> pixelWidth() const override { return _pixelWidth; }
    std::optional<double> pixelHeight() const override { return _pixelHeight; }
    std::optional<double> masterFileWidth() const override { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const override { return _masterFileHeight; }
    bool hasRawMaster() const override { return _hasRawMaster; }
    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }
    // pixelWidth over pixelHeight, the rotation not applied; 0 when it cannot be computed.
    double aspectRatio() const { return entity_geometry::aspectRatio(_pixelWidth, _pixelHeight); }
};

// A stored version that also keeps the preview and thumbnail files the source application made for
// it, kept as StoredMasterWithFiles keeps a master's.
template <template <class> class Kept>
class StoredVersionWithFiles : public StoredVersion {
public:
    using StoredVersion::StoredVersion;

    Kept<std::string> _thumbnailPath;
    Kept<std::string> _miniThumbnailPath;
    Kept<std::string> _previewPath;
    Kept<std::string> _fullSizePreviewPath;
    Kept<std::string> _pyramidPreviewPath;

    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::string> miniThumbnailPath() const override { return _miniThumbnailPath; }
    std::optional<std::string> fullSizePreviewPath() const override { return _fullSizePreviewPath; }
    std::optional<std::string> pyramidPreviewPath() const override { return _pyramidPreviewPath; }
};

// A stored version of a catalog that keeps its versions as rows beside their master's: its number
// among the master's versions, the path of its own file, whether it holds (enabled) adjustments and
// the stack built from them, and where its master's file lies.
class StoredRowVersion : public StoredVersionWithFiles<std::optional> {
public:
    using StoredVersionWithFiles::StoredVersionWithFiles;

    std::int64_t versionNumber = -1;
    std::optional<std::string> versionPath;
    bool hasAdjustments = false;
    bool hasEnabledAdjustments = false;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> _masterPath;
    std::shared_ptr<const ImageAdjustmentStack> _adjustments;

    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return _adjustments; }
};

// A video master whose every answer is a field. Its shown size is its frame turned by rotation().
class StoredVideoMaster : public VideoMasterDefinition, public capture_dates::StoredCaptureDate {
public:
    StoredVideoMaster() = default;
    explicit StoredVideoMaster(std::string uuid) : _uuid(std::move(uuid)) {}

    // The catalog's integer id of the video.
    std::int64_t modelId = 0;
    std::string _uuid;
    std::optional<std::string> importUuid;
    bool _fileIsReference = false;
    std::optional<std::string> _name;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    // The absolute path of the video file.
    std::optional<std::string> _videoPath;
    VideoType videoFormat = VideoType::Unknown;
    std::optional<bool> isSupportedFormat;
    // Seconds.
    std::optional<double> _duration;
    // Bytes.
    std::optional<std::uint64_t> _fileSize;
    std::optional<std::string> _projectName;
    // The frame size of the video file as the catalog stores it.
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<std::int64_t> _rotation;
    // The folder of imagePath, and the file's path as the catalog stores it.
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> imagePath;

    // --- CatalogObject, MasterCatalogObject
    std::string uuid() const override { return _uuid; }
    // The last component of the video's path; nothing without a path.
    std::optional<std::string> fileName() const override;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<Date> captureInstant() const override { return keptCaptureInstant(); }
    std::optional<std::int32_t> captureZoneOffset() const override { return keptCaptureZoneOffset(); }
    capture_dates::DateSource captureDateSource() const override { return keptCaptureDateSource(); }
    capture_dates::DatePrecision captureDatePrecision() const override { return keptCaptureDatePrecision(); }
    std::optional<std::string> damagedCaptureDate() const override { return keptDamagedCaptureDate(); }
    bool captureZoneUnknown() const override { return keptCaptureZoneUnknown(); }
    std::optional<std::string> unusedCaptureZone() const override { return keptUnusedCaptureZone(); }
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    std::optional<std::string> projectName() const override { return _projectName; }

    // --- VideoMasterDefinition
    bool fileIsReference() const override { return _fileIsReference; }
    // The stored size; nothing for a size beyond the signed 64-bit range.
    std::optional<std::int64_t> fileSize() const override;
    std::optional<std::string> name() const override { return _name; }
    std::optional<std::string> videoPath() const override { return _videoPath; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<double> duration() const override { return _duration; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }

    // --- PhotoDefinition-like answers: the path is the video's.
    std::optional<std::string> masterPath() const { return _videoPath; }
    // The frame turned by rotation() (exchanged for 90 and 270 degrees), and its ratio (0 when it
    // cannot be computed).
    std::optional<double> pixelWidth() const;
    std::optional<double> pixelHeight() const;
    double aspectRatio() const;

    // "Video 'Optional(\"<name>\")' : format=<MOV…> uuid=<uuid>" ("nil" without a name).
    std::string description() const;
};

// A video version whose every answer is a field: the version of a video, or a copy of it, as the
// catalog stores its name, number, sizes and rotations, its preview files and its flags.
class StoredVideoVersion : public VideoVersionDefinition, public HasFlags {
public:
    StoredVideoVersion() = default;
    StoredVideoVersion(std::string uuid, std::string masterUuid)
        : _masterUuid(std::move(masterUuid)), _uuid(std::move(uuid)) {}

    // The catalog's integer id of the version.
    std::int64_t modelId = 0;
    std::string _masterUuid;
    std::string _uuid;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> _versionName;
    std::int64_t versionNumber = -1;
    std::optional<std::string> versionPath;
    bool isOriginal = false;
    // The version's size, and its master's file size and rotation.
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<double> masterFileWidth;
    std::optional<double> masterFileHeight;
    std::optional<std::int64_t> masterRotation;
    std::optional<std::string> imageEnclosingFolderPath;
    std::optional<std::string> thumbnailPath;
    std::optional<std::string> miniThumbnailPath;
    std::optional<std::string> previewPath;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::clear;
    std::optional<Date> lastEditedDate;

    // --- CatalogObject, VideoVersionDefinition
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }

    // --- HasFlags
    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }

    // pixelWidth over pixelHeight, the rotation not applied; 0 when it cannot be computed.
    double aspectRatio() const { return entity_geometry::aspectRatio(pixelWidth, pixelHeight); }

    // "<kind>-<version number> <name, or ?> for master <master uuid>".
    std::string numberedDescription(std::string_view kind) const;
};

} // namespace quor
