#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/MetaContainer.h"

#include <fmt/format.h>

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

namespace {

// Every zone's offset is a whole number of quarter hours.
constexpr std::int32_t kZoneStep = 15 * 60;

using capture_dates::isZoneOfTheWorld;

// The zone a wall clock shows an instant in, where their distance is one a zone can have (the wall
// clock's fraction aside: the taken time is whole seconds).
std::optional<std::int32_t> zoneBetween(Date wallClock, Date instant) {
    const double shift = wallClock.timeIntervalSince1970() - instant.timeIntervalSince1970();
    if (!std::isfinite(shift))
        return std::nullopt;
    const double zone = std::round(shift / kZoneStep) * kZoneStep;
    if (std::fabs(shift - zone) >= 1 || !isZoneOfTheWorld(zone))
        return std::nullopt;
    return static_cast<std::int32_t>(zone);
}

std::string dateText(Date wallClock, const std::optional<std::int32_t>& offset) {
    return capture_dates::wallClockText(wallClock, offset)
        .value_or(capture_dates::instantText(offset ? wallClock.addingTimeInterval(-*offset) : wallClock));
}

// "3 days", "5 h 12 min", "40 min 3 s", "12 s": how far apart two moments lie.
std::string distanceText(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return "far";
    const auto whole = static_cast<std::int64_t>(std::llround(std::fabs(seconds)));
    if (whole >= 2 * 86400)
        return fmt::format("{} days", whole / 86400);
    if (whole >= 3600)
        return fmt::format("{} h {} min", whole / 3600, whole / 60 % 60);
    if (whole >= 60)
        return fmt::format("{} min {} s", whole / 60, whole % 60);
    return fmt::format("{} s", whole);
}

} // namespace

FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile,
                         const std::string& name) {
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
    std::optional<std::string> note;
    if (metadata._exif) {
        EXIF& exif = *metadata._exif;
        // The taken time is when the photo was taken; "creationTime" is when it was uploaded and never
        // a capture date. It is an instant, shown at the camera's clock: in the zone the file names for
        // its own date, else in the one its own date's wall clock lies in from the instant.
        const auto own = exif.originalDate();
        auto ownOffset = exif.originalOffset();
        if (ownOffset && !isZoneOfTheWorld(*ownOffset))
            ownOffset.reset();
        const auto zone = ownOffset ? ownOffset : own && taken ? zoneBetween(*own, *taken) : std::nullopt;
        // Within the second: the taken time is whole seconds, the file's own date may hold a fraction.
        const bool sameMoment =
            taken && own && zone &&
            std::fabs(own->timeIntervalSince1970() - *zone - taken->timeIntervalSince1970()) < 1;
        if (sameMoment) {
            // The file's own date, with whatever precision it was written in.
            exif._captureDate = own;
            exif._originalDate = own;
            exif._captureOffset = zone;
            exif._originalOffset = zone;
        } else if (taken) {
            const Date wallClock = taken->addingTimeInterval(zone.value_or(0));
            if (own)
                note = fmt::format("'{}' is written at its side file's date, {}, not at the date its own "
                                   "metadata gives, {}, "
                                   "{} from it.",
                                   name, dateText(wallClock, zone) + (zone ? "" : " UTC"),
                                   dateText(*own, ownOffset),
                                   distanceText(own->timeIntervalSince1970() - ownOffset.value_or(0) -
                                                taken->timeIntervalSince1970()));
            exif._captureDate = wallClock;
            exif._originalDate = wallClock;
            exif._captureOffset = zone;
            exif._originalOffset = zone;
        }
        if (place)
            exif.gps = std::move(*place);
    }
    auto merged = std::make_shared<GooglePhotoMetadata>(std::move(metadata));
    merged->_takenDateNote = std::move(note);
    return merged;
}

FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile) {
    MetaContainer container(path);
    container._load();
    return merge(FinderPhotoMetadata(container), sideFile, path);
}

std::optional<std::string> takenDateNote(const FSPhotoMetadataRef& metadata) {
    const auto* merged = dynamic_cast<const GooglePhotoMetadata*>(metadata.get());
    return merged ? merged->_takenDateNote : std::nullopt;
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

namespace {

// Of a record read from its file (its metadata merged), the merged date; of one not read yet, the side
// file's taken time in UTC.
std::optional<Date> takenDateOf(const FSPhotoMetadataRef& metadata, const GoogleSideFileRef& sideFile) {
    if (metadata) {
        const EXIF* exif = fs_rules::exifOf(metadata);
        return exif ? exif->_captureDate : std::nullopt;
    }
    return google_entities::photoTakenDate(sideFile);
}

std::optional<std::int32_t> takenZoneOf(const FSPhotoMetadataRef& metadata) {
    const EXIF* exif = fs_rules::exifOf(metadata);
    return exif && exif->_captureDate ? exif->_captureOffset : std::nullopt;
}

capture_dates::DateSource takenSourceOf(const FSPhotoMetadataRef& metadata,
                                        const GoogleSideFileRef& sideFile) {
    return metadata && !google_entities::photoTakenDate(sideFile) && takenDateOf(metadata, sideFile)
               ? capture_dates::DateSource::timeStamp
               : capture_dates::DateSource::library;
}

} // namespace

std::optional<Date> GooglePhotoMasterDefinition::captureDate() const {
    return takenDateOf(_fsMetadata, gMetadata);
}

std::optional<std::int32_t> GooglePhotoMasterDefinition::captureZoneOffset() const {
    return takenZoneOf(_fsMetadata);
}

capture_dates::DateSource GooglePhotoMasterDefinition::captureDateSource() const {
    return takenSourceOf(_fsMetadata, gMetadata);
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

std::optional<Date> GooglePhotoVersionDefinition::captureDate() const {
    return takenDateOf(_fsMetadata, gMetadata);
}

std::optional<std::int32_t> GooglePhotoVersionDefinition::captureZoneOffset() const {
    return takenZoneOf(_fsMetadata);
}

capture_dates::DateSource GooglePhotoVersionDefinition::captureDateSource() const {
    return takenSourceOf(_fsMetadata, gMetadata);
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
