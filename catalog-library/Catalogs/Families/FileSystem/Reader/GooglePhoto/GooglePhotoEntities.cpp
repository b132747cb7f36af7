#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/PlaceZones.h"
#include "catalog-library/Metadata/MetaContainer.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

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

// "3 days", "1 day 2 h", "2 h 17 min", "1 h", "40 min 3 s", "12 s": how far apart two moments lie,
// every part named.
std::string distanceText(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return "far";
    const auto whole = static_cast<std::int64_t>(std::llround(std::fabs(seconds)));
    std::string text;
    const auto part = [&](std::int64_t count, const char* unit) {
        if (count == 0)
            return;
        text += fmt::format("{}{} {}", text.empty() ? "" : " ", count, unit);
    };
    const std::int64_t days = whole / 86400;
    part(days, days == 1 ? "day" : "days");
    part(whole / 3600 % 24, "h");
    part(whole / 60 % 60, "min");
    part(whole % 60, "s");
    return text.empty() ? "0 s" : text;
}

// What the file's own metadata says of when and where it was taken.
struct OwnCapture {
    // The wall clock it shows, and the offset it names for it where that is a zone of the world.
    std::optional<Date> wallClock;
    std::optional<std::int32_t> offset;
    // An instant without a wall clock (a movie header's, in UTC), where it gives no wall clock.
    std::optional<Date> instant;
    std::optional<std::pair<double, double>> place;

    // The instant it names, where it names one.
    std::optional<Date> moment() const {
        if (wallClock && offset)
            return wallClock->addingTimeInterval(-*offset);
        return instant;
    }
};

std::optional<std::pair<double, double>> placeOf(const EXIF::ExifGPS& gps) {
    const auto latitude = gps.signedLatitude();
    const auto longitude = gps.signedLongitude();
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude) ||
        (*latitude == 0 && *longitude == 0))
        return std::nullopt;
    return std::pair{*latitude, *longitude};
}

std::optional<std::int32_t> zoneOf(const std::optional<std::int32_t>& offset) {
    return offset && isZoneOfTheWorld(*offset) ? offset : std::nullopt;
}

OwnCapture ownCaptureOf(const EXIF& exif) {
    OwnCapture own;
    own.wallClock = exif.originalDate();
    if (own.wallClock)
        own.offset = zoneOf(exif.originalOffset());
    own.place = placeOf(exif.gps);
    return own;
}

OwnCapture ownCaptureOf(const VideoCaptureFacts& video) {
    OwnCapture own;
    own.wallClock = video.localDate;
    if (own.wallClock)
        own.offset = zoneOf(video.localOffset);
    // The header's instant where the local time is missing, or gives no zone to read it with.
    if (!own.wallClock || !own.offset)
        own.instant = capture_dates::plausible(video.creationInstant);
    if (video.latitude && video.longitude && (*video.latitude != 0 || *video.longitude != 0))
        own.place = std::pair{*video.latitude, *video.longitude};
    return own;
}

// The time a photo is written at, as google_entities::merge decides it.
struct WrittenTaken {
    std::optional<Date> wallClock;
    std::optional<std::int32_t> offset;
    bool zoneUnknown = false;
    std::optional<std::string> note;
};

std::optional<std::int32_t> zoneAt(const std::optional<std::pair<double, double>>& place, Date instant) {
    return place ? place_zones::zoneOffsetAt(place->first, place->second, instant) : std::nullopt;
}

