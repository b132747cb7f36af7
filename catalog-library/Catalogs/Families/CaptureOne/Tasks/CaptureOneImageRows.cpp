/*
 * Turns one photo or video into its ZIMAGE row and links it to its import session.
 * getAndInsertImage first gathers what depends on the kind of photo into ImageFacts, settles the
 * file name, registers an identity with the generator and the task's filings, then fills the row
 * from the facts, the EXIF and the camera's pixel size and inserts it. The small helpers above it
 * turn loose metadata into what the columns take: whole numbers within range, coordinates as text,
 * exposure compensation as a fraction. Metadata that is missing or unusable costs a column its
 * value, while a missing or unusable file name costs the whole image.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImageRows.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneValueTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordInsert.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImportSessions.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace quor::capture_one_rows {

namespace {

// 2^63, the first value past the int64 range. It is exact as a double, which the largest int64 is
// not, so the range checks compare against it before a cast that would otherwise be undefined.
constexpr double twoTo63 = 9223372036854775808.0;

// Writes degrees and decimal minutes: 48.8583 with "N" becomes 48 degrees and 0.8583 * 60 minutes,
// "48,51.498000N". The sign of the value is dropped, so the hemisphere comes from the reference
// alone, and without a reference there is no text.
std::optional<std::string> coordinateText(const std::optional<double>& value, bool hasReference,
                                          std::string_view hemisphere) {
    if (!value || !hasReference)
        return std::nullopt;
    const double magnitude = std::fabs(*value);
    const double degrees = std::trunc(magnitude);
    // For an infinite magnitude the subtraction would give NaN, so the minutes are set to 0.
    const double minutes = std::isfinite(magnitude) ? (magnitude - degrees) * 60 : 0;
    return fmt::format("{:.0f},{:.6f}{}", degrees, minutes, hemisphere);
}

// A dimension or byte count for an integer column; 0 (logged) when it is not finite or does not fit.
std::int64_t wholeNumber(const std::optional<double>& value, std::string_view what, const std::string& uuid) {
    if (!value)
        return 0;
    if (!std::isfinite(*value) || std::fabs(*value) >= twoTo63) {
        QUOR_CATALOG_LOG(LogLevel::error, kImageOperation,
                         "The {} of {} is no whole number ({}); 0 is written", what, uuid, *value);
        return 0;
    }
    // Cuts toward zero and does not round: 4000.9 becomes 4000.
    return static_cast<std::int64_t>(std::trunc(*value));
}

// Uses the error-code form of file_size, so a file that is gone or cannot be read gives nothing
// instead of throwing out of the row's preparation.
std::optional<std::int64_t> sizeOnDisk(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    std::error_code error;
    const auto size = std::filesystem::file_size(*path, error);
    if (error || size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(size);
}

std::optional<std::string> lastComponent(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    // A path that ends in "/" has an empty filename here; isSingleComponent refuses it later.
    return std::filesystem::path(*path).filename().string();
}

// Refuses the empty name, "." and "..", and a name with a separator or a NUL byte: "a/b.jpg" would
// point into another folder than the one the image row names.
bool isSingleComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// What the row takes from the kind of the photo.
struct ImageFacts {
    std::optional<std::string> fileName;
    std::optional<Date> captureDate;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::int64_t> size;
    std::string format;
    // Stays empty for a still image that is not DNG, RAW or JPG.
    std::optional<std::int64_t> classification;
    std::optional<std::string> colorSpace;
};

// The colour space a master's EXIF names; Capture One writes "--" for every other case.
std::optional<std::string> colorSpaceName(const MetaContainer* container) {
    if (container && container->exif && container->exif->photo.colorSpace == EXIFColorSpace::sRGB)
        return std::string("sRGB IEC61966-2.1");
    return std::nullopt;
}

// Copies the camera, exposure and GPS values. The enum values are guarded one by one, so an absent
// one leaves its column as the row was created. The capture date is not taken from here: the
// caller sets ZEXP_DATE from the time the run decided on.
void fillFromEXIF(ZIMAGE& row, const EXIF& exif) {
    const auto& photo = exif.photo;
    const auto& exposure = exif.exposure;
    row.ZEXP_FOCALLENGTH = photo.focalLength;
    if (exposure.exposureProgram)
        row.ZEXP_EXPOSUREPROG = static_cast<std::int64_t>(*exposure.exposureProgram);
    row.ZEXP_FLASHMODE = exif.flash.exifValue();
    if (exposure.whiteBalance)
        row.ZEXP_WHITEBALANCE = static_cast<std::int64_t>(*exposure.whiteBalance);
    if (exposure.meteringMode)
        row.ZEXP_METERINGMODE = static_cast<std::int64_t>(*exposure.meteringMode);
    if (exposure.exposureBiasValue) {
        // The column holds text, so -0.5 is written as "-1/2". A value out of range comes back as
        // 0 and 0 and is written "0/0".
        const auto [numerator, denominator] = approximateFraction(*exposure.exposureBiasValue);
        row.ZEXP_EXPOSURECOMPENSATION = fmt::format("{}/{}", numerator, denominator);
    }
    row.ZEXP_APERTURE = exposure.aperture;
    row.ZEXP_SHUTTERSPEED = exposure.exposureTime;
    if (exposure.exposureMode)
        row.ZEXP_EXPOSUREMODE = static_cast<std::int64_t>(*exposure.exposureMode);
    row.ZCAMERA_SOFTWARE = photo.software;
    row.ZCAMERA_SERIAL = photo.serialNumber;
    row.ZCAMERA_MODEL = photo.model;
    row.ZCAMERA_MAKE = photo.make;
    row.ZCAMERA_LENS = photo.lens;
    row.ZISO = exposure.ISO;
    if (exif.gps.altitude)
        row.ZGPSALTITUDE = fmt::format("{:.3f}", *exif.gps.altitude);
    row.ZGPSLATITUDE = latitudeText(exif);
    row.ZGPSLONGITUDE = longitudeText(exif);
}

// Sets both pixel dimensions, from the weakest source to the best: 1.0, then 36000 divided by the
// image's width (6000 pixels give 6.0), then the values known for the camera model. A zero width
// is passed over to avoid dividing by it.
void fillPixelSize(ZIMAGE& row, const EXIF* exif) {
    double fallback = 1.0;
    if (exif && exif->image.pixelWidth && *exif->image.pixelWidth != 0)
        fallback = 36000.0 / static_cast<double>(*exif->image.pixelWidth);
    row.ZPIXELWIDTH = fallback;
    row.ZPIXELHEIGHT = fallback;
    if (!exif)
        return;
    if (const auto pitches = CaptureOneDataHelper::shared().pixelSize(exif->photo.model, exif->photo.make)) {
        // Each half of the pair may be missing by itself, and then keeps the fallback.
        row.ZPIXELWIDTH = pitches->first.value_or(fallback);
        row.ZPIXELHEIGHT = pitches->second.value_or(fallback);
    }
}

} // namespace

// Approximates a value by continued fractions. Each round takes the whole part of the remainder's
// reciprocal and folds it into the fraction so far: with a small tolerance, 0.75 goes 0/1, 1/1,
// 3/4. NaN gives 0/1; an infinite value or one beyond int64 gives 0/0.
std::pair<std::int64_t, std::int64_t> approximateFraction(double value, double tolerance) {
    if (std::isnan(value))
        return {0, 1};
    if (std::isinf(value) || std::fabs(value) >= twoTo63)
        return {0, 0};
    if (value >= 0 && value <= tolerance)
        return {0, 1};
    // floor, not truncation, keeps the remainder at or above 0 for negative values too: -0.5
    // starts as -1 with remainder 0.5, and the next round gives (2 * -1 + 1) / 2 = -1/2.
    double a = std::floor(value);
    std::int64_t h = static_cast<std::int64_t>(a), k = 1;
    std::int64_t hPrevious = 1, kPrevious = 0;
    double remainder = value - a;
    if (remainder <= tolerance)
        return {h, 1};
    const double bound = tolerance * std::fabs(value);
    for (int step = 0; step < 64 && remainder > 0; ++step) {
        const double reciprocal = 1 / remainder;
        a = std::floor(reciprocal);
        // A tiny remainder has a huge or infinite reciprocal. The negated test stops before the
        // cast for either, and the last fraction stands.
        if (!(a < twoTo63))
            break;
        const auto term = static_cast<std::int64_t>(a);
        std::int64_t nextH = 0, nextK = 0;
        // The new pair is computed aside, so that on overflow h and k still hold the last good
        // fraction.
        if (__builtin_mul_overflow(term, h, &nextH) || __builtin_add_overflow(nextH, hPrevious, &nextH) ||
            __builtin_mul_overflow(term, k, &nextK) || __builtin_add_overflow(nextK, kPrevious, &nextK))
            break;
        hPrevious = h, kPrevious = k;
        h = nextH, k = nextK;
        remainder = reciprocal - a;
        const double kk = static_cast<double>(k);
        // The error of h/k is at most remainder / k², so this ends the loop once the error is
        // within tolerance relative to the value.
        if (remainder <= bound * kk * kk)
            break;
    }
    return {h, k};
}

std::optional<std::string> latitudeText(const EXIF& exif) {
    const auto& gps = exif.gps;
    return coordinateText(gps._latitude, gps._latitudeRef.has_value(),
                          gps._latitudeRef == ExifLatitudeRef::S ? "S" : "N");
}

std::optional<std::string> longitudeText(const EXIF& exif) {
    const auto& gps = exif.gps;
    return coordinateText(gps._longitude, gps._longitudeRef.has_value(),
                          gps._longitudeRef == ExifLongitudeRef::W ? "W" : "E");
}

std::string sidecarDateText(Date date) {
    return localDateText(date, "/");
}

// Returns the image's entity, newly written or found, or nothing when the photo is of another
// kind, its name is unusable or its row is refused.
std::optional<GenericEntity>
getAndInsertImage(Database& db, const CatalogObject& photo, ConversionCoordinator& coordinator,
                  CaptureOneTaskContext& context, const GenericEntity& masterPathLocation,
                  GenericEntityGenerator& generator, const ImportSessionDefinition* importSession,
                  TaskFilings& filings, const std::optional<std::string>& placedName) {
    const auto* master = dynamic_cast<const MasterDefinition*>(&photo);
    const auto* video = master ? nullptr : dynamic_cast<const VideoMasterDefinition*>(&photo);
    const std::string uuid = photo.uuid();
    if (!master && !video) {
        QUOR_CATALOG_LOG(LogLevel::error, kImageOperation,
                         "CaptureOne requires photoDefinition that must be at least a MasterDefiniton or a "
                         "VideoMasterDefinition. Failed to insert image master. (type = {}",
                         uuid);
        return std::nullopt;
    }
    // A photo that is already registered returns here, before any row or session link is written,
    // so a second call adds nothing.
    if (const auto existing = generator.entity(uuid, std::string("ZIMAGE")))
        return existing;

    ImageFacts facts;
    const auto container = makeMetaContainer(photo, false);
    // Points into the object that container holds, so container has to live until the row is
    // filled.
    const EXIF* exif = container && container->exif ? &*container->exif : nullptr;
    std::optional<double> expDate;
    std::optional<std::string> shownName;
    if (master) {
        facts.fileName = master->fileName() ? master->fileName() : lastComponent(master->masterPath());
        shownName = master->preferredFileName();
        facts.width = master->fileWidth();
        facts.height = master->fileHeight();
        facts.size = sizeOnDisk(master->masterPath());
        const auto type = image_type::fromRawValue(master->fileFormat()).value_or(ImageType::Unknown);
        facts.format = captureOneFormatName(type);
        if (type == ImageType::DNG || type == ImageType::RAW)
            facts.classification = 17;
        else if (type == ImageType::JPG)
            facts.classification = 19;
        // A truly raw master gets "--" even when its EXIF names sRGB.
        facts.colorSpace =
            master->isTrulyRaw() ? std::string("--") : colorSpaceName(container.get()).value_or("--");
    } else {
        facts.fileName = video->fileName() ? video->fileName() : lastComponent(video->videoPath());
        shownName = video->preferredFileName();
        facts.width = video->fileWidth();
        facts.height = video->fileHeight();
        facts.size = video->fileSize() ? video->fileSize() : sizeOnDisk(video->videoPath());
        facts.format = "MOVIE";
        facts.classification = 6;
    }
    // The time the run decided for the photo (a preview made into a master: its own date).
    const MasterCatalogObject& object = master ? static_cast<const MasterCatalogObject&>(*master)
                                               : static_cast<const MasterCatalogObject&>(*video);
    if (const auto wallClock = coordinator.written().of(object).time().wallClock)
        expDate = written_times::localSeconds(*wallClock);
    // Replaces only the file name; size and dimensions still come from the source photo.
    if (placedName)
        facts.fileName = placedName;
    // Capture One finds the file by this name in the image's folder: one component, or no image.
    if (!facts.fileName || !isSingleComponent(*facts.fileName)) {
        QUOR_CATALOG_LOG(LogLevel::error, kImageOperation,
                         "Failed to write Image info in CaptureOne->doExport->getAndInsertImage because the "
                         "file name of {} is {}",
                         uuid, capture_one_text::optionalText(facts.fileName));
        return std::nullopt;
    }
    const std::string& fileName = *facts.fileName;

    // Created only after the name has passed, so a refused name leaves no identity behind, and
    // filed at once so that a failing task can have it taken back.
    const auto image = generator.createEntity(uuid, "ZIMAGE", uuid);
    filings.filed(generator, *image);

    ZIMAGE row;
    row.Z_ENT = capture_one_entity::rawValue(CaptureOneEntity::Image);
    row.Z_PK = image->id_local;
    if (container)
        row.ZAUTHOR = container->creator;
    row.ZIMAGEUUID = uuid;
    row.ZINDEX = 0;
    if (importSession)
        if (const auto importDate = importSession->importDate()) {
            const double plain = importDate->timeIntervalSince1970();
            const std::string key = capture_one_text::doubleText(plain);
            // The type name contains the date, which ties the number to that import date. The path
            // uses the id less one: an id_local of 3 gives the part "2" between date and file
            // name.
            const auto counter = generator.createEntity(key, "date_session-" + key);
            filings.filed(generator, *counter);
            row.ZIMPORTDATE = plain;
            row.ZSIDECARPATH =
                fmt::format("{}/{}/{}", sidecarDateText(*importDate), counter->id_local - 1, fileName);
        }
    // The shown name loses its last extension: "IMG_1.CR2" becomes "IMG_1".
    row.ZDISPLAYNAME = std::filesystem::path(shownName.value_or(fileName)).stem().string();
    // Relies on the marker getAndInsertPathLocation stores as the entity's data, so the location
    // passed in has to carry that data.
    row.ZISINSIDECATALOG = masterPathLocation.data == capture_one_rows::inPackageLocation;
    row.ZIMAGELOCATION = masterPathLocation.id_local;
    row.ZIMAGEFILENAME = fileName;
    row.ZIMAGECLASSIFICATION = facts.classification;
    row.ZISTRASHED = false;
    row.ZWIDTH = wholeNumber(facts.width, "width", uuid);
    row.ZHEIGHT = wholeNumber(facts.height, "height", uuid);
    row.ZEXP_FORMAT = facts.format;
    row.ZEXP_COLORSPACE = facts.colorSpace;
    row.ZEXP_DATE = expDate;
    row.ZFILE_SIZE = facts.size.value_or(0);
    if (exif)
        fillFromEXIF(row, *exif);
    fillPixelSize(row, exif);

    const bool written = database_task_frame::tolerated(
        db, kImageOperation,
        "Failed to write Image info in CaptureOne->doExport->getAndInsertImage because of error ",
        [&] { capture_one_schema::insert(db, row); });
    if (!written)
        return std::nullopt;
    filings.insertedRow(db, ZIMAGE::databaseTableName, image->id_local);
    // Comes after the image row, which the session link refers to. A failed link is only logged,
    // and the image is still returned because its row stands.
    if (importSession && !appendMasterToSession(db, *importSession, image, generator, context, filings))
        QUOR_CATALOG_LOG(LogLevel::error, kImageOperation,
                         "Failed to create the session {} or to link the master {} to the session.",
                         importSession->uuid(), uuid);
    return image;
}

} // namespace quor::capture_one_rows
