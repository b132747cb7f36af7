#pragma once

// The application-neutral entities of a catalog: what every reader hands out and every writer
// reads. Each is an abstract class; a reader's own records implement them. Requirements are pure
// virtual, properties a reader may not know have virtual defaults answering "nothing".
//
// Entities are handed out as std::shared_ptr and compare and hash by their `uuid` (use
// CatalogObjectHash / CatalogObjectEqual in containers). The interfaces use virtual inheritance so
// a record can implement several of them (a master is both a MasterCatalogObject and a
// PhotoDefinition) with one CatalogObject underneath; query them with std::dynamic_pointer_cast.
//
// The derived values every reader would compute the same way (best thumbnail, pixel size read from
// the file, EXIF orientation, colour temperature of a raw file, the volume holding a file, …) are
// virtual defaults built on the requirements; a reader that knows better overrides them. The
// computations themselves are in CatalogEntityDefaults.

#include "catalog-library/Catalogs/Model/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CaptureDateFacts.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "core/Base/Date.h"
#include "core/Geometry/Rotation90.h"
#include "core/Imaging/ImageSource.h"
#include "core/Sizes/ThumbnailsSize.h"
#include "raw-bridge/RawWhiteBalance.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

// Marker of every record a writer creates (GenericEntity, …).
class CatalogEntity {
public:
    virtual ~CatalogEntity() = default;
};

// Any entity of a catalog.
class CatalogObject {
public:
    virtual ~CatalogObject() = default;
    // The identifier under which the entity is registered, looked up and compared.
    virtual std::string uuid() const = 0;
};

// Entities compare and hash by uuid.
bool sameEntity(const CatalogObject& a, const CatalogObject& b);
struct CatalogObjectHash {
    std::size_t operator()(const std::shared_ptr<const CatalogObject>& object) const;
};
struct CatalogObjectEqual {
    bool operator()(const std::shared_ptr<const CatalogObject>& a,
                    const std::shared_ptr<const CatalogObject>& b) const;
};

// A master or video master: something stored in a file.
class MasterCatalogObject : public virtual CatalogObject {
public:
    // The file name (last path component) of the object's file.
    virtual std::optional<std::string> fileName() const = 0;
    // When the photo or video was taken, as the photographer's wall clock showed it: a Date whose UTC
    // calendar fields are that wall clock (read it in UTC, never in this machine's zone); the export
    // layouts file copies by it (CaptureDates.h).
    virtual std::optional<Date> captureDate() const { return std::nullopt; }
    // The instant captureDate() stands for, which the date rule judges: the wall clock moved by the
    // zone where the source records one (captureZoneOffset()), else the date itself.
    virtual std::optional<Date> captureInstant() const { return captureDate(); }
    // The seconds east of UTC of the zone the photo was taken in, at its instant, where the source
    // records the zone; nothing where it stores only a wall clock or only an instant.
    virtual std::optional<std::int32_t> captureZoneOffset() const { return std::nullopt; }
    // Where captureDate() came from (the library's own date, the camera's time stamp, or the date the
    // photo was added standing in for one), and whether it is a day only.
    virtual capture_dates::DateSource captureDateSource() const { return capture_dates::DateSource::library; }
    virtual capture_dates::DatePrecision captureDatePrecision() const {
        return capture_dates::DatePrecision::seconds;
    }
    // A date of when the object was taken that the catalog stores but that cannot be one, as the report
    // shows it ("3914190-11-26", "NaN"): the reader left it out (captureDate() is the reader's next
    // date, if any), and each writer names the object with it.
    virtual std::optional<std::string> damagedCaptureDate() const { return std::nullopt; }
    // Whether captureDate() is a moment the catalog keeps without its zone, read in UTC: the wall clock
    // of UTC, which need not be the one the photographer saw.
    virtual bool captureZoneUnknown() const { return false; }
    // A zone the catalog stores for the date that is no zone of the world (or no zone of that name),
    // as the report shows it ("'GMT+23:59'", "UTC+23:59:59"): the reader read the date without it, and
    // each writer names the object with it.
    virtual std::optional<std::string> unusedCaptureZone() const { return std::nullopt; }
    // The identifier of the import session that brought the object into the catalog.
    virtual std::optional<std::string> importSessionUuid() const { return std::nullopt; }
    // The name of the project the object belongs to.
    virtual std::optional<std::string> projectName() const { return std::nullopt; }
};

class PhotoDefinition : public virtual CatalogObject {
public:
    // The full path of the master's image file.
    virtual std::optional<std::string> masterPath() const = 0;

