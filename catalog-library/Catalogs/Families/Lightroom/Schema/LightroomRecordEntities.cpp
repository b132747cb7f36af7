#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordEntities.h"

#include <fmt/format.h>

namespace quor {

using lightroom_decoding::optional;
using lightroom_decoding::required;

namespace {

template <class T>
std::string describe(const std::optional<T>& value) {
    if (!value)
        return "nil";
    if constexpr (std::is_same_v<T, std::string>)
        return '"' + *value + '"';
    else
        return fmt::format("{}", *value);
}

} // namespace

// MARK: Folder structure

AgLibraryRootFolder AgLibraryRootFolder::fromRow(const Row& row) {
    AgLibraryRootFolder r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.id_global = required<std::string>(row, Columns::id_global);
    r.absolutePath = required<std::string>(row, Columns::absolutePath);
    r.name = required<std::string>(row, Columns::name);
    r.relativePathFromCatalog = optional<std::string>(row, Columns::relativePathFromCatalog);
    return r;
}

void AgLibraryRootFolder::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::id_global, id_global);
    values.set(Columns::absolutePath, absolutePath);
    values.set(Columns::name, name);
    values.set(Columns::relativePathFromCatalog, relativePathFromCatalog);
}

AgLibraryFolder AgLibraryFolder::fromRow(const Row& row) {
    AgLibraryFolder r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.id_global = required<std::string>(row, Columns::id_global);
    r.pathFromRoot = required<std::string>(row, Columns::pathFromRoot);
    r.rootFolder = required<std::int64_t>(row, Columns::rootFolder);
    return r;
}

void AgLibraryFolder::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::id_global, id_global);
    values.set(Columns::pathFromRoot, pathFromRoot);
    values.set(Columns::rootFolder, rootFolder);
}

AgLibraryFile AgLibraryFile::fromRow(const Row& row) {
    AgLibraryFile r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.id_global = required<std::string>(row, Columns::id_global);
    r.baseName = required<std::string>(row, Columns::baseName);
    r.fileExtension = required<std::string>(row, Columns::extension);
    r.originalFilename = required<std::string>(row, Columns::originalFilename);
    r.folder = required<std::int64_t>(row, Columns::folder);
    return r;
}

void AgLibraryFile::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::id_global, id_global);
    values.set(Columns::baseName, baseName);
    values.set(Columns::extension, fileExtension);
    values.set(Columns::folder, folder);
    values.set(Columns::originalFilename, originalFilename);
}

// MARK: Per-image metadata

AgLibraryIPTC AgLibraryIPTC::fromRow(const Row& row) {
    AgLibraryIPTC r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.caption = optional<std::string>(row, Columns::caption);
    r.copyright = optional<std::string>(row, Columns::copyright);
    r.image = required<std::int64_t>(row, Columns::image);
    return r;
}

void AgLibraryIPTC::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::caption, caption);
    values.set(Columns::copyright, copyright);
    values.set(Columns::image, image);
}

AgHarvestedIptcMetadata AgHarvestedIptcMetadata::fromRow(const Row& row) {
    AgHarvestedIptcMetadata r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.cityRef = optional<std::int64_t>(row, Columns::cityRef);
    r.copyrightState = optional<std::int64_t>(row, Columns::copyrightState);
    r.countryRef = optional<std::int64_t>(row, Columns::countryRef);
    r.creatorRef = optional<std::int64_t>(row, Columns::creatorRef);
    r.isoCountryCodeRef = optional<std::int64_t>(row, Columns::isoCountryCodeRef);
    r.jobIdentifierRef = optional<std::int64_t>(row, Columns::jobIdentifierRef);
    r.locationDataOrigination = required<std::string>(row, Columns::locationDataOrigination);
    r.locationGPSSequence = optional<std::int64_t>(row, Columns::locationGPSSequence);
    r.locationRef = optional<std::int64_t>(row, Columns::locationRef);
    r.stateRef = optional<std::int64_t>(row, Columns::stateRef);
    return r;
}

