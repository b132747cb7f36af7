#pragma once

// What the legacy Photos reader hands out: import sessions (RKImportGroup rows), masters (RKMaster)
// and versions (RKVersion), plain values once built, and the metadata record each master and version
// carries. A master and its versions share one media-properties blob: it is decoded once, on first
// use, under the blob's own lock, so a conversion reading a master's and its versions' metadata from
// several threads decodes it a single time.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMediaProperties.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadata.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"
#include "core/Base/Bytes.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quor {

// The encoded media properties of one master, decoded at most once (a blob that does not decode is
// remembered as such, not tried again). The reader leaves the bytes in the library and hands a
// source that reads them when the blob is first decoded: a listing decodes few of them, and holding
// every master's bytes took more than the rest of its versions' records.
class ApplePhotosMediaPropertiesBlob {
public:
    // Reads the bytes; nothing when the library holds none (or can no longer be read).
    using Source = std::function<std::optional<Bytes>()>;
    explicit ApplePhotosMediaPropertiesBlob(Bytes bytes) : _bytes(std::move(bytes)) {}
    explicit ApplePhotosMediaPropertiesBlob(Source source) : _source(std::move(source)) {}
    std::optional<ApplePhotosMediaProperties> decoded() const;

private:
    Bytes _bytes;
    Source _source;
    mutable std::once_flag _once;
    // Held apart: the decoded values take well over a kilobyte, and most blobs of a large library
    // are never decoded during a listing.
    mutable std::unique_ptr<const ApplePhotosMediaProperties> _decoded;
};

// The metadata record of a legacy master or version: its notes (keyed by the names of the library's
// string atoms), its media properties and the position of its row.
class ApplePhotosPhotoMetadata : public ApplePhotosMetadata {
public:
    using TextNotes = std::map<std::string, std::string, std::less<>>;
    using DecimalNotes = std::map<std::string, double, std::less<>>;
    using IntegerNotes = std::map<std::string, std::int64_t, std::less<>>;
    using DateNotes = std::map<std::string, Date, std::less<>>;

    std::optional<ApplePhotosNumberNotes<double>> decimalData;
    std::optional<ApplePhotosNumberNotes<std::int64_t>> integerData;
    std::optional<ApplePhotosNumberNotes<Date>> dateData;
    std::shared_ptr<const ApplePhotosMediaPropertiesBlob> _mediaPropertiesAsBinary;
    // Signed degrees of the row (the version's own position, or the master's joined version's).
    std::optional<double> latitude;
    std::optional<double> longitude;

    // The decoded blob; nothing without one or when it does not decode.
    std::optional<ApplePhotosMediaProperties> mediaProperties() const override;
    // The copyright note, else the TIFF copyright of the media properties.
    std::optional<std::string> rights() const override;
    // The values of the media properties, with the creator, rights and usage terms of the notes where
    // those say nothing.
    IPTC iptc(const std::optional<ApplePhotosMediaProperties>& mediaProperties,
              const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces) const override;
    EXIF exif(const std::optional<ApplePhotosMediaProperties>& mediaProperties) const override;
    // "📸 Apple Photos Metadata (Caption: …), Creator: …, Copyright: …, Rights: …, Rating: 0".
    std::string description() const;
};

class ApplePhotosImportDefinition : public StoredImportSession {
public:
    ApplePhotosImportDefinition(std::string uuid, std::optional<Date> importDate, std::string name)
        : StoredImportSession(std::move(uuid), importDate), _name(std::move(name)) {}

    const std::string& name() const { return _name; }
    // "Apple Photos Import Definition: uuid=… date=Optional("…Z") name=…".
    std::string description() const;

private:
    std::string _name;
};

