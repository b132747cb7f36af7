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

    // Where the side file's taken time and the file's own date name other moments (a date the
    // photographer corrected on the web site, a camera's clock set wrong): which of them the photo is
    // written at, for the report. None where they agree.
    std::optional<std::string> _takenDateNote;
};

namespace google_entities {
// The side file's taken time as an instant; none without a side file or a usable timestamp.
std::optional<Date> photoTakenDate(const GoogleSideFileRef& sideFile);
// The side file's place: "geoDataExif", else "geoData"; none when neither holds a latitude and a
// longitude other than 0, 0 (how a side file says "no place").
std::optional<EXIF::ExifGPS> sideFilePlace(const GoogleSideFile& sideFile);
// The file's own metadata with the side file merged in: title and caption always, the favourite mark
// (never none afterwards), and, when the file has an EXIF block, the taken time as capture and original
// date and the side file's place; "creationTime" (the upload) is never a date of the photo. The taken
// time is an instant; the photo is written at the camera's clock, that instant in the zone the file's
// own metadata gives: its original date's offset (one of the world's zones, −12:00 to +14:00), else
// the distance of its original date's wall clock from the instant where a zone can lie so (a whole
// number of quarter hours within those bounds). The file's own date stays, with its fraction, where it
// names the same second; where the two name other moments the taken time wins, in the file's zone
// where it names one, else in UTC, and the record says so (`_takenDateNote`, naming `name`). A file
// without an EXIF block gets one when the side file has a taken time or a place. Without a side file,
// unchanged: the file's own date is the photo's.
FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile,
                         const std::string& name = {});
// Reads the file's metadata through a metadata container and merges the side file.
FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile);
// The report's row of a photo whose side file and own date name other moments; none where they agree,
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

    // Once the file is read, the camera's clock (see google_entities::merge): the side file's taken
    // time in the zone the file's own metadata gives, or the file's own date where the side file holds
    // none. Before, the side file's taken time, an instant with no zone, read in UTC.
    std::optional<Date> captureDate() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    // `timeStamp` where the file's own date stands in for a side file that gives none.
    capture_dates::DateSource captureDateSource() const override;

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