void AgHarvestedIptcMetadata::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::image, image);
    values.set(Columns::cityRef, cityRef);
    values.set(Columns::copyrightState, copyrightState);
    values.set(Columns::countryRef, countryRef);
    values.set(Columns::creatorRef, creatorRef);
    values.set(Columns::isoCountryCodeRef, isoCountryCodeRef);
    values.set(Columns::jobIdentifierRef, jobIdentifierRef);
    values.set(Columns::locationDataOrigination, locationDataOrigination);
    values.set(Columns::locationGPSSequence, locationGPSSequence);
    values.set(Columns::locationRef, locationRef);
    values.set(Columns::stateRef, stateRef);
}

std::string AgHarvestedIptcMetadata::debugDescription() const {
    return fmt::format(
        "AgHarvestedIptcMetadata(id_local: {}, image: {}, cityRef: {}, copyrightState: {}, "
        "countryRef: {}, creatorRef: {}, isoCountryCodeRef: {}, jobIdentifierRef: {}, "
        "locationDataOrigination: \"{}\", locationGPSSequence: {}, locationRef: {}, stateRef: {})",
        id_local, image, describe(cityRef), describe(copyrightState), describe(countryRef),
        describe(creatorRef), describe(isoCountryCodeRef), describe(jobIdentifierRef),
        locationDataOrigination, describe(locationGPSSequence), describe(locationRef), describe(stateRef));
}

AgHarvestedExifMetadata AgHarvestedExifMetadata::fromRow(const Row& row) {
    AgHarvestedExifMetadata r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.aperture = optional<double>(row, Columns::aperture);
    r.cameraModelRef = optional<std::int64_t>(row, Columns::cameraModelRef);
    r.cameraSNRef = optional<std::int64_t>(row, Columns::cameraSNRef);
    r.dateDay = optional<std::int64_t>(row, Columns::dateDay);
    r.dateMonth = optional<std::int64_t>(row, Columns::dateMonth);
    r.dateYear = optional<std::int64_t>(row, Columns::dateYear);
    r.flashFired = optional<bool>(row, Columns::flashFired);
    r.focalLength = optional<double>(row, Columns::focalLength);
    r.gpsLatitude = optional<double>(row, Columns::gpsLatitude);
    r.gpsLongitude = optional<double>(row, Columns::gpsLongitude);
    r.gpsSequence = required<std::int64_t>(row, Columns::gpsSequence);
    r.hasGPS = optional<bool>(row, Columns::hasGPS);
    r.isoSpeedRating = optional<std::int64_t>(row, Columns::isoSpeedRating);
    r.lensRef = optional<std::int64_t>(row, Columns::lensRef);
    r.shutterSpeed = optional<double>(row, Columns::shutterSpeed);
    return r;
}

void AgHarvestedExifMetadata::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::image, image);
    values.set(Columns::aperture, aperture);
    values.set(Columns::cameraModelRef, cameraModelRef);
    values.set(Columns::cameraSNRef, cameraSNRef);
    values.set(Columns::dateDay, dateDay);
    values.set(Columns::dateMonth, dateMonth);
    values.set(Columns::dateYear, dateYear);
    values.set(Columns::flashFired, flashFired);
    values.set(Columns::focalLength, focalLength);
    values.set(Columns::gpsLatitude, gpsLatitude);
    values.set(Columns::gpsLongitude, gpsLongitude);
    values.set(Columns::gpsSequence, gpsSequence);
    values.set(Columns::hasGPS, hasGPS);
    values.set(Columns::isoSpeedRating, isoSpeedRating);
    values.set(Columns::lensRef, lensRef);
    values.set(Columns::shutterSpeed, shutterSpeed);
}

std::string AgHarvestedExifMetadata::debugDescription() const {
    return fmt::format(
        "AgHarvestedExifMetadata(id_local: {}, image: {}, aperture: {}, cameraModelRef: {}, "
        "cameraSNRef: {}, dateDay: {}, dateMonth: {}, dateYear: {}, flashFired: {}, focalLength: {}, "
        "gpsLatitude: {}, gpsLongitude: {}, gpsSequence: {}, hasGPS: {}, isoSpeedRating: {}, "
        "lensRef: {}, shutterSpeed: {})",
        id_local, image, describe(aperture), describe(cameraModelRef), describe(cameraSNRef),
        describe(dateDay), describe(dateMonth), describe(dateYear), describe(flashFired),
        describe(focalLength), describe(gpsLatitude), describe(gpsLongitude), gpsSequence, describe(hasGPS),
        describe(isoSpeedRating), describe(lensRef), describe(shutterSpeed));
}

