#pragma once

// The records of a takeout: one master and one version per image, one video master and one video
// version per video. Besides the file's own facts each carries what the metadata read from the file
// takes from its side file (title, caption, favourite mark, taken time and places), and whose taken
// time is the record's capture date. A master and its version share one identifier: the side
// file's photo signature when there is one, the file number otherwise.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderEntities.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSStoredEntities.h"
#include "catalog-library/Metadata/MetaUtilities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// What a record keeps of its decoded side file: the values merged into the file's metadata, under the
// side file's own names. The rest (the upload and edit times, the view count, the people, who become
// keywords, and the texts the dates were written in) is taken by the load or by no one, and a
// takeout's records would hold it by the hundred thousand.
struct GoogleSideFile {
    std::string title;
    std::string description;
    std::optional<bool> favorited;
    // The instant "photoTakenTime" names (see GooglePhotoModels::Timestamp::date).
    std::optional<Date> photoTakenDate;
    std::optional<GooglePhotoModels::Geo> geoData;
    std::optional<GooglePhotoModels::Geo> geoDataExif;

    explicit GoogleSideFile(const GooglePhotoModels::PhotoMetadata& metadata);
    bool operator==(const GoogleSideFile&) const = default;
};

using GoogleSideFileRef = std::shared_ptr<const GoogleSideFile>;

// The file's metadata with the side file merged in; written over the file's own when the record is
// exported, so that what the side file says reaches the destination.
class GooglePhotoMetadata : public FinderPhotoMetadata {
public:
    using FinderPhotoMetadata::FinderPhotoMetadata;
    explicit GooglePhotoMetadata(FinderPhotoMetadata metadata) : FinderPhotoMetadata(std::move(metadata)) {}
    void applyTo(MetaContainer& container) const override;
};

namespace google_entities {
// The side file's taken time as an instant; none without a side file or a usable timestamp.
std::optional<Date> photoTakenDate(const GoogleSideFileRef& sideFile);
// The side file's place: "geoDataExif", else "geoData"; none when neither holds a latitude and a
// longitude other than 0, 0 (how a side file says "no place").
std::optional<EXIF::ExifGPS> sideFilePlace(const GoogleSideFile& sideFile);
// The file's own metadata with the side file merged in: title and caption always, the favourite mark
// (never none afterwards), and, when the file has an EXIF block, the taken time as capture and original
// date (the file's own dates stay when its original date names the same second) and the side file's
// place; "creationTime" (the upload) is never a date of the photo. A file without an EXIF block gets one
// when the side file has a taken time or a place. Without a side file, unchanged.
FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile);
// Reads the file's metadata through a metadata container and merges the side file.
FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile);
} // namespace google_entities

class GooglePhotoMasterDefinition : public FSStoredMaster {
public:
    std::string _uuid;
    std::string fileSystemFileNumber;
    GoogleSideFileRef gMetadata;

    // A raw master by its extension (the raw table, "dng" among it), as in a plain folder: the raw half
    // of a RAW+JPEG pair is told from its JPEG, which the writers keep apart (the folder tree gives
    // the raw file the plain sidecar name).
    GooglePhotoMasterDefinition(std::string uuid, std::string path, ImageType type,
                                const meta_utilities::FileAttributes& attributes);

    std::string uuid() const override { return _uuid; }
    // The signature is the identifier; writing none keeps it.
    std::optional<std::string> signature() const override { return _uuid; }
    void setSignature(std::optional<std::string> signature) override;
    std::shared_ptr<FSMasterDefinition> clone() const override;

    // The side file's taken time: an instant with no zone, read in UTC (Model/CaptureDates.h).
    std::optional<Date> captureDate() const override { return google_entities::photoTakenDate(gMetadata); }
    std::optional<std::int32_t> captureZoneOffset() const override { return std::nullopt; }

    // Reads the file's metadata and merges the side file; `deep` changes nothing.
    void readIOProperties(bool deep) override;

    std::string description() const override;
};

class GooglePhotoVersionDefinition : public FSStoredVersion {
public:
    std::string _uuid;
    std::string fileSystemFileNumber;
    GoogleSideFileRef gMetadata;

    // A version of the master, given the master's state with update().
    explicit GooglePhotoVersionDefinition(const GooglePhotoMasterDefinition& master);

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> signature() const override { return _uuid; }
    void setSignature(std::optional<std::string> signature) override;
    // Identifier (also as file number), metadata and modification date of the master; its side file
    // when it is a takeout master.
    void update(const FSMasterDefinition& master) override;
    std::shared_ptr<FSVersionDefinition> clone() const override;

    // The side file's taken time: an instant with no zone, read in UTC (Model/CaptureDates.h).
    std::optional<Date> captureDate() const override { return google_entities::photoTakenDate(gMetadata); }
    std::optional<std::int32_t> captureZoneOffset() const override { return std::nullopt; }
    std::optional<std::string> versionName() const override { return fs_rules::lastComponent(_url); }
};

class GooglePhotoVideoMasterDefinition : public FSStoredVideoMaster {
public:
    std::string _uuid;
    std::string fileSystemFileNumber;
    GoogleSideFileRef gMetadata;

    GooglePhotoVideoMasterDefinition(std::string uuid, std::string path, VideoType type,
                                     const meta_utilities::FileAttributes& attributes);

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> signature() const override { return _uuid; }
    void setSignature(std::optional<std::string> signature);
    // Reads the file's metadata and merges the side file.
    void readVideoProperties(bool geometryOnly) override;
    void getFileAttributes() { readVideoProperties(false); }
    std::shared_ptr<FSVideoMasterDefinition> clone() const override;

    std::optional<Date> captureDate() const override { return google_entities::photoTakenDate(gMetadata); }
    std::string description() const override;
};

class GooglePhotoVideoVersionDefinition : public FSStoredVideoVersion {
public:
    std::string _uuid;
    std::string fileSystemFileNumber;
    GoogleSideFileRef gMetadata;

    explicit GooglePhotoVideoVersionDefinition(const GooglePhotoVideoMasterDefinition& master);

    std::string uuid() const override { return _uuid; }
    void update(const FSVideoMasterDefinition& master) override;
    std::shared_ptr<FSVideoVersionDefinition> clone() const override;
};

} // namespace quor
