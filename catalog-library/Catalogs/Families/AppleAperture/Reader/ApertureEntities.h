#pragma once

// The records in which the Aperture reader hands out what it reads from a library: import groups,
// image masters and their versions, video masters and their versions, stacks, albums, projects,
// organisation folders, volumes, the place names of a version, persons and the faces found in a
// master. Everything else reads them through the neutral entity interfaces.
//
// Every record compares and hashes by its uuid alone (so two readings of one object are equal even
// when other fields differ), except the volume, which compares by uuid and sorts by name, and the
// records that have no identity of their own to compare (import groups, folders, places, persons,
// detected faces). Equality is written out, never defaulted; hashing goes through
// ApertureRecordHash.
//
// The stack is shared (the stack reader appends to it while every holder sees the list grow); the
// other records are plain values filled by the reading operations and read only afterwards, except
// the file properties, colour temperature and adjustments that later reads fill in place.
//
// Sizes: a record "turned" (rotation 90 or 270) shows its stored width as its height and the
// reverse; the aspect ratio is the shown width over the shown height, 0 when either is missing or the
// height is not above 0. Digests are the MD5 of a fixed prefix followed by the uuid
// (EntityDigests.h).

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureMetadataRecord.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"
#include "core/Geometry/Rect.h"
#include "core/Imaging/ImageProperties.h"
#include "platform/PropertyValue/PropertyValue.h"
#include "raw-bridge/CCT.h"

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

struct ApertureImageAdjustmentData;
class ApertureUneditedStacks;

namespace aperture_records {

// The two fixed root items of a library's hierarchy.
inline constexpr std::string_view projectsRootUuid = "AllProjectsItem";
inline constexpr std::string_view albumsRootUuid = "TopLevelAlbums";
// The folder above both roots.
inline constexpr std::string_view libraryRootUuid = "LibraryFolder";

// The root a project, album or folder hangs under, from its parent's uuid: "AllProjectsItem" gives
// projects, "TopLevelAlbums" albums; no parent, or any other uuid (an item inside a folder), unset.
// Exact comparison.
OrganizableRootType rootType(const std::optional<std::string>& parentUuid);

// The digest prefixes of versions (photo and video alike) and of video masters; the master prefix is
// entity_digests::apertureMasterPrefix.
inline constexpr std::string_view versionDigestPrefix = "ApertureVersionDigest";
inline constexpr std::string_view videoDigestPrefix = "ApertureVideoDigest";

// "Optional(\"<text>\")", or "nil" for nothing: how an optional text appears in the descriptions.
using entity_texts::optionalText;

} // namespace aperture_records

// One import group (an RKImportGroup row).
class ApertureImportDefinition : public StoredImportSession {
public:
    using StoredImportSession::StoredImportSession;

    // "Aperture Import Definition: uuid=<uuid> date=Optional(\"<UTC stamp with milliseconds>Z\")", or
    // "date=nil" without a date.
    std::string description() const;
};

// One image master (an RKMaster row of type IMGT). The master reader starts from the empty value
// (uuid "Unset", file format Unknown, every optional absent) and sets what it reads.
class ApertureMasterDefinition final : public StoredRowMaster,
                                       public CanSynthesizeMasterForVersionPreview,
                                       public PhotoMetadataEntity {
public:
    ApertureMasterDefinition() : StoredRowMaster("Unset") {}

    // `path` is the master's file, checked to stay where the library keeps it; masterPath() answers it.
    std::optional<std::string> _alternateMasterUuid;
    std::optional<std::int64_t> originalVersionModelId;
    std::optional<std::string> type;
    std::optional<std::string> subtype;
    std::optional<std::string> _projectName;
    std::shared_ptr<const ApertureMetadataRecord> metadata;
    std::optional<std::int64_t> _rotation;

    // --- CatalogObject, MasterCatalogObject, PhotoDefinition
    // The last component of the master's path; nothing without a path.
    std::optional<std::string> fileName() const override { return quor::fileName(path); }
    std::optional<std::string> projectName() const override { return _projectName; }
    std::optional<std::string> masterPath() const override { return path; }
    // MD5 of "ApertureMasterDigest" followed by the uuid.
    std::string digest() const;

    // --- MasterDefinition: the shown size is the file's, exchanged at 90 and 270 degrees.
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<std::string> alternateMasterUuid() const { return _alternateMasterUuid; }

    // --- HasMasterFileProperties
    // Reads the file's properties once: the sizes where the library gave none (or 0) and the rotation
    // of its orientation. Without `deep`, a master whose sizes and rotation are known is not opened.
    // Only a regular file is opened (a referenced path at its volume's mount point here).
    void readIOProperties(bool deep) override;
    // The colour temperature of a raw file that is a regular file; nothing otherwise.
    void computeMasterCCT();

    // --- CanSynthesizeMasterForVersionPreview
    // A master and version of their own made from a preview of one of this master's versions: the
    // master at the preview's path (with the trimmed suffix before its extension), the version its
    // copy without adjustments; the path to copy the preview from when a suffix is given. Nothing for
    // a version of another master or of another kind.
    VersionPreviewMaster synthesize(const VersionDefinition& version, const VersionPreview& preview,
                                    const std::string& namingSuffix,
                                    bool applySuffixToVersionName) const override;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return _masterIOProperties; }

    // "Aperture Master <name>", "Unnamed" without a name; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const ApertureMasterDefinition& other) const { return _uuid == other._uuid; }
};

