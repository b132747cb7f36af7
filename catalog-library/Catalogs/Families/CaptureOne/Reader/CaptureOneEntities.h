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
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "catalog-library/Metadata/EntityWithPhotoMetadata.h"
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

} // namespace capture_one_records

// One import session (an album under "Recent Imports").
class CaptureOneImportDefinition final : public StoredImportSession {
public:
    using StoredImportSession::StoredImportSession;

    // "Capture One Import Definition: uuid=<uuid> date=Optional(\"<UTC stamp>Z\")", or "date=nil".
    std::string description() const;
};

// One image master (a ZIMAGE row that is not a movie). Starts empty: uuid "Unset", format Unknown.
class CaptureOneMasterDefinition final
    : public StoredRowMaster,
      public EntityWithPhotoMetadata<CaptureOnePhotoMetadata, MetadataEntityKind::master> {
public:
    CaptureOneMasterDefinition() : StoredRowMaster("Unset") {}

    std::optional<std::string> alternateMasterUuid;
    std::optional<std::string> format;
    std::optional<std::string> pathLocation;
    std::optional<std::string> _masterPath;
    std::optional<COImageOrientation> orientation;

    // --- CatalogObject, MasterCatalogObject, PhotoDefinition
    std::optional<std::string> fileName() const override;
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::string digest() const;

    // --- MasterDefinition: the shown size is the file's, exchanged by a quarter turn.
    // The orientation in degrees.
    std::optional<std::int64_t> rotation() const override {
        return co_image_orientation::degrees(orientation);
    }

    // --- HasMasterFileProperties
    // Reads the file's properties once; a shallow call reads nothing when the catalog gave the size
    // and orientation.
    void readIOProperties(bool deep) override;

    // --- PhotoMetadataEntity
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return _masterIOProperties; }

    // "CaptureOne Master <name>" ("Unnamed" without one); the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const CaptureOneMasterDefinition& other) const { return _uuid == other._uuid; }
};

// One variant of an image (a ZVARIANT row).
class CaptureOneVersionDefinition final
    : public StoredRowVersion,
      public EntityWithPhotoMetadata<CaptureOnePhotoMetadata, MetadataEntityKind::version> {
public:
    CaptureOneVersionDefinition() : StoredRowVersion("Unset", "Unset") {}
    CaptureOneVersionDefinition(std::string uuid, std::string masterUuid)
        : StoredRowVersion(std::move(uuid), std::move(masterUuid)) {}

    bool _isMasterVersion = false;
    std::optional<COImageOrientation> orientation;
    std::optional<COImageOrientation> intrisicOrientation;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<COImageOrientation> masterOrientation;
    std::optional<std::string> masterPathLocation;
    // Never kept by the reader, which keeps the built stack instead: held by pointer, an absent pair
    // of 116-column records costs a version two pointers rather than 9 KB.
    std::shared_ptr<const ZVARIANTLAYERINFO> variantCombinedLayer;
    std::shared_ptr<const ZVARIANTLAYERINFO> variantDefaultLayer;
    std::int64_t variantPK = 0;
    bool hasAdjustmentLayers = false;
    bool isAsShotWB = false;
    std::optional<std::string> lastWBString;
    std::optional<std::array<float, 3>> asShotXYZ;

    // The adjustment stack of the combined layer against the default layer, stored in _adjustments
    // with the straighten, flip, crop, local and camera white-balance groups, and the output size of
    // the crop. Nothing changes without both layers; a failed conversion keeps the earlier stack
    // (logged). Set the sizes, orientations and master values first.
    void buildAdjustments(const std::optional<ZVARIANTLAYERINFO>& combined,
                          const std::optional<ZVARIANTLAYERINFO>& defaultLayer);

    // --- PhotoDefinition
    std::string digest() const;

    // --- VersionDefinition: caption, copyright and name are the metadata's.
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::string> caption() const;
    std::optional<std::string> copyright() const;
    std::optional<std::string> versionName() const override;
    std::optional<std::int64_t> rotation() const override {
        return co_image_orientation::degrees(orientation);
    }
    std::optional<std::int64_t> masterRotation() const override {
        return co_image_orientation::degrees(masterOrientation);
    }
    double masterAspectRatio() const {
        return entity_geometry::aspectRatio(masterPixelWidth, masterPixelHeight);
    }

    // "CaptureOne Version-<number> <title or nothing>"; the same for both.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    bool operator==(const CaptureOneVersionDefinition& other) const { return _uuid == other._uuid; }
};

// One movie (a ZIMAGE row whose ZEXP_FORMAT is "MOVIE").
class CaptureOneVideoMasterDefinition final
    : public StoredVideoMaster,
      public EntityWithPhotoMetadata<CaptureOnePhotoMetadata, MetadataEntityKind::master> {
public:
    CaptureOneVideoMasterDefinition() : StoredVideoMaster("Unset") {}

    std::optional<std::string> pathLocation;

    std::string digest() const;

    // --- PhotoMetadataEntity
    std::optional<std::string> metadataFilePath() const override { return _videoPath; }

    // The stored video's text; the debug text begins "C1 Video '".
    std::string debugDescription() const { return "C1 " + description(); }

    bool operator==(const CaptureOneVideoMasterDefinition& other) const { return _uuid == other._uuid; }
};

