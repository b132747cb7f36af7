#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"

#include "catalog-library/Metadata/MetaContainer.h"

#include <cmath>

namespace quor {

void GooglePhotoMetadata::applyTo(MetaContainer& container) const {
    container.title = _title;
    container.description = _caption;
    container.favorite = _favorite;
    // The sidecar writer takes the title and the caption from the IPTC block.
    if (!container.iptc)
        container.iptc = IPTC();
    container.iptc->status.title = _title;
    container.iptc->content.description = _caption;
    if (!_exif)
        return;
    if (!container.exif) {
        container.exif = _exif;
        return;
    }
    // A date goes with the offset its wall clock is read at.
    container.exif->_captureDate = _exif->_captureDate;
    container.exif->_captureOffset = _exif->_captureOffset;
    container.exif->_originalDate = _exif->_originalDate;
    container.exif->_originalOffset = _exif->_originalOffset;
    container.exif->gps = _exif->gps;
}

GoogleSideFile::GoogleSideFile(const GooglePhotoModels::PhotoMetadata& metadata)
    : title(metadata.title), description(metadata.description), favorited(metadata.favorited),
      photoTakenDate(metadata.photoTakenTime ? metadata.photoTakenTime->date() : std::nullopt),
      geoData(metadata.geoData), geoDataExif(metadata.geoDataExif) {}

namespace google_entities {

std::optional<Date> photoTakenDate(const GoogleSideFileRef& sideFile) {
    return sideFile ? sideFile->photoTakenDate : std::nullopt;
}

std::optional<EXIF::ExifGPS> sideFilePlace(const GoogleSideFile& sideFile) {
    // "No place" is written as 0, 0: a zero position is no position.
    const auto placed = [](const std::optional<GooglePhotoModels::Geo>& geo) {
        return geo && geo->latitude && geo->longitude && std::isfinite(*geo->latitude) &&
               std::isfinite(*geo->longitude) && (*geo->latitude != 0 || *geo->longitude != 0);
    };
    // The position the camera wrote first; the one Google placed the photo at when the file had none.
    for (const auto* geo : {&sideFile.geoDataExif, &sideFile.geoData}) {
        if (placed(*geo))
            return EXIF::ExifGPS::make((*geo)->latitude, (*geo)->longitude, (*geo)->altitude, std::nullopt);
    }
    return std::nullopt;
}

FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile) {
    if (!sideFile)
        return std::make_shared<const FinderPhotoMetadata>(std::move(metadata));
    metadata._title = sideFile->title;
    metadata._caption = sideFile->description;
    metadata._favorite = sideFile->favorited ? sideFile->favorited : metadata._favorite.value_or(false);
    const auto taken = photoTakenDate(sideFile);
    auto place = sideFilePlace(*sideFile);
    // A file without an EXIF block (downloads often have it stripped) would lose the side file's date
    // and place; a block is made for them.
    if (!metadata._exif && (taken || place))
        metadata._exif = EXIF();
    if (metadata._exif) {
        EXIF& exif = *metadata._exif;
        // The taken time is when the photo was taken; "creationTime" is when it was uploaded and never
        // a capture date. A file whose own original date names the same second (its wall clock moved
        // back by the offset it names) keeps it, with whatever precision it was written in. Otherwise the
        // taken instant is the date: the wall clock of the file's own offset where it names one, else
        // read in UTC (Model/CaptureDates.h).
        const auto own = exif.originalDate();
        const auto ownOffset = exif.originalOffset();
        const bool sameSecond = taken && own &&
                                std::floor(own->timeIntervalSince1970() - ownOffset.value_or(0)) ==
                                    std::floor(taken->timeIntervalSince1970());
        if (taken && !sameSecond) {
            const Date wallClock = taken->addingTimeInterval(ownOffset.value_or(0));
            exif._captureDate = wallClock;
            exif._originalDate = wallClock;
            exif._captureOffset = ownOffset;
            exif._originalOffset = ownOffset;
        } else if (sameSecond && exif._originalDate) {
            exif._captureDate = exif._originalDate;
            exif._captureOffset = exif._originalOffset;
        }
        if (place)
            exif.gps = std::move(*place);
    }
    return std::make_shared<const GooglePhotoMetadata>(std::move(metadata));
}

FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile) {
    MetaContainer container(path);
    container._load();
    return merge(FinderPhotoMetadata(container), sideFile);
}

} // namespace google_entities

// MARK: Master