// One version of an image (an RKVersion row of an image master).
class AperturePhotoVersionDefinition final : public StoredRowVersion, public PhotoMetadataEntity {
public:
    AperturePhotoVersionDefinition() : StoredRowVersion("Unset", "Unset") {}

    std::int64_t modelId = 0;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    std::optional<std::string> _versionName;
    bool isOriginal = false;
    std::shared_ptr<const ApertureMetadataRecord> metadata;
    std::optional<std::int64_t> _rotation;
    std::optional<std::int64_t> _masterRotation;
    // The version's property-list file in the package.
    std::optional<std::filesystem::path> apversionUrl;
    // The adjustments read from RKImageAdjustment when the version has no version file, in the order
    // they apply; kept only until the stack is built.
    std::shared_ptr<const std::vector<ApertureImageAdjustmentData>> _rawImageAdjustmentData;
    std::optional<ImageProperties> masterIOProperties;

    // --- Adjustments (ApertureVersionAdjustments.cpp)
    // The adjustments of the version file's "RKImageAdjustments", in file order: an entry without
    // data is skipped, one missing its name, uuid, model id or index, or whose archive does not
    // decode to a dictionary, is skipped and logged. Each is enabled only when its "isEnabled" is
    // the Boolean true. Empty without a version file or when it cannot be read.
    std::vector<ApertureImageAdjustmentData> _getRawImageAdjustmentsFromPList() const;
    // The stack of the version file's adjustments, stored in `_adjustments`; nothing, and
    // `_adjustments` kept, without a version file. Unless `skipMasterProperties`, a raw master's
    // file is read for the camera's white balance. With `unedited`, a version that ends up with no
    // adjustment and no camera white balance holds the stack `unedited` keeps for its geometry.
    std::shared_ptr<const ImageAdjustmentStack>
    makeAdjustmentsFromVersionFile(bool skipMasterProperties, ApertureUneditedStacks* unedited = nullptr);
    // The same from adjustments read from the database. The master's file is left alone with
    // `skipMasterProperties` here too, so that a read told not to open files opens none.
    std::shared_ptr<const ImageAdjustmentStack>
    makeAdjustments(const std::vector<ApertureImageAdjustmentData>& raw, bool skipMasterProperties,
                    ApertureUneditedStacks* unedited = nullptr);

    // --- PhotoDefinition
    // MD5 of "ApertureVersionDigest" followed by the uuid.
    std::string digest() const;

    // --- VersionDefinition
    // Version numbers 0 and 1 are the master's own version, whatever isOriginal says.
    bool isMasterVersion() const override { return versionNumber < 2; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }
    // The master file's size as shown under the master's rotation, and its ratio.
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;
    double masterAspectRatio() const;
    // pixelWidth over pixelHeight, the version's rotation not applied; 0 when it cannot be computed.
    double versionAspectRatio() const { return aspectRatio(); }

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return masterIOProperties; }

    // "ApertureVersion-<number> <name or ?> for master <master uuid>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const AperturePhotoVersionDefinition& other) const { return _uuid == other._uuid; }
};