// One variant of a movie.
class CaptureOneVideoVersionDefinition final
    : public StoredVideoVersion,
      public EntityWithPhotoMetadata<CaptureOnePhotoMetadata, MetadataEntityKind::version> {
public:
    CaptureOneVideoVersionDefinition() : StoredVideoVersion("Unset", "Unset") {}

    bool _isMasterVersion = false;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<std::string> masterPath;
    std::optional<std::string> apversionUrl;
    std::map<CaptureOneEntity, ZVARIANTLAYERINFO> variantLayers;
    std::optional<ImageProperties> masterIOProperties;

    // --- VideoVersionDefinition
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<double> catalogAspectRatio() const override {
        return entity_geometry::knownRatio(aspectRatio());
    }
    std::optional<std::string> masterUuid() const { return _masterUuid; }
    double masterAspectRatio() const {
        return entity_geometry::aspectRatio(masterPixelWidth, masterPixelHeight);
    }
    std::string digest() const;

    // --- PhotoMetadataEntity
    std::optional<ImageProperties> metadataMasterIOProperties() const override { return masterIOProperties; }
    std::optional<std::string> metadataFilePath() const override { return masterPath; }

    // "C1VideoVersion-<number> <name or ?> for master <master uuid>"; the same for both.
    std::string description() const { return numberedDescription("C1VideoVersion"); }
    std::string debugDescription() const { return description(); }

    bool operator==(const CaptureOneVideoVersionDefinition& other) const { return _uuid == other._uuid; }
};

// One album; shared, so that the reader can add members after storing it.
class CaptureOneAlbumDefinition final : public AlbumDefinition, public StoredOrganizable {
public:
    CaptureOneAlbumDefinition(std::string uuid, std::optional<std::vector<std::string>> versionUuids,
                              std::string name, std::optional<std::string> parentUuid,
                              std::optional<std::int64_t> orderNumber)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber),
          _versionUuids(std::move(versionUuids)) {}

    std::optional<std::vector<std::string>> _versionUuids;

    // Empty when the album never got a member.
    std::vector<std::string> versionUuids() const override {
        return _versionUuids.value_or(std::vector<std::string>{});
    }
    // Creates the list on the first member.
    void addVersionUuid(std::string uuid);

    // "Album '<name>' : size=<n> uuid=<uuid>, parentUuid=<parent or unspecified>"; the debug text
    // begins "C1 Album '".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneAlbumDefinition& other) const { return _uuid == other._uuid; }
};

// One smart album; its query is Capture One's match document.
class CaptureOneSmartAlbumDefinition final : public StoredOrganizable {
public:
    CaptureOneSmartAlbumDefinition(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                                   std::string queryString, std::optional<std::int64_t> orderNumber)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber),
          _queryString(std::move(queryString)) {}
    // The album of the versions carrying one keyword.
    static std::shared_ptr<CaptureOneSmartAlbumDefinition>
    keywordAlbum(std::string name, std::string uuid, std::string_view keyword,
                 std::optional<std::string> parentUuid, std::optional<std::int64_t> orderNumber);

    std::string _queryString;

    const std::string& queryString() const { return _queryString; }

    // "SmartAlbum '<name>' : uuid=<uuid>, parentUuid=<parent or unspecified>"; the debug text begins
    // "C1 Album '".
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneSmartAlbumDefinition& other) const { return _uuid == other._uuid; }
};

class CaptureOneProjectDefinition final : public ProjectDefinition, public StoredOrganizable {
public:
    CaptureOneProjectDefinition(std::string uuid, std::optional<std::string> parentUuid, std::string name,
                                std::optional<std::int64_t> orderNumber)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber) {}

    // "CaptureOne Project '<name>' : uuid=<uuid> || parent uuid=<Optional(…) or nil>"; the debug text
    // has "CaptureOne" after the uuid and after the parent.
    std::string description() const;
    std::string debugDescription() const;

    bool operator==(const CaptureOneProjectDefinition& other) const { return _uuid == other._uuid; }
};

// One group of collections (no equality of its own).
class CaptureOneOrganizationFolder final : public OrganizationFolder, public StoredOrganizable {
public:
    CaptureOneOrganizationFolder(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                                 std::optional<std::int64_t> orderNumber)
        : StoredOrganizable(std::move(uuid), std::move(name), std::move(parentUuid), orderNumber) {}

    // "CaptureOne Folder '<name>' : uuid=<uuid>", as the other records name their family; the same for
    // both.
    std::string description() const;
    std::string debugDescription() const { return description(); }
};

// One volume of referenced files, known by its name.
class CaptureOneFileVolume final : public StoredNamedVolume {
public:
    using StoredNamedVolume::StoredNamedVolume;

    // "CaptureOne File Volume '<name>'"; the debug text adds " with url:<path>".
    std::string description() const;
    std::string debugDescription() const;
};

// Hashes a record by its uuid, as its equality compares.
using CaptureOneRecordHash = StoredUuidHash;

} // namespace quor