    // The name of the volume holding the file; nothing without path or when the volume cannot be
    // told.
    virtual std::optional<std::string> volumeName() const;
    // The last component of the file's path.
    virtual std::optional<std::string> fileName() const;
};

// The image file chosen as a master's thumbnail, opened.
struct BestThumbnail {
    std::string path;
    std::shared_ptr<ImageSource> source;
};

// One master (original image file) of a source catalog.
class MasterDefinition : public virtual MasterCatalogObject, public virtual PhotoDefinition {
public:
    // The file name of the master's file (a master answers it itself).
    std::optional<std::string> fileName() const override = 0;
    // The file is a raw camera file.
    virtual bool isTrulyRaw() const = 0;
    // The file lies outside the catalog's own storage (the catalog only refers to it).
    virtual bool fileIsReference() const { return false; }
    // The full path of the second file of a raw + JPEG pair the catalog keeps as this one photo (the
    // JPEG of a raw master, the raw file of a JPEG one); nothing for a photo of one file. A
    // destination that cannot keep the pair as one photo writes that file as a photo of its own
    // (PairedFiles.h).
    virtual std::optional<std::string> pairedFilePath() const { return std::nullopt; }
    // The name the photographer knows that second file by: the stem of this photo's preferred file
    // name with the second file's own extension ("IMG_1994.JPG" beside "IMG_1994.CR2"), so that both
    // files of a pair share one stem wherever they are written, whatever the source calls them on its
    // disk; nothing for a photo of one file. A reader whose second file has an original name of its
    // own answers it.
    virtual std::optional<std::string> pairedFileName() const;
    // Full paths of preview and thumbnail files the source application made.
    virtual std::optional<std::string> previewPath() const { return std::nullopt; }
    virtual std::optional<std::string> thumbnailPath() const { return std::nullopt; }
    virtual std::optional<std::string> miniThumbnailPath() const { return std::nullopt; }
    // Rotation in whole degrees.
    virtual std::optional<std::int64_t> rotation() const { return std::nullopt; }
    // The file name the master had when imported; absent for readers that do not know it.
    virtual std::optional<std::string> originalFileName() const { return std::nullopt; }
    // The size of the file's image as stored.
    virtual std::optional<double> fileWidth() const { return std::nullopt; }
    virtual std::optional<double> fileHeight() const { return std::nullopt; }
    // The pixel size the catalog knows.
    virtual std::optional<double> pixelWidth() const { return std::nullopt; }
    virtual std::optional<double> pixelHeight() const { return std::nullopt; }
    // The text of the file's image kind ("RAW", "JPEG", "DNG", …); "Unknown" when not known.
    virtual std::string fileFormat() const { return "Unknown"; }
    // The stored colour temperature of the master's raw file.
    virtual std::optional<CCT> cct() const { return std::nullopt; }
    // Width over height of the image as the catalog shows it; by default the file's, when both sides
    // are known and above 0.
    virtual std::optional<double> catalogAspectRatio() const;

    // The name the report and every destination give the photo: its preferred file name, or
    // "Master(uuid:" and the uuid when there is none (no closing parenthesis). Never a name a
    // library gave the file for itself when the photographer's own is known.
    std::string defaultDescription() const;
    // The original file name (the one the photographer gave it), else the file name.
    std::optional<std::string> preferredFileName() const;
    // 90, 180, 270 give their quarter turns; anything else (0, absent, 450, -90) no rotation.
    Rotation90 quarterTurn() const;

    // The same quarter turn as quarterTurn().
    virtual Rotation90 rotation90() const;
    // The EXIF orientation of the rotation: 90 → 6, 180 → 3, 270 → 8, anything else 1.
    virtual std::int64_t exifOrientation() const;
    // The first of the mini thumbnail, thumbnail and preview files that exists, opens as an image and
    // whose longer side is at least the size's edge (16 without size); raw files other than DNG are
    // never chosen.
    virtual std::optional<BestThumbnail> bestThumbnail(std::optional<ThumbnailsSize> size) const;
    // "RAW (6000 x 4000px)", or "RAW (? x ? px)" without both file sizes.
    virtual std::string sizeDescription() const;
    // The file width, height or rotation is missing.
    virtual bool hasIncompleteFileGeometry() const;
    // The pixel width and height of the master's file as read from the file; each absent when
    // unknown.
    virtual std::pair<std::optional<double>, std::optional<double>> imageFileSize() const;
    // The stored pixel width (height), else the one of the master's cached file properties, else the
    // one read from the file.
    virtual std::optional<double> resolvedPixelWidth() const;
    virtual std::optional<double> resolvedPixelHeight() const;
    // (pixelWidth, pixelHeight) and (fileWidth, fileHeight), when both are present.
    virtual std::optional<std::pair<double, double>> pixelSize() const;
    virtual std::optional<std::pair<double, double>> fileSizePair() const;
    // The as-shot colour temperature of the master's raw file, computed from the file; nothing for a
    // master that is not raw, a HEIC or HEIF file or a missing file. Changes nothing on the master.
    virtual std::optional<CCT> computeCCT() const;
    // The three camera multipliers of the stored colour temperature, then 1; nothing without path or
    // stored value.
    virtual std::optional<std::array<double, 4>> asShotCameraMultipliers() const;
};