// One video master (an RKMaster row of type VIDT).
class ApertureVideoMasterDefinition final : public StoredVideoMaster, public PhotoMetadataEntity {
public:
    ApertureVideoMasterDefinition() : StoredVideoMaster("Unset") {}

    std::shared_ptr<const ApertureMetadataRecord> metadata;

    // The last component of the video's path; nothing without a path.
    std::optional<std::string> fileName() const override { return quor::fileName(_videoPath); }
    // MD5 of "ApertureVideoDigest" followed by the uuid.
    std::string digest() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }
    std::optional<std::string> metadataFilePath() const override { return _videoPath; }

    // The stored video's text; the debug text begins "Aperture Video '".
    std::string debugDescription() const { return "Aperture " + description(); }

    bool operator==(const ApertureVideoMasterDefinition& other) const { return _uuid == other._uuid; }
};

// One version of a video.
class ApertureVideoVersionDefinition final : public StoredVideoVersion, public PhotoMetadataEntity {
public:
    // Model id 0, version number -1, not original, no flag, the clear label, every optional absent.
    ApertureVideoVersionDefinition() : StoredVideoVersion("Unset", "Unset") {}
    ApertureVideoVersionDefinition(std::string uuid, std::string masterUuid)
        : StoredVideoVersion(std::move(uuid), std::move(masterUuid)) {}

    std::shared_ptr<const ApertureMetadataRecord> metadata;
    std::optional<std::string> masterPath;
    std::optional<std::filesystem::path> apversionUrl;
    std::optional<ImageProperties> masterIOProperties;

    // --- VideoVersionDefinition
    bool isMasterVersion() const override { return versionNumber < 2; }
    // pixelWidth over pixelHeight (no rotation applied), absent where it is 0.
    std::optional<double> catalogAspectRatio() const override {
        return entity_geometry::knownRatio(aspectRatio());
    }
    std::optional<std::string> masterUuid() const { return _masterUuid; }
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;
    double masterAspectRatio() const;
    double versionAspectRatio() const { return aspectRatio(); }
    // The version digest: the same prefix as photo versions.
    std::string digest() const;

    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return masterIOProperties; }
    std::optional<std::string> metadataFilePath() const override { return masterPath; }

    // "ApertureVideoVersion-<number> <name or ?> for master <master uuid>"; the same for both.
    std::string description() const { return numberedDescription("ApertureVideoVersion"); }
    std::string debugDescription() const { return description(); }

    bool operator==(const ApertureVideoVersionDefinition& other) const { return _uuid == other._uuid; }
};

// One stack: one object shared by every holder, its list growing while the stack reader appends.
class ApertureStackDefinition final : public StackDefinition {
public:
    explicit ApertureStackDefinition(std::string uuid, bool isExpanded = false)
        : _uuid(std::move(uuid)), isExpanded(isExpanded) {}

    // Whatever the stack reader files the stack under; handed out unchanged.
    std::any scope;
    std::string _uuid;
    std::vector<std::string> _versionUuids;
    bool isExpanded = false;

    std::string uuid() const override { return _uuid; }
    std::vector<std::string> versionUuids() const override { return _versionUuids; }

    // "ApertureStack (uuid = <uuid>) of size <n>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    // Two stack objects with one uuid are equal.
    bool operator==(const ApertureStackDefinition& other) const { return _uuid == other._uuid; }
};

// One album.
class ApertureAlbumDefinition final : public AlbumDefinition, public StoredOrganizable {
public:
    ApertureAlbumDefinition(std::string uuid, std::optional<std::vector<std::string>> versionUuids,
                            std::string name, std::optional<std::string> parentUuid,
                            std::optional<std::int64_t> orderNumber, OrganizableRootType typeOfRoot)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber, typeOfRoot),
          _versionUuids(std::move(versionUuids)) {}

    std::optional<std::vector<std::string>> _versionUuids;

    // The album's versions; empty when it lists none.
    std::vector<std::string> versionUuids() const override;
    // The number of listed versions (0 without a list).
    std::size_t size() const;

    // "Album '<name>' : size=<n> uuid=<uuid>, parentUuid=<parent or unspecified>"; the debug text
    // begins "Aperture Album '".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const ApertureAlbumDefinition& other) const { return _uuid == other._uuid; }
};

