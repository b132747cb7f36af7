#pragma once

// The entities every Luminar reader (Luminar 4, AI and Neo) hands out: the disk volumes of the
// catalog, its import sessions, its albums, its masters (image files) and their one version each.
// Everything else sees them through the neutral entity interfaces. Each compares and hashes by its
// uuid alone, so two values built from one row at different times are equal.
//
// The texts the entities write for logs keep the prefixes "Luminar4/AI", "Luminar4" and "L4" for every
// Luminar generation, Neo included.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "catalog-library/Metadata/EntityWithPhotoMetadata.h"
#include "core/Base/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The rules the Luminar entities compute their geometry and paths by.
namespace luminar_rules {

// TopLeft and TopRight 0, BottomRight and BottomLeft 180, LeftTop and RightTop 90, RightBottom and
// LeftBottom 270; nothing without an orientation.
std::optional<std::int64_t> rotation(const std::optional<EXIFOrientation>& orientation);
// The four orientations that turn the picture by a quarter (LeftTop to LeftBottom) swap width and
// height.
bool swapsSides(const std::optional<EXIFOrientation>& orientation);
// The orientation of an EXIF code 1 to 8; nothing for any other code.
std::optional<EXIFOrientation> orientationFromCode(std::int64_t code);

// The path of a volume's root: "/" joined with the mount point, standardised lexically, so "Photos",
// "/Photos" and "/Photos/" give "/Photos", and "" gives "/".
std::string volumeRootPath(std::string_view mountPoint);
// A mount point of a Windows volume: a drive letter and a colon, or any backslash.
bool isWindowsMountPoint(std::string_view mountPoint);
// The full path of a `paths` row: the volume root of its mount point joined with `path_wide_ch`,
// standardised lexically. A mount point stored without its leading separator still gives an absolute
// path.
std::string folderPath(std::string_view mountPoint, std::string_view folder);

} // namespace luminar_rules

// The JSON description of a volume (`volumes.info_wide_ch`), as Luminar writes it (and so the writer).
struct LuminarVolumeInfo {
    static constexpr std::string_view mountPointKey = "kMountPointSerializationKey";
    static constexpr std::string_view volumeUUIDKey = "kVolumeUUIDSerializationKey";
    static constexpr std::string_view bsdNameKey = "kBSDNameSerializationKey";
    static constexpr std::string_view internalKey = "kIsInternalSerializationKey";
    static constexpr std::string_view ejectableKey = "kEjectableSerializationKey";
    // Written by the writer, never read ("Sensetive" as Luminar spells it).
    static constexpr std::string_view keySensitiveKey = "kIsKeySensetiveSerializationKey";
    // Texts longer, or nested deeper, are not read (they are no volume description).
    static constexpr std::size_t maximumBytes = 64 * 1024;
    static constexpr std::size_t maximumDepth = 32;

    enum class Status { object, notJSON, notObject };
    Status status = Status::notJSON;
    // Why the text is not JSON (status notJSON).
    std::string error;
    // Whether the object has the mount-point key at all, and its value when that is a text.
    bool hasMountPoint = false;
    std::optional<std::string> mountPoint;
    // The other keys, each absent when missing or of another type.
    std::optional<std::string> volumeUUID;
    std::optional<std::string> bsdName;
    std::optional<bool> internalDrive;
    std::optional<bool> ejectableDrive;

    static LuminarVolumeInfo parse(std::string_view text);
};

// One volume of the catalog's `volumes` table.
class LuminarFileVolume final : public FileVolume {
public:
    LuminarFileVolume(std::string uuid, std::optional<std::string> bsdName,
                      std::optional<std::string> volumeUUID, std::string mountPoint);

    // The volume of a `volumes` row, or nothing: for an info text that is not JSON (logged at error
    // level), one without a mount point or whose mount point is not a text (logged), or one that is
    // not a JSON object (not logged). `isOnline` is whether anything exists at the volume's root as
    // this machine reaches it, tested now ("/Volumes/<name>" through the volume's mount point here).
    static std::optional<LuminarFileVolume> make(const LuminarVolume& row);