GooglePhotoMasterDefinition::GooglePhotoMasterDefinition(std::string uuid, std::string path, ImageType type,
                                                         const meta_utilities::FileAttributes& attributes)
    : FSStoredMaster(path, type, file_kind::isRawFile(path)), _uuid(std::move(uuid)),
      fileSystemFileNumber(std::to_string(attributes.fileNumber)) {
    _lastEditedDate = attributes.modificationDate;
    _fileSize = attributes.size;
}

void GooglePhotoMasterDefinition::setSignature(std::optional<std::string> signature) {
    if (signature)
        _uuid = std::move(*signature);
}

std::shared_ptr<FSMasterDefinition> GooglePhotoMasterDefinition::clone() const {
    return std::make_shared<GooglePhotoMasterDefinition>(*this);
}

void GooglePhotoMasterDefinition::readIOProperties(bool /*deep*/) {
    _fsMetadata = google_entities::readMerged(_url, gMetadata);
}

std::string GooglePhotoMasterDefinition::description() const {
    return "GoogleMasterDefinition " + fs_rules::lastComponent(_url);
}

// MARK: Version

GooglePhotoVersionDefinition::GooglePhotoVersionDefinition(const GooglePhotoMasterDefinition& master)
    : FSStoredVersion(master._url), _uuid(master._uuid), fileSystemFileNumber(master.fileSystemFileNumber) {
    update(master);
}

void GooglePhotoVersionDefinition::setSignature(std::optional<std::string> signature) {
    if (signature)
        _uuid = std::move(*signature);
}

void GooglePhotoVersionDefinition::update(const FSMasterDefinition& master) {
    _uuid = master.uuid();
    fileSystemFileNumber = _uuid;
    _fsMetadata = master.fsMetadata();
    _lastEditedDate = master.lastEditedDate();
    if (const auto* google = dynamic_cast<const GooglePhotoMasterDefinition*>(&master))
        gMetadata = google->gMetadata;
}

std::shared_ptr<FSVersionDefinition> GooglePhotoVersionDefinition::clone() const {
    return std::make_shared<GooglePhotoVersionDefinition>(*this);
}

// MARK: Video master

GooglePhotoVideoMasterDefinition::GooglePhotoVideoMasterDefinition(
    std::string uuid, std::string path, VideoType type, const meta_utilities::FileAttributes& attributes)
    : FSStoredVideoMaster(std::move(path), type), _uuid(std::move(uuid)),
      fileSystemFileNumber(std::to_string(attributes.fileNumber)) {
    _lastEditedDate = attributes.modificationDate;
    _fileSize = attributes.size;
    isSupportedFormat = file_kind::isVideoFile(_url);
}

void GooglePhotoVideoMasterDefinition::setSignature(std::optional<std::string> signature) {
    if (signature)
        _uuid = std::move(*signature);
}

void GooglePhotoVideoMasterDefinition::readVideoProperties(bool /*geometryOnly*/) {
    _fsMetadata = google_entities::readMerged(_url, gMetadata);
}

std::shared_ptr<FSVideoMasterDefinition> GooglePhotoVideoMasterDefinition::clone() const {
    return std::make_shared<GooglePhotoVideoMasterDefinition>(*this);
}

std::string GooglePhotoVideoMasterDefinition::description() const {
    return "GooglePhotoVideoMasterDefinition " + fs_rules::lastComponent(_url);
}

// MARK: Video version

GooglePhotoVideoVersionDefinition::GooglePhotoVideoVersionDefinition(
    const GooglePhotoVideoMasterDefinition& master)
    : FSStoredVideoVersion(master._url), _uuid(master._uuid),
      fileSystemFileNumber(master.fileSystemFileNumber) {
    update(master);
}

void GooglePhotoVideoVersionDefinition::update(const FSVideoMasterDefinition& master) {
    _uuid = master.uuid();
    fileSystemFileNumber = _uuid;
    _fsMetadata = master.fsMetadata();
    _lastEditedDate = master.lastEditedDate();
    if (auto signature = master.signature())
        _uuid = *signature;
    if (const auto* google = dynamic_cast<const GooglePhotoVideoMasterDefinition*>(&master))
        gMetadata = google->gMetadata;
}

std::shared_ptr<FSVideoVersionDefinition> GooglePhotoVideoVersionDefinition::clone() const {
    return std::make_shared<GooglePhotoVideoVersionDefinition>(*this);
}

} // namespace quor