// The text held, if any.
inline std::optional<std::string> applePhotosText(const std::shared_ptr<const std::string>& text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// 0, 180, 90 or 270 degrees of an orientation; absent without one.
std::optional<std::int64_t> applePhotosRotation(const std::optional<EXIFOrientation>& orientation);
// LeftTop, RightTop, RightBottom or LeftBottom: the displayed width is the stored height.
bool applePhotosIsQuarterTurn(const std::optional<EXIFOrientation>& orientation);
// The orientation of a stored EXIF value: 1 to 8, anything else none.
std::optional<EXIFOrientation> applePhotosOrientation(std::optional<std::int64_t> stored);
// The stored value of an orientation (1 to 8), 0 for none.
std::uint8_t applePhotosOrientationCode(const std::optional<EXIFOrientation>& orientation);

class ApplePhotosMasterDefinition : public virtual MasterDefinition,
                                    public PhotoMetadataEntity,
                                    public capture_dates::StoredCaptureDate {
public:
    bool _isTrulyRaw = false;
    ImageType _fileFormat = ImageType::Unknown;
    std::string _uuid = "Unset";
    std::int64_t _modelId = 0;
    // A raw + JPEG pair is listed as one master: the pair's other file is named here (its uuid, and
    // its path once the pair was joined), and is listed on its own nowhere.
    std::optional<std::string> _alternateMasterUuid;
    std::shared_ptr<const std::string> _alternateMasterPath;
    std::optional<std::string> _originalVersionUuid;
    std::optional<std::int64_t> _type;
    std::optional<std::int64_t> _subtype;
    std::optional<std::string> _UTI;
    std::optional<std::string> _importUuid;
    std::shared_ptr<const ApplePhotosPhotoMetadata> _metadata;
    std::optional<std::string> _name;
    // The checked file path, one text shared with the master's versions.
    std::shared_ptr<const std::string> _masterPath;
    bool _fileIsReference = false;
    std::optional<std::string> _imageEnclosingFolderPath;
    std::optional<std::string> _imagePath;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<EXIFOrientation> _orientation;
    std::optional<std::uint64_t> _fileSize;
    // The size of the pair's other file, which a conversion copies too.
    std::optional<std::uint64_t> _alternateMasterFileSize;

    // --- CatalogObject, MasterCatalogObject, PhotoDefinition
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<Date> captureInstant() const override { return keptCaptureInstant(); }
    std::optional<std::int32_t> captureZoneOffset() const override { return keptCaptureZoneOffset(); }
    std::optional<std::string> damagedCaptureDate() const override { return keptDamagedCaptureDate(); }
    bool captureZoneUnknown() const override { return keptCaptureZoneUnknown(); }
    std::optional<std::string> unusedCaptureZone() const override { return keptUnusedCaptureZone(); }
    std::optional<std::string> importSessionUuid() const override { return _importUuid; }
    std::optional<std::string> masterPath() const override { return applePhotosText(_masterPath); }
    // --- MasterDefinition
    bool isTrulyRaw() const override { return _isTrulyRaw; }
    bool fileIsReference() const override { return _fileIsReference; }
    // The other member of the master's raw + JPEG pair, left out of the lists.
    std::optional<std::string> pairedFilePath() const override {
        return applePhotosText(_alternateMasterPath);
    }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<std::int64_t> rotation() const override { return applePhotosRotation(_orientation); }
    // The displayed size: width and height exchanged for the four quarter-turn orientations.
    std::optional<double> pixelWidth() const override;
    std::optional<double> pixelHeight() const override;
    std::optional<double> catalogAspectRatio() const override;
    std::string fileFormat() const override { return std::string(image_type::rawValue(_fileFormat)); }
    // --- The record's own answers
    std::optional<std::uint64_t> masterFileSize() const { return _fileSize; }
    std::optional<std::string> alternateMasterUuid() const { return _alternateMasterUuid; }
    std::optional<std::string> copyright() const { return _metadata ? _metadata->rights() : std::nullopt; }
    std::optional<std::string> caption() const { return _metadata ? _metadata->caption() : std::nullopt; }
    // Lowercase hexadecimal MD5 of "ApertureMasterDigest" and the uuid, as Aperture's masters.
    std::string digest() const;
    // "ApplePhotos Master <name>" ("Unnamed" without a name).
    std::string description() const;
    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return _metadata; }
    std::optional<std::string> metadataFilePath() const override { return applePhotosText(_masterPath); }

    // Equal by uuid alone.
    bool operator==(const ApplePhotosMasterDefinition& other) const { return _uuid == other._uuid; }
};

