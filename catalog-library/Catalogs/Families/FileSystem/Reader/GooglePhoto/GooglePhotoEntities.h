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
#include "catalog-library/Metadata/VideoMetadata.h"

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

    // What the report says of the time the photo is written at, where it is not simply the moment
    // its side file and its own metadata agree on: a date moved on the web site (by how much), a zone
    // taken from the distance of the two clocks, a moment whose zone nothing gives. None otherwise.
    std::optional<std::string> _takenDateNote;
    // The date is the side file's moment read in UTC: nothing gives its zone.
    bool _zoneUnknown = false;
};

namespace google_entities {
// The side file's taken time as an instant; none without a side file or a usable timestamp.
std::optional<Date> photoTakenDate(const GoogleSideFileRef& sideFile);
// The side file's place: "geoDataExif", else "geoData"; none when neither holds a latitude and a
// longitude other than 0, 0 (how a side file says "no place").
std::optional<EXIF::ExifGPS> sideFilePlace(const GoogleSideFile& sideFile);
// The file's own metadata with the side file merged in: title and caption always, the favourite mark
// (never none afterwards), and the taken time as capture and original date and the side file's place
// (a file without an EXIF block gets one for them); "creationTime" (the upload) is never a date of the
// photo.
//
// The photo is written at the time Google Photos shows: the side file's taken time, an instant, at
// the wall clock of the photo's zone. The zone is, in this order: the offset the file's own original
// date names (a zone of the world, capture_dates::isZoneOfTheWorld); the zone in force at the place
// it was taken at that instant (its own GPS position, else the side file's, from the shipped zone
// boundaries, place_zones); the distance of its own wall clock from the instant, where that is one of
// a zone of the world (whole quarter hours, within a second), which the record names as taken so
// (a date moved on the web site by as much looks the same); else none, and the instant is kept as
// UTC shows it, a moment without its zone (`_zoneUnknown`). The file's own date stays, with its
// fraction, where it names the same second; where it names another (a date moved on the web site, a
// camera left on another zone's clock) the side file's wins whatever the distance, and the record
// names how far it was moved, never counting a zone in it (`_takenDateNote`, naming `name`).
//
// A movie's own time (`video`: its local time and offset, else its header's instant, and its place)
// stands for the file's own date: its local time's offset is its zone, its place gives one, and where
// its side file holds no taken time the movie's own is written, in the zone of its offset or place,
// else as a moment without its zone. A photo without a side file is unchanged: the file's own date
// is the photo's.
FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile,
                         const std::string& name = {}, const VideoCaptureFacts* video = nullptr);
// Reads the file's metadata through a metadata container and merges the side file; a movie's own
// capture facts as well.
FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile);
FSPhotoMetadataRef readMergedVideo(const std::string& path, const GoogleSideFileRef& sideFile);
// The report's row of a photo whose written time calls for one (see `_takenDateNote`); none otherwise,
// and for a photo not read yet.
std::optional<std::string> takenDateNote(const FSPhotoMetadataRef& metadata);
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

    // Once the file is read, the time Google Photos shows (see google_entities::merge): the side
    // file's taken time in the photo's zone, or the file's own date where the side file holds none.
    // Before, the side file's taken time, an instant with no zone, read in UTC.
    std::optional<Date> captureDate() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    // `timeStamp` where the file's own date stands in for a side file that gives none.
    capture_dates::DateSource captureDateSource() const override;
    // Where the date is the side file's moment without a zone (read in UTC).
    bool captureZoneUnknown() const override;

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

    // The master's (see GooglePhotoMasterDefinition), from what it took of the master.
    std::optional<Date> captureDate() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    capture_dates::DateSource captureDateSource() const override;
    bool captureZoneUnknown() const override;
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
    // Reads the file's metadata and its own time and place, and merges the side file.
    void readVideoProperties(bool geometryOnly) override;
    void getFileAttributes() { readVideoProperties(false); }
    std::shared_ptr<FSVideoMasterDefinition> clone() const override;

    // As a photo's (see GooglePhotoMasterDefinition): once the file is read, the side file's taken
    // time in the video's zone, or the video's own time where the side file holds none; before, the
    // side file's taken time read in UTC.
    std::optional<Date> captureDate() const override;
    std::optional<Date> captureInstant() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    capture_dates::DateSource captureDateSource() const override;
    bool captureZoneUnknown() const override;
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