Adobe_imageDevelopSettings Adobe_imageDevelopSettings::fromRow(const Row& row) {
    Adobe_imageDevelopSettings r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.croppedHeight = optional<double>(row, Columns::croppedHeight);
    r.croppedWidth = optional<double>(row, Columns::croppedWidth);
    r.digest = optional<std::string>(row, Columns::digest);
    r.fileHeight = optional<double>(row, Columns::fileHeight);
    r.fileWidth = optional<double>(row, Columns::fileWidth);
    r.grayscale = optional<bool>(row, Columns::grayscale);
    r.hasDevelopAdjustments = optional<bool>(row, Columns::hasDevelopAdjustments);
    r.text = optional<std::string>(row, Columns::text);
    return r;
}

void Adobe_imageDevelopSettings::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::image, image);
    values.set(Columns::croppedHeight, croppedHeight);
    values.set(Columns::croppedWidth, croppedWidth);
    values.set(Columns::digest, digest);
    values.set(Columns::fileHeight, fileHeight);
    values.set(Columns::fileWidth, fileWidth);
    values.set(Columns::grayscale, grayscale);
    values.set(Columns::hasDevelopAdjustments, hasDevelopAdjustments);
    values.set(Columns::text, text);
}

Adobe_AdditionalMetadata Adobe_AdditionalMetadata::fromRow(const Row& row) {
    Adobe_AdditionalMetadata r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.isRawFile = required<bool>(row, Columns::isRawFile);
    r.xmp = required<Bytes>(row, Columns::xmp);
    return r;
}

void Adobe_AdditionalMetadata::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::image, image);
    values.set(Columns::isRawFile, isRawFile);
    values.set(Columns::xmp, xmp);
}

// MARK: Links

AgLibraryKeywordImage AgLibraryKeywordImage::fromRow(const Row& row) {
    AgLibraryKeywordImage r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.tag = required<std::int64_t>(row, Columns::tag);
    return r;
}

void AgLibraryKeywordImage::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::image, image);
    values.set(Columns::tag, tag);
}

AdobeLibraryImportImage AdobeLibraryImportImage::fromRow(const Row& row) {
    AdobeLibraryImportImage r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.import = required<std::int64_t>(row, Columns::import);
    return r;
}

void AdobeLibraryImportImage::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::image, image);
    values.set(Columns::import, import);
}

AgLibraryFolderStackImage AgLibraryFolderStackImage::fromRow(const Row& row) {
    AgLibraryFolderStackImage r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.position = required<std::int64_t>(row, Columns::position);
    r.collapsed = required<bool>(row, Columns::collapsed);
    r.stack = required<std::int64_t>(row, Columns::stack);
    return r;
}

void AgLibraryFolderStackImage::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::collapsed, collapsed);
    values.set(Columns::image, image);
    values.set(Columns::position, position);
    values.set(Columns::stack, stack);
}

AgLibraryCollectionStackImage AgLibraryCollectionStackImage::fromRow(const Row& row) {
    AgLibraryCollectionStackImage r;
    r.id_local = required<std::int64_t>(row, Columns::id_local);
    r.image = required<std::int64_t>(row, Columns::image);
    r.position = required<std::int64_t>(row, Columns::position);
    r.collapsed = required<bool>(row, Columns::collapsed);
    r.stack = required<std::int64_t>(row, Columns::stack);
    r.collection = required<std::int64_t>(row, Columns::collection);
    return r;
}

void AgLibraryCollectionStackImage::bind(RecordValues& values) const {
    values.set(Columns::id_local, id_local);
    values.set(Columns::collapsed, collapsed);
    values.set(Columns::collection, collection);
    values.set(Columns::image, image);
    values.set(Columns::position, position);
    values.set(Columns::stack, stack);
}

} // namespace quor