class ApplePhotosVersionDefinition : public virtual VersionDefinition,
                                     public HasFlags,
                                     public PhotoMetadataEntity,
                                     public capture_dates::StoredCaptureDate {
public:
    ApplePhotosVersionDefinition(std::string uuid, std::string masterUuid)
        : _masterUuid(std::move(masterUuid)), _uuid(std::move(uuid)) {}

    std::string _masterUuid;
    std::string _uuid;
    std::optional<std::string> _versionName;
    std::int64_t _versionNumber = -1;
    std::shared_ptr<const ApplePhotosPhotoMetadata> _metadata;
    // The master's text; none for a version of a master in the trash.
    std::shared_ptr<const std::string> _masterPath;
    std::optional<double> _pixelWidth;
    std::optional<double> _pixelHeight;
    std::optional<double> _masterFileWidth;
    std::optional<double> _masterFileHeight;
    PhotoStatusFlag _flagStatus = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::clear;
    // The version's and its master's orientations as EXIF stores them (1 to 8), 0 for none: a large
    // library holds many versions, and these and the flags below fill what an optional took alone.
    std::uint8_t _orientationCode = 0;
    std::uint8_t _masterOrientationCode = 0;
    bool _hasAdjustments = false;
    bool _hasEnabledAdjustments = false;
    bool _hasRawMaster = false;
    // The master has no visible first version, and this is its lowest-numbered visible one: it stands
    // for the master (a photo whose version 1 is hidden is still converted, with the version shown).
    bool _standsForMaster = false;

    std::optional<EXIFOrientation> orientation() const { return applePhotosOrientation(_orientationCode); }
    std::optional<EXIFOrientation> masterOrientation() const {
        return applePhotosOrientation(_masterOrientationCode);
    }
    // The master's displayed size: its file's width and height exchanged for the four quarter-turn
    // orientations.
    std::optional<double> masterPixelWidth() const;
    std::optional<double> masterPixelHeight() const;

    // --- CatalogObject, PhotoDefinition, VersionDefinition
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterPath() const override { return applePhotosText(_masterPath); }
    // The first version: a version number below 2, or the visible version that stands for a master
    // without a visible first version.
    bool isMasterVersion() const override { return _versionNumber < 2 || _standsForMaster; }
    std::optional<std::string> masterUuid() const override { return _masterUuid; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<Date> captureInstant() const override { return keptCaptureInstant(); }
    std::optional<std::int32_t> captureZoneOffset() const override { return keptCaptureZoneOffset(); }
    std::optional<std::string> damagedCaptureDate() const override { return keptDamagedCaptureDate(); }
    bool captureZoneUnknown() const override { return keptCaptureZoneUnknown(); }
    std::optional<std::string> unusedCaptureZone() const override { return keptUnusedCaptureZone(); }
    std::optional<std::int64_t> rotation() const override { return applePhotosRotation(orientation()); }
    std::optional<std::int64_t> masterRotation() const override {
        return applePhotosRotation(masterOrientation());
    }
    std::optional<double> pixelWidth() const override { return _pixelWidth; }
    std::optional<double> pixelHeight() const override { return _pixelHeight; }
    std::optional<double> masterFileWidth() const override { return _masterFileWidth; }
    std::optional<double> masterFileHeight() const override { return _masterFileHeight; }
    bool hasRawMaster() const override { return _hasRawMaster; }
    // --- HasFlags
    PhotoStatusFlag flagStatus() const override { return _flagStatus; }
    PhotoColorTag colorTag() const override { return _colorTag; }
    // --- The record's own answers
    std::optional<std::string> caption() const { return _metadata ? _metadata->caption() : std::nullopt; }
    std::optional<std::string> copyright() const { return _metadata ? _metadata->rights() : std::nullopt; }
    // masterPixelWidth / masterPixelHeight, and pixelWidth / pixelHeight; 0 when either is absent or
    // the height is not positive.
    double masterAspectRatio() const;
    double aspectRatio() const;
    // Lowercase hexadecimal MD5 of "PhotosVersionDigest" and the uuid.
    std::string digest() const;
    // "ApplePhotos Version-<number> <name>".
    std::string description() const;
    // --- PhotoMetadataEntity
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return _metadata; }
    std::optional<std::string> metadataFilePath() const override { return applePhotosText(_masterPath); }

    bool operator==(const ApplePhotosVersionDefinition& other) const { return _uuid == other._uuid; }
};

} // namespace quor
