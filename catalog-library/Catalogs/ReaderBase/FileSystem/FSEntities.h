#pragma once

// The entities of catalogs read from the file system (plain folder trees, takeouts): records that know
// only a file's path, its modification date, a change signature and the metadata read from the file.
// The interfaces below answer the whole master, version and video contract from those few facts; no
// answer touches the disk, so every answer is cheap and the same on every call.
//
// The metadata block is held as a shared immutable value (`FSPhotoMetadataRef`): a record copied or
// handed out never sees a later change of another copy, because a change replaces the block.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {

// The metadata block a file-system record carries.
class FSPhotoMetadata : public FSPhotoMetadataRecord {
public:
    virtual std::optional<std::string> title() const = 0;
    virtual std::optional<std::string> caption() const = 0;
    virtual std::optional<std::string> rights() const = 0;
    virtual std::optional<std::string> creator() const = 0;
    virtual std::optional<std::string> usageTerms() const = 0;
    virtual std::optional<std::int64_t> rating() const = 0;
    virtual std::optional<bool> favorite() const = 0;
    virtual const std::optional<EXIF>& exif() const = 0;
    virtual const std::optional<IPTC>& iptc() const = 0;
    // The caption, or the empty text.
    virtual std::string description() const { return caption().value_or(""); }
};
using FSPhotoMetadataRef = std::shared_ptr<const FSPhotoMetadata>;

// The rules every file-system record computes its geometry and texts by.
namespace fs_rules {
// 0/180/90/270 degrees of an EXIF orientation; absent without orientation.
std::optional<std::int64_t> rotationDegrees(const std::optional<EXIFOrientation>& orientation);
// Width and height after the rotation: a quarter turn of 90 or 270 degrees swaps them.
std::pair<std::optional<double>, std::optional<double>>
swapped(std::optional<double> width, std::optional<double> height, std::optional<std::int64_t> rotation);
// width / height; 0 when either is absent or the height is not positive.
double aspectRatio(std::optional<double> width, std::optional<double> height);
// "sRGB IEC61966-2.1" for sRGB, the empty text for the other known spaces, absent without one.
std::optional<std::string> colorSpaceName(const FSPhotoMetadataRef& metadata);
// The lower-case hexadecimal MD5 of the prefix directly followed by the identifier.
std::string digest(std::string_view prefix, const std::string& uuid);
// The EXIF block of a record's metadata, when both are present.
const EXIF* exifOf(const FSPhotoMetadataRef& metadata);
std::string lastComponent(std::string_view path);
// The name of the folder holding the file at `path`: a file's project in a folder tree, so a file at
// the top of the source gets the source folder's own name. Absent for a bare name or a file directly
// in the file system's root.
std::optional<std::string> holdingFolderName(std::string_view path);
} // namespace fs_rules

// A master read from a file.
class FSMasterDefinition : public virtual HasMasterFileProperties, public PhotoMetadataEntity {
public:
    // The file's path, kept as text (a parsed path costs allocations per component).
    virtual const std::string& filePath() const = 0;
    std::filesystem::path url() const { return filePath(); }
    virtual void setUrl(std::filesystem::path url) = 0;
    virtual std::optional<Date> lastEditedDate() const = 0;
    virtual void setLastEditedDate(std::optional<Date> date) = 0;
    virtual std::optional<std::string> signature() const = 0;
    virtual void setSignature(std::optional<std::string> signature) = 0;
    virtual FSPhotoMetadataRef fsMetadata() const = 0;
    virtual void setFsMetadata(FSPhotoMetadataRef metadata) = 0;
    // A copy of the record (records are values; the reader replaces a master by a read copy).
    virtual std::shared_ptr<FSMasterDefinition> clone() const = 0;
    // The file's byte size when the record knows it (from the scan that found it, or a read), so that
    // the sizes of a whole tree are summed without asking the disk again.
    virtual std::optional<std::uint64_t> knownFileSize() const { return std::nullopt; }

    std::optional<std::string> copyright() const;
    std::optional<std::string> caption() const;
    double aspectRatio() const;
    virtual std::optional<std::string> colorSpaceName() const {
        return fs_rules::colorSpaceName(fsMetadata());
    }
    std::string digest() const { return fs_rules::digest("FSMasterDigest", uuid()); }
    FSPhotoMetadataRef metadata() const { return fsMetadata(); }
    // "FSMasterDefinition <file name>"; the families answer their own text.
    virtual std::string description() const;

    bool fileIsReference() const override { return true; }
    std::optional<std::string> previewPath() const override;
    std::optional<double> fileWidth() const override;
    std::optional<double> fileHeight() const override;
    std::optional<std::int64_t> rotation() const override;
    std::optional<double> pixelWidth() const override;
    std::optional<double> pixelHeight() const override;
    std::optional<std::string> fileName() const override { return fs_rules::lastComponent(filePath()); }
    // The file's capture date (its metadata's): the wall clock, with the offset the file names for it.
    std::optional<Date> captureDate() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    std::optional<Date> captureInstant() const override;
    std::optional<std::string> projectName() const override {
        return fs_rules::holdingFolderName(filePath());
    }
    std::optional<std::string> masterPath() const override { return filePath(); }

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return fsMetadata(); }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<std::string> metadataFilePath() const override { return filePath(); }
};