    std::string _uuid;
    std::optional<std::string> bsdName;
    std::optional<std::string> _volumeUUID;
    std::string mountPoint;
    std::optional<bool> internalDrive;
    std::optional<bool> ejectableDrive;
    bool _isOnline;
    // A Windows drive ("C:\\", "D:/"): a catalog made on Windows names it, and no path here reaches it,
    // so the volume is offline and never looked up under "/".
    bool windowsDrive = false;
    std::int64_t _id_int_64;

    // The volume's root (luminar_rules::volumeRootPath of the mount point).
    std::string urlPath() const;

    // --- CatalogObject, FileVolume
    std::string uuid() const override { return _uuid; }
    bool isOnline() const override { return _isOnline; }
    std::optional<std::string> fileUrl() const override { return urlPath(); }
    std::optional<std::string> volumeUUID() const override { return _volumeUUID; }

    // "Luminar File Volume at '<mount point>'"
    std::string description() const;
    // "Luminar File Volume at [<root>] (bsd = <name or ->, uuid = <uuid>, internal = <yes|no|->,
    // ejectable = <yes|no|->, isOnline = <yes|no>" (no closing parenthesis).
    std::string debugDescription() const;

    bool operator==(const LuminarFileVolume& other) const { return _uuid == other._uuid; }
};

// Orders volumes by BSD name, a volume without one counting as "-". It looks at another field than
// equality does (two volumes of one BSD name are neither ordered nor equal), so it is a named
// ordering, not operator<.
struct LuminarFileVolumeBSDNameOrder {
    bool operator()(const LuminarFileVolume& a, const LuminarFileVolume& b) const;
};

// One import session; its uuid is "L4Import_<import date in Unix seconds>_<import index>".
class LuminarImportDefinition final : public StoredImportSession {
public:
    LuminarImportDefinition(std::string uuid, std::int64_t index_local, std::optional<Date> importDate)
        : StoredImportSession(std::move(uuid), importDate), index_local(index_local) {}

    std::int64_t index_local;

    // "Luminar Import Definition <index>: uuid=<uuid> date=<UTC yyyy-MM-ddTHH:mm:ss.SSSZ or nil>"
    std::string description() const;
};

// One album (a `filters` row). Luminar albums are never nested and never a root. Shared by reference:
// the reader fills its members completely before handing it out.
class LuminarAlbumDefinition : public AlbumDefinition, public StoredOrganizable {
public:
    LuminarAlbumDefinition(std::int64_t id_int_64, std::string uuid, std::string name)
        : StoredOrganizable(std::move(uuid), std::move(name)), _id_int_64(id_int_64) {}

    std::int64_t _id_int_64;
    std::vector<std::string> _versionsUuids;

    std::vector<std::string> versionUuids() const override { return _versionsUuids; }

    // "L4AlbumDefinition: name=<name> image_count=<members>"
    virtual std::string description() const;
    // "L4AlbumDefinition: id=<row id> name=<name> image_count=<members>"
    virtual std::string debugDescription() const;

    bool operator==(const LuminarAlbumDefinition& other) const { return _uuid == other._uuid; }
};