// The side file's taken time in the photo's zone, or the file's own where the side file gives none.
WrittenTaken writtenTaken(const OwnCapture& own, const std::optional<Date>& taken,
                          const std::optional<std::pair<double, double>>& sidePlace,
                          const std::string& name) {
    WrittenTaken written;
    if (!taken) {
        if (own.wallClock) {
            // The file's own clock, as a plain folder reads it.
            written.wallClock = own.wallClock;
            written.offset = own.offset;
        } else if (own.instant) {
            // A movie's header instant: in the zone of its place, else as UTC shows it.
            written.offset = zoneAt(own.place ? own.place : sidePlace, *own.instant);
            written.wallClock = own.instant->addingTimeInterval(written.offset.value_or(0));
            written.zoneUnknown = !written.offset;
        }
        return written;
    }
    bool inferred = false;
    std::optional<std::int32_t> zone = own.offset;
    if (!zone)
        zone = zoneAt(own.place ? own.place : sidePlace, *taken);
    if (!zone && own.wallClock) {
        zone = zoneBetween(*own.wallClock, *taken);
        inferred = zone.has_value();
    }
    if (!zone) {
        // Nothing gives the zone: the moment as UTC shows it, which the run counts among the moments
        // kept without a zone.
        written.wallClock = *taken;
        written.zoneUnknown = true;
        const auto ownMoment = own.moment();
        if (ownMoment && std::fabs(ownMoment->timeIntervalSince(*taken)) >= 1) {
            const double moved = taken->timeIntervalSince(*ownMoment);
            written.note =
                fmt::format("'{}' is written at its side file's time, {} UTC, moved {} {} than the "
                            "time its own metadata gives, {}.",
                            name, dateText(*taken, std::nullopt), distanceText(moved),
                            moved > 0 ? "later" : "earlier", dateText(*ownMoment, 0));
        } else if (!ownMoment && own.wallClock) {
            written.note = fmt::format(
                "'{}' is written at its side file's time as UTC shows it, {}: neither its metadata nor its "
                "place gives its zone, and its own time, {}, lies no zone's distance from it (a date "
                "moved on the web site).",
                name, dateText(*taken, std::nullopt), dateText(*own.wallClock, std::nullopt));
        }
        return written;
    }
    const Date wallClock = taken->addingTimeInterval(*zone);
    written.offset = zone;
    if (own.wallClock && std::fabs(own.wallClock->timeIntervalSince(wallClock)) < 1) {
        // The same second: the file's own date, with whatever precision it was written in.
        written.wallClock = own.wallClock;
    } else {
        written.wallClock = wallClock;
        // The file's own clock read in the photo's zone, or its own instant, against the side file's.
        const auto ownClock = own.wallClock ? own.wallClock
                              : own.instant ? std::optional(own.instant->addingTimeInterval(*zone))
                                            : std::nullopt;
        if (ownClock && std::fabs(ownClock->timeIntervalSince(wallClock)) >= 1) {
            const double moved = wallClock.timeIntervalSince(*ownClock);
            written.note = fmt::format(
                "'{}' is written at its side file's time, {}, moved {} {} than the time its own metadata "
                "gives, {}.",
                name, dateText(wallClock, zone), distanceText(moved), moved > 0 ? "later" : "earlier",
                own.wallClock ? dateText(*own.wallClock, own.offset) : dateText(*own.instant, 0));
        }
    }
    if (inferred)
        written.note = fmt::format(
            "'{}' is written at {}: neither its metadata nor its place gives its zone, which is taken from "
            "how far its own time lies from its side file's, {}; a date moved on the web site by as much "
            "would look the same.",
            name, dateText(*written.wallClock, zone), capture_dates::zoneOffsetText(*zone));
    return written;
}

} // namespace