// One project. Its root comes from its parent by the root rule.
class ApertureProjectDefinition final : public ProjectDefinition, public StoredOrganizable {
public:
    ApertureProjectDefinition(std::string name, std::string uuid, std::optional<std::string> parentUuid,
                              std::optional<std::int64_t> orderNumber)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber) {
        _typeOfRoot = aperture_records::rootType(_parentUuid);
    }

    // "Aperture Project '<name>' : uuid=<uuid>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const ApertureProjectDefinition& other) const { return _uuid == other._uuid; }
};

// One organisation folder (no equality of its own).
class ApertureOrganizationFolder final : public OrganizationFolder, public StoredOrganizable {
public:
    ApertureOrganizationFolder(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                               std::optional<std::int64_t> orderNumber, OrganizableRootType typeOfRoot)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber,
                            typeOfRoot) {}

    // "Aperture Folder '<name>' : uuid=<uuid>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

// One volume referenced masters lie on (an RKVolume row), known by its name.
class ApertureFileVolume final : public StoredNamedVolume {
public:
    using StoredNamedVolume::StoredNamedVolume;

    // "Aperture File Volume '<name>'"; the debug text adds " with url:<path>" (the path empty when the
    // name builds none).
    std::string description() const;
    std::string debugDescription() const;
};

// Sorts volumes (or pointers to them) by name.
struct ApertureFileVolumeByName {
    bool operator()(const ApertureFileVolume& a, const ApertureFileVolume& b) const { return a < b; }
    bool operator()(const std::shared_ptr<ApertureFileVolume>& a,
                    const std::shared_ptr<ApertureFileVolume>& b) const {
        return *a < *b;
    }
};

// The place names of one version, from the place tables. The metadata builder copies location, city,
// state (else region) and country into the version's IPTC texts where these are missing; `other` is
// not used.
struct PlaceInfo {
    std::optional<std::string> country;
    std::optional<std::string> state;
    std::optional<std::string> region;
    std::optional<std::string> city;
    std::optional<std::string> location;
    std::optional<std::string> other;
};

// One named person (an RKFaceName row).
class ApertureFaceDefinition final : public StoredFace {
public:
    ApertureFaceDefinition(
        std::string uuid, std::string name, std::optional<std::string> fullName,
        std::optional<std::string> email, std::int64_t faceKey,
        std::optional<std::map<std::string, PropertyValue>> additionalMetadata = std::nullopt)
        : StoredFace(std::move(uuid), std::move(name), std::move(fullName), std::move(email)),
          faceKey(faceKey), additionalMetadata(std::move(additionalMetadata)) {}

    // The person's key in the faces database (the faces reader's, no interface's).
    std::int64_t faceKey = 0;
    std::optional<std::map<std::string, PropertyValue>> additionalMetadata;

    // "Aperture Face: uuid=<uuid> name=<name> full name=<or Unset> email=<or Unset>"; the debug text
    // leaves out the uuid part.
    std::string description() const;
    std::string debugDescription() const;
};

// One face found in one master, in coordinates relative to the image (0 to 1).
class ApertureDetectedFace final : public DetectedFaceInMaster, public virtual CatalogObject {
public:
    ApertureDetectedFace(std::string masterId, std::string faceUuid, const Rect& rect, std::int64_t rotation,
                         std::optional<double> confidence)
        : _masterId(std::move(masterId)), _faceUuid(std::move(faceUuid)), _rect(rect), _rotation(rotation),
          confidence(confidence) {}

    std::string _masterId;
    std::string _faceUuid;
    Rect _rect;
    std::int64_t _rotation = 0;
    std::optional<double> confidence;

    // The master's uuid, "|" and the face's uuid.
    std::string uuid() const override { return _masterId + "|" + _faceUuid; }
    std::string masterId() const override { return _masterId; }
    std::optional<std::string> faceUuid() const override { return _faceUuid; }
    Rect rect() const override { return _rect; }
    std::int64_t rotation() const override { return _rotation; }

    // "Aperture Detected Face: masterId=… faceUuid=… rect=<orientedRect at 0.001> ⦞=<rotation>
    // confidence=<value or -1.0>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

// Hashes a record by its uuid, as its equality compares.
using ApertureRecordHash = StoredUuidHash;

} // namespace quor