// One master: an `images` row and the file it names. Master scanning fills it; readIOProperties() and
// readRAWProperties() complete it from the file.
//
// A scan holds one master and one version per image of the catalog: the fields the scan never or
// rarely sets are kept off the record (compact::RarelySet), and the path and import session texts are shared
// (compact::SharedText) by the master, its version and, for the session, every master of that import.
class LuminarMasterDefinition final
    : public StoredMasterWithFiles<compact::RarelySet>,
      public EntityWithPhotoMetadata<LuminarPhotoMetadata, MetadataEntityKind::master> {
public:
    // Raw until the scan tells otherwise.
    LuminarMasterDefinition();

    // Beside the stored base's small fields, in the word they leave.
    bool currentStateIsOriginal;
    std::int64_t id_int_64 = -1;
    // A path text kept by master scanning; nothing answers it.
    compact::SharedText path;
    compact::SharedText importUuid;
    compact::RarelySet<Date> importDate;
    compact::RarelySet<Date> modificationDate;
    std::optional<Date> lastEditedDate;
    compact::SharedText _masterPath;
    // Set for a master with an edit state only.
    compact::RarelySet<std::string> currentStateUuid;
    std::optional<EXIFOrientation> orientation;

    // --- CatalogObject, PhotoDefinition, MasterCatalogObject
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::optional<std::string> fileName() const override;
    std::optional<std::string> importSessionUuid() const override { return importUuid; }
    // MD5 of "LuminarMasterDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;

    // --- MasterDefinition: the shown size is the file's, the quarter turns swapping the sides.
    // Every Luminar master is a file the catalog refers to.
    bool fileIsReference() const override { return true; }
    std::optional<std::int64_t> rotation() const override { return luminar_rules::rotation(orientation); }
    // The caption and copyright of the metadata; nothing without.
    std::optional<std::string> caption() const;
    std::optional<std::string> copyright() const;

    // --- HasMasterFileProperties
    // Reads the file's image properties once, when they are not read yet, the file's size or
    // orientation is not known and the master has a path; the file is opened only when it is a
    // regular file (as this machine reaches it). The properties' EXIF orientation (1 to 8, else
    // nothing) replaces the master's; the sizes stay as the catalog gave them. `deep` changes
    // nothing.
    void readIOProperties(bool deep) override;
    // Computes the raw file's colour temperature into `_cct`, replacing what was there also when
    // nothing comes back (logged at warning level). A file that is not a regular one gives nothing.
    void readRAWProperties() override;

    // --- PhotoMetadataEntity
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return _masterIOProperties; }

    // "Luminar4/AI Master <name or Unnamed>"
    std::string description() const;
    // "Luminar4/AI master <name> state:[<state or ???>] Geometry:[↔︎:<w> ↕︎:<h> ∡:<rotation or
    // 999>] File:[↔︎:<w> ↕︎:<h>] Reference:[yes]", sizes as the shortest double text (0.0 when
    // absent).
    std::string debugDescription() const;

    bool operator==(const LuminarMasterDefinition& other) const { return _uuid == other._uuid; }
};

// The one version of a master; its uuid is the master's followed by "-MV". Kept small as the master
// is: the fields the reader never or rarely sets are off the record, the master's path is shared.
class LuminarVersionDefinition final
    : public StoredVersionWithFiles<compact::RarelySet>,
      public EntityWithPhotoMetadata<LuminarPhotoMetadata, MetadataEntityKind::version> {
public:
    explicit LuminarVersionDefinition(std::string masterUuid);

    compact::RarelySet<std::string> caption;
    compact::RarelySet<std::string> copyright;
    std::optional<std::string> _versionName;
    // The file name of the image in the catalog it was migrated from, when the migration database
    // keeps one; nothing answers it.
    compact::RarelySet<std::string> originalFileName;
    std::optional<std::int64_t> _masterRotation;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    compact::RarelySet<double> masterAspectRatio;
    // `_pixelWidth` and `_pixelHeight` are the size of the edited (cropped) image.
    std::optional<EXIFOrientation> orientation;
    compact::SharedText _masterPath;
    // `_pyramidPreviewPath` is set only where the preview cache holds the version's preview.
    std::shared_ptr<const ImageAdjustmentStack> _adjustments;

    // --- PhotoDefinition
    std::optional<std::string> masterPath() const override { return _masterPath; }
    // MD5 of "LuminarVersionDigest" + uuid, lower-case hexadecimal.
    std::string digest() const;
    // The edit state its Luminar stack was built from; "__NO_STATE_ID__" without such a stack.
    std::string stateId() const;

    // --- VersionDefinition
    std::optional<std::string> versionName() const override { return _versionName; }
    // Every Luminar version is its master's own (there is one per master).
    bool isMasterVersion() const override { return true; }
    std::int64_t versionNumber() const { return 0; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }
    std::optional<std::int64_t> rotation() const override { return luminar_rules::rotation(orientation); }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return _adjustments; }

    // --- PhotoMetadataEntity
    std::optional<EXIFOrientation> metadataOrientation() const override { return orientation; }

    // "Luminar4 Version-0 <version name>" (both texts alike).
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const LuminarVersionDefinition& other) const { return _uuid == other._uuid; }
};

} // namespace quor

// Hashed by uuid alone, as they compare.
template <>
struct std::hash<quor::LuminarFileVolume> : quor::StoredUuidHash {};
template <>
struct std::hash<quor::LuminarAlbumDefinition> : quor::StoredUuidHash {};
template <>
struct std::hash<quor::LuminarMasterDefinition> : quor::StoredUuidHash {};
template <>
struct std::hash<quor::LuminarVersionDefinition> : quor::StoredUuidHash {};