// A master whose file the reader inspects on disk.
class HasMasterFileProperties : public virtual MasterDefinition {
public:
    // Reads the raw file's properties (its colour temperature, from computeCCT()) into the master.
    virtual void readRAWProperties() = 0;
    // The image properties of the master's file, as far as already read.
    virtual std::optional<ImageProperties> masterIOProperties() const { return std::nullopt; }
    // Reads the image properties of the master's file into the master; a master that has nothing more
    // to read keeps the default, which does nothing.
    virtual void readIOProperties(bool /*deep*/) {}
};

// One version (an edit of a master).
class VersionDefinition : public virtual PhotoDefinition {
public:
    virtual bool isMasterVersion() const = 0;
    // The identifier of the version's master.
    virtual std::optional<std::string> masterUuid() const { return std::nullopt; }
    virtual std::optional<std::string> versionName() const { return std::nullopt; }
    // When the version was taken, when it carries a date of its own; its instant and a stored date that
    // cannot be one, as a master's (MasterCatalogObject).
    virtual std::optional<Date> captureDate() const { return std::nullopt; }
    virtual std::optional<Date> captureInstant() const { return captureDate(); }
    virtual std::optional<std::int32_t> captureZoneOffset() const { return std::nullopt; }
    virtual capture_dates::DateSource captureDateSource() const { return capture_dates::DateSource::library; }
    virtual capture_dates::DatePrecision captureDatePrecision() const {
        return capture_dates::DatePrecision::seconds;
    }
    virtual std::optional<std::string> damagedCaptureDate() const { return std::nullopt; }
    virtual bool captureZoneUnknown() const { return false; }
    virtual std::optional<std::string> unusedCaptureZone() const { return std::nullopt; }
    // When the version was last edited, when the source keeps it.
    virtual std::optional<Date> lastEditedDate() const { return std::nullopt; }
    virtual std::shared_ptr<const ImageAdjustmentStack> adjustments() const { return nullptr; }
    // Full paths of the application's preview files of the version.
    virtual std::optional<std::string> previewPath() const { return std::nullopt; }
    virtual std::optional<std::string> thumbnailPath() const { return std::nullopt; }
    virtual std::optional<std::string> miniThumbnailPath() const { return std::nullopt; }
    virtual std::optional<std::string> fullSizePreviewPath() const { return std::nullopt; }
    virtual std::optional<std::string> pyramidPreviewPath() const { return std::nullopt; }
    // Whole degrees of the version, and of its master.
    virtual std::optional<std::int64_t> rotation() const { return std::nullopt; }
    virtual std::optional<std::int64_t> masterRotation() const { return std::nullopt; }
    virtual std::optional<double> pixelWidth() const { return std::nullopt; }
    virtual std::optional<double> pixelHeight() const { return std::nullopt; }
    // The size of the master's file, and whether the master is a raw file.
    virtual std::optional<double> masterFileWidth() const { return std::nullopt; }
    virtual std::optional<double> masterFileHeight() const { return std::nullopt; }
    virtual bool hasRawMaster() const { return false; }

    // The larger of pixel width and height; absent when either is.
    std::optional<double> longEdge() const;
    Rotation90 quarterTurn() const;
    // At least one preview path is present.
    bool hasPreviewPath() const;

    // (pixelWidth, pixelHeight) when both are present.
    virtual std::optional<std::pair<double, double>> pixelSize() const;
    // A stack holding only the version's geometry: the master file's size (0 where absent), whether
    // the master is raw, the master's and the version's rotations (0 where absent), both flags false.
    // `keepingGeometry` also copies the crop, straighten and flip of the version's own stack.
    EmptyImageAdjustmentStack makeEmptyAdjustmentStack(bool keepingGeometry = false) const;
    // The stack of the version as first imported (its geometry without crop, straighten or flip), and
    // the same with the version's crop, straighten and flip: the first two states of an edit history.
    EmptyImageAdjustmentStack uneditedAdjustmentStack() const;
    EmptyImageAdjustmentStack geometryAdjustmentStack() const;
};