// The single version of a file-system master.
class FSVersionDefinition : public virtual VersionDefinition, public PhotoMetadataEntity {
public:
    // The file's path, kept as text (a parsed path costs allocations per component).
    virtual const std::string& filePath() const = 0;
    std::filesystem::path url() const { return filePath(); }
    virtual std::optional<std::string> signature() const = 0;
    virtual void setSignature(std::optional<std::string> signature) = 0;
    virtual FSPhotoMetadataRef fsMetadata() const = 0;
    virtual void setFsMetadata(FSPhotoMetadataRef metadata) = 0;
    std::optional<Date> lastEditedDate() const override = 0;
    // Takes over what the version shares with its master.
    virtual void update(const FSMasterDefinition& master) = 0;
    virtual std::shared_ptr<FSVersionDefinition> clone() const = 0;

    std::optional<std::string> caption() const;
    std::optional<std::string> copyright() const;
    std::optional<Date> captureDate() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    std::optional<Date> captureInstant() const override;
    double masterAspectRatio() const;
    double aspectRatio() const { return masterAspectRatio(); }
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;
    std::string digest() const { return fs_rules::digest("FSVersionDigest", uuid()); }
    FSPhotoMetadataRef metadata() const { return fsMetadata(); }
    // "FSVersionDefinition <file name>".
    std::string description() const;

    bool isMasterVersion() const override { return true; }
    std::optional<std::string> masterUuid() const override { return uuid(); }
    std::optional<double> masterFileWidth() const override;
    std::optional<double> masterFileHeight() const override;
    std::optional<std::int64_t> masterRotation() const override;
    std::optional<double> pixelWidth() const override { return masterPixelWidth(); }
    std::optional<double> pixelHeight() const override { return masterPixelHeight(); }
    std::optional<std::int64_t> rotation() const override { return masterRotation(); }
    std::optional<std::string> fullSizePreviewPath() const override;
    std::optional<std::string> masterPath() const override { return filePath(); }

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return fsMetadata(); }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }
    std::optional<std::string> metadataFilePath() const override { return filePath(); }
};

// A video read from a file.
class FSVideoMasterDefinition : public virtual VideoMasterDefinition, public PhotoMetadataEntity {
public:
    // The file's path, kept as text (a parsed path costs allocations per component).
    virtual const std::string& filePath() const = 0;
    std::filesystem::path url() const { return filePath(); }
    virtual std::optional<Date> lastEditedDate() const = 0;
    virtual std::optional<std::string> signature() const = 0;
    virtual FSPhotoMetadataRef fsMetadata() const = 0;
    // Reads the video file's properties into the record.
    virtual void readVideoProperties(bool geometryOnly) = 0;
    virtual std::shared_ptr<FSVideoMasterDefinition> clone() const = 0;

    std::optional<double> duration() const override;
    std::optional<double> fileWidth() const override;
    std::optional<double> fileHeight() const override;
    std::optional<double> pixelWidth() const { return fileWidth(); }
    std::optional<double> pixelHeight() const { return fileHeight(); }
    double aspectRatio() const { return fs_rules::aspectRatio(pixelWidth(), pixelHeight()); }
    std::string digest() const { return fs_rules::digest("FSVideoMasterDigest", uuid()); }
    FSPhotoMetadataRef metadata() const { return fsMetadata(); }
    virtual std::string description() const;

    bool fileIsReference() const override { return true; }
    // The file name without its last extension.
    std::optional<std::string> name() const override;
    std::optional<std::string> videoPath() const override { return filePath(); }
    std::optional<std::string> fileName() const override { return fs_rules::lastComponent(filePath()); }
    // As a photo's: the folder holding the file.
    std::optional<std::string> projectName() const override {
        return fs_rules::holdingFolderName(filePath());
    }

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return fsMetadata(); }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<std::string> metadataFilePath() const override { return filePath(); }
};

// The single version of a file-system video.
class FSVideoVersionDefinition : public virtual VideoVersionDefinition, public PhotoMetadataEntity {
public:
    // The file's path, kept as text (a parsed path costs allocations per component).
    virtual const std::string& filePath() const = 0;
    std::filesystem::path url() const { return filePath(); }
    virtual FSPhotoMetadataRef fsMetadata() const = 0;
    virtual void update(const FSVideoMasterDefinition& master) = 0;
    virtual std::shared_ptr<FSVideoVersionDefinition> clone() const = 0;

    std::optional<std::string> masterUuid() const { return uuid(); }
    std::optional<double> masterFileWidth() const;
    std::optional<double> masterFileHeight() const;
    // From the image section's orientation, so a version may turn where its video does not.
    std::optional<std::int64_t> masterRotation() const;
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;
    double aspectRatio() const { return fs_rules::aspectRatio(masterPixelWidth(), masterPixelHeight()); }
    std::optional<std::string> masterPath() const { return filePath(); }
    std::string digest() const { return fs_rules::digest("FSVideoVersionDigest", uuid()); }
    std::string description() const;

    bool isMasterVersion() const override { return true; }
    std::optional<std::int64_t> rotation() const override { return masterRotation(); }

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return fsMetadata(); }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }
    std::optional<std::string> metadataFilePath() const override { return filePath(); }
};

// A folder, album or project grouping file-system records.
class FSOrganizationFolder : public virtual AlbumDefinition,
                             public virtual ProjectDefinition,
                             public virtual OrganizationFolder {
public:
    virtual const std::filesystem::path& url() const = 0;
    virtual const std::string& fileSystemFileNumber() const = 0;
    virtual const std::set<std::string>& versionsUuids() const = 0;
    virtual void insertVersionUuid(const std::string& uuid) = 0;
    virtual std::shared_ptr<FSOrganizationFolder> clone() const = 0;

    std::vector<std::string> versionUuids() const override;
};

} // namespace quor