FSPhotoMetadataRef merge(FinderPhotoMetadata metadata, const GoogleSideFileRef& sideFile,
                         const std::string& name, const VideoCaptureFacts* video) {
    if (!sideFile && !video)
        return std::make_shared<const FinderPhotoMetadata>(std::move(metadata));
    if (sideFile) {
        metadata._title = sideFile->title;
        metadata._caption = sideFile->description;
        metadata._favorite = sideFile->favorited ? sideFile->favorited : metadata._favorite.value_or(false);
    }
    const auto taken = photoTakenDate(sideFile);
    auto place = sideFile ? sideFilePlace(*sideFile) : std::nullopt;
    const std::optional<OwnCapture> own = video            ? std::optional(ownCaptureOf(*video))
                                          : metadata._exif ? std::optional(ownCaptureOf(*metadata._exif))
                                                           : std::nullopt;
    // A file without an EXIF block (downloads often have it stripped) would lose the side file's date
    // and place; a block is made for them.
    if (!metadata._exif && (taken || place || video))
        metadata._exif = EXIF();
    auto merged = std::make_shared<GooglePhotoMetadata>(std::move(metadata));
    if (merged->_exif) {
        EXIF& exif = *merged->_exif;
        // The taken time is when the photo was taken; "creationTime" is when it was uploaded and never
        // a capture date.
        const auto sidePlace = place ? placeOf(*place) : std::nullopt;
        const WrittenTaken written = writtenTaken(own.value_or(OwnCapture{}), taken, sidePlace, name);
        // A photo whose side file gives no date keeps the file's dates as they are.
        if (written.wallClock && (taken || video)) {
            exif._captureDate = written.wallClock;
            exif._originalDate = written.wallClock;
            exif._captureOffset = written.offset;
            exif._originalOffset = written.offset;
        }
        merged->_zoneUnknown = written.zoneUnknown;
        merged->_takenDateNote = written.note;
        if (place)
            exif.gps = std::move(*place);
        else if (video && own && own->place && !exif.gps.signedLatitude())
            exif.gps = EXIF::ExifGPS::make(own->place->first, own->place->second, std::nullopt, std::nullopt);
    }
    return merged;
}

FSPhotoMetadataRef readMerged(const std::string& path, const GoogleSideFileRef& sideFile) {
    MetaContainer container(path);
    container._load();
    return merge(FinderPhotoMetadata(container), sideFile, path);
}

FSPhotoMetadataRef readMergedVideo(const std::string& path, const GoogleSideFileRef& sideFile) {
    MetaContainer container(path);
    container._load();
    const auto own = videoCaptureFacts(path);
    return merge(FinderPhotoMetadata(container), sideFile, path, own ? &*own : nullptr);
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

// Before the file is read the side file's instant stands in UTC; after, the merge says.
bool takenZoneUnknownOf(const FSPhotoMetadataRef& metadata, const GoogleSideFileRef& sideFile) {
    if (!metadata)
        return google_entities::photoTakenDate(sideFile).has_value();
    const auto* merged = dynamic_cast<const GooglePhotoMetadata*>(metadata.get());
    return merged && merged->_zoneUnknown && takenDateOf(metadata, sideFile);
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

bool GooglePhotoMasterDefinition::captureZoneUnknown() const {
    return takenZoneUnknownOf(_fsMetadata, gMetadata);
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

bool GooglePhotoVersionDefinition::captureZoneUnknown() const {
    return takenZoneUnknownOf(_fsMetadata, gMetadata);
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
    _fsMetadata = google_entities::readMergedVideo(_url, gMetadata);
}

std::optional<Date> GooglePhotoVideoMasterDefinition::captureDate() const {
    return takenDateOf(_fsMetadata, gMetadata);
}

std::optional<Date> GooglePhotoVideoMasterDefinition::captureInstant() const {
    const auto date = captureDate();
    const auto zone = captureZoneOffset();
    return date && zone ? std::optional(date->addingTimeInterval(-*zone)) : date;
}

std::optional<std::int32_t> GooglePhotoVideoMasterDefinition::captureZoneOffset() const {
    return takenZoneOf(_fsMetadata);
}

capture_dates::DateSource GooglePhotoVideoMasterDefinition::captureDateSource() const {
    return takenSourceOf(_fsMetadata, gMetadata);
}

bool GooglePhotoVideoMasterDefinition::captureZoneUnknown() const {
    return takenZoneUnknownOf(_fsMetadata, gMetadata);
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