class VideoMasterDefinition : public virtual MasterCatalogObject {
public:
    // The file lies outside the catalog's own storage.
    virtual bool fileIsReference() const = 0;
    // Bytes.
    virtual std::optional<std::int64_t> fileSize() const { return std::nullopt; }
    virtual std::optional<std::string> name() const { return std::nullopt; }
    virtual std::optional<std::string> videoPath() const = 0;
    virtual std::optional<std::string> originalFileName() const { return std::nullopt; }
    // Rotation in whole degrees.
    virtual std::optional<std::int64_t> rotation() const { return std::nullopt; }
    // Seconds.
    virtual std::optional<double> duration() const { return std::nullopt; }
    // The frame size of the video file.
    virtual std::optional<double> fileWidth() const { return std::nullopt; }
    virtual std::optional<double> fileHeight() const { return std::nullopt; }

    std::optional<std::string> preferredFileName() const;
    // The video's name in the report, as a master's: its preferred file name, or "Master(uuid:" and
    // the uuid when there is none.
    std::string defaultDescription() const;
    // Exactly 90, 180 or 270 give their quarter turns; anything else no rotation.
    virtual Rotation90 rotation90() const;
};

class VideoVersionDefinition : public virtual CatalogObject {
public:
    virtual bool isMasterVersion() const = 0;
    virtual std::optional<std::string> versionName() const { return std::nullopt; }
    // Width over height of the frame as the catalog shows it.
    virtual std::optional<double> catalogAspectRatio() const { return std::nullopt; }
    // Rotation in whole degrees.
    virtual std::optional<std::int64_t> rotation() const { return std::nullopt; }

    // Exactly 90, 180 or 270 give their quarter turns; anything else no rotation.
    virtual Rotation90 rotation90() const;
};

// Capability of a version or video version that carries a pick flag and a colour label.
class HasFlags {
public:
    virtual ~HasFlags() = default;
    virtual PhotoStatusFlag flagStatus() const = 0;
    virtual PhotoColorTag colorTag() const = 0;
};

// Which of its catalog's trees an album, project or folder lies at the top of, when the catalog keeps
// the albums' and the projects' trees apart.
enum class OrganizableRootType { unset, albums, projects };

class Organizable;

// Walks the parent links of a catalog's albums, projects and folders.
class OrganizablePathResolver {
public:
    virtual ~OrganizablePathResolver() = default;
    // The items from the outermost ancestor down to the item (the item itself last when
    // `includingSelf`); empty for an unknown uuid.
    virtual std::vector<std::shared_ptr<Organizable>> ancestors(const std::string& uuid,
                                                                bool includingSelf) const = 0;
    virtual std::shared_ptr<Organizable> root() const = 0;
    virtual bool hasChildren(const Organizable& item) const = 0;
};

// An album, project or folder.
class Organizable : public virtual CatalogObject {
public:
    // The folder or project that contains the item; absent at the top level.
    virtual std::optional<std::string> parentUuid() const = 0;
    virtual std::string name() const = 0;
    // Position among its siblings.
    virtual std::optional<std::int64_t> orderNumber() const { return std::nullopt; }
    virtual OrganizableRootType typeOfRoot() const { return OrganizableRootType::unset; }

    // The resolver's path of this item; empty without resolver.
    std::vector<std::shared_ptr<Organizable>> path(const OrganizablePathResolver* resolver,
                                                   bool includingSelf) const;
};

class AlbumDefinition : public virtual Organizable {
public:
    // The identifiers of the album's versions.
    virtual std::vector<std::string> versionUuids() const = 0;
};

class ProjectDefinition : public virtual Organizable {};

class OrganizationFolder : public virtual Organizable {};

class StackDefinition : public virtual CatalogObject {
public:
    // The identifiers of the stack's versions, in stack order.
    virtual std::vector<std::string> versionUuids() const = 0;
};

// A reader's record of a disk volume holding files.
class FileVolume : public virtual CatalogObject {
public:
    virtual bool isOnline() const = 0;
    virtual std::optional<std::string> fileUrl() const = 0;
    // The file system's UUID text, when the catalog recorded one; most catalogs know volumes only by
    // name.
    virtual std::optional<std::string> volumeUUID() const { return std::nullopt; }
    // The name the catalog gives the volume, shown to the user; absent when only its location is known.
    virtual std::optional<std::string> volumeName() const { return std::nullopt; }
};

} // namespace quor
