#pragma once

// The records of a takeout: one master and one version per image, one video master and one video
// version per video. Besides the file's own facts each carries the decoded side file, which is merged
// into the metadata read from the file (title, caption, favourite mark, dates and GPS), and whose
// taken time is the record's capture date. A master and its version share one identifier: the side
// file's photo signature when there is one, the file number otherwise.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderEntities.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/Metadata/MetaUtilities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

using GoogleSideFileRef = std::shared_ptr<const GooglePhotoModels::PhotoMetadata>;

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
std::optional<EXIF::ExifGPS> sideFilePlace(const GooglePhotoModels::PhotoMetadata& sideFile);
// The file's own metadata with the side file merged in: title and caption always, the favourite mark
// (never none afterwards), and, when the file has an EXIF block, the taken time as capture and original
// date (the file's own dates stay when its original date names the same second) and the side file's
// place; "creationTime" (the upload) is never a date of the photo. A file without an EXIF block gets one
// when the side file has a taken time or a place. Without a side file, unchanged.
FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile);
// Reads the file's metadata through a metadata container and merges the side file.
FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile);
} // namespace google_entities

class GooglePhotoMasterDefinition : public FSMasterDefinition {
public:
    std::string _uuid;
    std::string fileSystemFileNumber;
    std::string _url;
    std::optional<Date> _lastEditedDate;
    std::optional<std::uint64_t> _fileSize;
    bool _isTrulyRaw = false;
    ImageType _fileFormat = ImageType::Unknown;
    std::optional<CCT> _cct;
    FSPhotoMetadataRef _fsMetadata;
    GoogleSideFileRef gMetadata;

    GooglePhotoMasterDefinition(std::string uuid, std::string path, ImageType type,
                                const meta_utilities::FileAttributes& attributes);

    std::string uuid() const override { return _uuid; }
    const std::string& filePath() const override { return _url; }
    void setUrl(std::filesystem::path url) override { _url = url.string(); }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    void setLastEditedDate(std::optional<Date> date) override { _lastEditedDate = date; }
    // The signature is the identifier; writing none keeps it.
    std::optional<std::string> signature() const override { return _uuid; }
    void setSignature(std::optional<std::string> signature) override;
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    void setFsMetadata(FSPhotoMetadataRef metadata) override { _fsMetadata = std::move(metadata); }
    std::shared_ptr<FSMasterDefinition> clone() const override;

    std::optional<std::uint64_t> fileSize() const { return _fileSize; }
    bool isTrulyRaw() const override { return _isTrulyRaw; }
    std::string fileFormat() const override { return std::string(image_type::rawValue(_fileFormat)); }
    std::optional<CCT> cct() const override { return _cct; }
    std::optional<Date> captureDate() const override { return google_entities::photoTakenDate(gMetadata); }

    // Reads the file's metadata and merges the side file; `deep` changes nothing.
    void readIOProperties(bool deep) override;
    void readRAWProperties() override { _cct = computeCCT(); }

    std::string description() const override;
};

class GooglePhotoVersionDefinition : public FSVersionDefinition {
public:
    std::string _uuid;
    std::string _url;
    std::string fileSystemFileNumber;
    std::optional<Date> _lastEditedDate;
    bool _hasRawMaster = false;
    std::shared_ptr<const ImageAdjustmentStack> imageAdjustments;
    FSPhotoMetadataRef _fsMetadata;
    GoogleSideFileRef gMetadata;

    // A version of the master, given the master's state with update().
    explicit GooglePhotoVersionDefinition(const GooglePhotoMasterDefinition& master);

    std::string uuid() const override { return _uuid; }
    const std::string& filePath() const override { return _url; }
    std::optional<std::string> signature() const override { return _uuid; }
    void setSignature(std::optional<std::string> signature) override;
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    void setFsMetadata(FSPhotoMetadataRef metadata) override { _fsMetadata = std::move(metadata); }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    // Identifier (also as file number), metadata and modification date of the master; its side file
    // when it is a takeout master.
    void update(const FSMasterDefinition& master) override;
    std::shared_ptr<FSVersionDefinition> clone() const override;

    std::optional<Date> captureDate() const override { return google_entities::photoTakenDate(gMetadata); }
    std::optional<std::string> versionName() const override { return fs_rules::lastComponent(_url); }
    std::int64_t versionNumber() const { return 0; }
    bool hasRawMaster() const override { return _hasRawMaster; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return imageAdjustments; }
};

class GooglePhotoVideoMasterDefinition : public FSVideoMasterDefinition {
public:
    std::string _uuid;
    std::string fileSystemFileNumber;
    std::string _url;
    VideoType videoFormat = VideoType::Unknown;
    std::optional<Date> _lastEditedDate;
    std::optional<bool> isSupportedFormat;
    std::optional<std::uint64_t> _fileSize;
    FSPhotoMetadataRef _fsMetadata;
    GoogleSideFileRef gMetadata;

    GooglePhotoVideoMasterDefinition(std::string uuid, std::string path, VideoType type,
                                     const meta_utilities::FileAttributes& attributes);

    std::string uuid() const override { return _uuid; }
    const std::string& filePath() const override { return _url; }
    std::optional<Date> lastEditedDate() const override { return _lastEditedDate; }
    std::optional<std::string> signature() const override { return _uuid; }
    void setSignature(std::optional<std::string> signature);
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    // Reads the file's metadata and merges the side file.
    void readVideoProperties(bool geometryOnly) override;
    void getFileAttributes() { readVideoProperties(false); }
    std::shared_ptr<FSVideoMasterDefinition> clone() const override;

    std::optional<std::int64_t> fileSize() const override;
    std::optional<Date> captureDate() const override { return google_entities::photoTakenDate(gMetadata); }
    std::string description() const override;
};

class GooglePhotoVideoVersionDefinition : public FSVideoVersionDefinition {
public:
    std::string _uuid;
    std::string _url;
    std::string fileSystemFileNumber;
    std::optional<Date> _lastEditedDate;
    FSPhotoMetadataRef _fsMetadata;
    GoogleSideFileRef gMetadata;

    explicit GooglePhotoVideoVersionDefinition(const GooglePhotoVideoMasterDefinition& master);

    std::string uuid() const override { return _uuid; }
    const std::string& filePath() const override { return _url; }
    FSPhotoMetadataRef fsMetadata() const override { return _fsMetadata; }
    std::optional<Date> lastEditedDate() const { return _lastEditedDate; }
    void update(const FSVideoMasterDefinition& master) override;
    std::shared_ptr<FSVideoVersionDefinition> clone() const override;
};

} // namespace quor
