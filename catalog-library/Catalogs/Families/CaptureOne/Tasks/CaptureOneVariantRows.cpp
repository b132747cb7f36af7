/*
 * Builds and inserts the database rows for one variant of a photo or video: a metadata row and a
 * layer row for each of its three layers, then the variant row that names those layers by key. For
 * a photo, the version's adjustments are first gathered into one settings value, white balance
 * included, which is then spread over the layers; a video passes no settings. A failed insert ends
 * the variant with none, while the filings record what was created up to then. The image entity
 * must exist beforehand. Camera file readings go through one replaceable reader, shared under a
 * mutex.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneVariantRows.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Adjustments/CaptureOneImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneValueTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordInsert.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelInterfaces.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "database/Database.h"
#include "metadata-bridge/ExivLib.h"
#include "raw-bridge/LibRawWhiteBalance.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <sstream>

namespace quor {

namespace {

// A function-local static is built on first use, and the language makes that first use
// thread-safe, so the lock works even for a call made while other globals are still being
// initialised.
std::mutex& readingMutex() {
    static std::mutex mutex;
    return mutex;
}
// Hands out a reference to the shared pointer itself, so it may be touched only with readingMutex
// held, as shared() and install() do. It starts with the default reading and install() never
// stores null, so callers may dereference it without a test.
std::shared_ptr<const CaptureOneRawReading>& installedReading() {
    static std::shared_ptr<const CaptureOneRawReading> reading =
        std::make_shared<const CaptureOneRawReading>();
    return reading;
}

} // namespace

std::optional<std::vector<float>> CaptureOneRawReading::asShotNeutral(const std::string& path) const {
    // Both streams given to ExivLib are this local buffer, which is dropped on return, so what the
    // library writes to them does not reach the program's own output.
    std::ostringstream quiet;
    return ExivLib(quiet, quiet).readAsShotFrom(path);
}

std::optional<WbCoeff> CaptureOneRawReading::presetCoefficients(const std::string& path,
                                                                std::int64_t code) const {
    return wbCoefficients(path, code);
}

std::optional<XYZColor> CaptureOneRawReading::rawFileWhitePoint(const MasterDefinition& master) const {
    const auto cct = master.computeCCT();
    return cct ? cct->normalizedCamMulXYZ() : std::nullopt;
}

// Returns a copy of the pointer made under the lock. A caller therefore keeps the reading it got
// alive and usable even when another thread installs a different one in the meantime.
std::shared_ptr<const CaptureOneRawReading> CaptureOneRawReading::shared() {
    const std::lock_guard lock(readingMutex());
    return installedReading();
}

void CaptureOneRawReading::install(std::shared_ptr<const CaptureOneRawReading> reading) {
    const std::lock_guard lock(readingMutex());
    // A null argument puts the default reading back instead of storing null, which keeps the
    // promise that shared() never answers null.
    installedReading() = reading ? std::move(reading) : std::make_shared<const CaptureOneRawReading>();
}

namespace capture_one_rows {

namespace {

using capture_one_text::doubleText;

constexpr std::string_view kLensGuid = "E936EE15-75CA-42EC-9602-629D90D9947E";
constexpr std::string_view kLensRevisionGuid = "A44D1953-3984-4FD6-B95F-A8B93D3EF4D8";
// Four numbers in the order x;y;width;height, the same shape as the crop text built in
// variantLayerSettings. It is written on the default layer, and on the combined layer when the
// version has no crop.
constexpr std::string_view kNoCrop = "0.000000;0.000000;0.000000;0.000000";

// Expects low to be no greater than high. With the range -100 to 100, 130 gives 100, -130 gives
// -100 and 40 stays 40.
double clampedTo(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

// Passes a missing colour on as a missing text, so callers can chain an optional white point
// straight into their next fallback.
std::optional<std::string> xyzText(const std::optional<XYZColor>& color) {
    if (!color)
        return std::nullopt;
    return normalizedTripletText({color->X(), color->Y(), color->Z()});
}

// The number serves two ends: it is stored as the layer's Z_ENT, and it is compared in
// applySettings and startingLayerRow to tell which of the three layers is being built.
int layerNumber(CaptureOneEntity entity) {
    return static_cast<int>(capture_one_entity::rawValue(entity));
}

// What the file kind gives a variant: film curve, profile, product and whether it is raw-like.
struct FileKindFacts {
    // None for PSD, PDF and unknown files, in which case the default and combined layers are
    // written without a film curve.
    std::optional<std::string> filmCurve;
    std::optional<std::string> iccProfile;
    std::optional<std::string> productId;
    // True for the same three types that isRawLike accepts: DNG, RAW and TIFF. A new raw-like type
    // has to be added in both places to keep them in step.
    bool setsLensGuids = false;
};

// Raw files are looked up by camera model and make, and each of the three texts falls back to the
// generic DNG one by itself, so a camera with a known profile but no known film curve gets a mix
// of both. The EXIF may be null, which makes the lookup run with neither model nor make. The other
// types have fixed answers that ignore the EXIF.
FileKindFacts fileKindFacts(ImageType type, const EXIF* exif) {
    const auto model = exif ? exif->photo.model : std::nullopt;
    const auto make = exif ? exif->photo.make : std::nullopt;
    switch (type) {
    case ImageType::DNG:
    case ImageType::RAW: {
        const auto& data = CaptureOneDataHelper::shared();
        return {data.filmCurve(model, make).value_or("GenericDngFile-DNG Standard.fcrv"),
                data.profile(model, make).value_or("GenericDngFile-Neutral.icm"),
                data.productId(model, make).value_or("GenericDngFile"), true};
    }
    case ImageType::JPG:
    case ImageType::HEIC:
    case ImageType::GIF:
    case ImageType::BMP:
    case ImageType::WEBP:
        return {"FileSystemJpeg-Auto.fcrv", "FileSystemJpeg-neutral.icm", "FileSystemJpeg", false};
    case ImageType::TIFF:
        return {"FileSystemTiff-Auto.fcrv", "FileSystemTiff-neutral.icm", "FileSystemTiff", true};
    case ImageType::PNG:
        return {"FileSystemPng-Auto.fcrv", "FileSystemPng-neutral.icm", "FileSystemPng", false};
    case ImageType::PSD:
        return {std::nullopt, "EMBEDDED", "FileSystemPsd", false};
    case ImageType::PDF:
    case ImageType::Unknown:
        break;
    }
    // PDF and unknown types end here: no film curve, no profile, no product and no lens
    // identifiers.
    return {};
}

ImageType imageTypeOf(const MasterDefinition& master) {
    // A master whose file format has no matching type counts as Unknown, so the later switches
    // need no separate case for it.
    return image_type::fromRawValue(master.fileFormat()).value_or(ImageType::Unknown);
}

std::optional<std::string> curveText(const std::optional<CurvePoints>& curve) {
    if (!curve)
        return std::nullopt;
    return asCaptureOneString(curve->points());
}

// Keeps a missing list apart from an empty one: no list gives none, an empty list gives an empty
// text, and {"a", "b"} gives "a,b". A comma inside an entry is not escaped.
std::optional<std::string> joined(const std::optional<std::vector<std::string>>& texts) {
    if (!texts)
        return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < texts->size(); ++i)
        text += (i ? "," : "") + (*texts)[i];
    return text;
}

// Widens a present value and leaves a missing one missing, so an unset sharpening value becomes a
// null column and not a zero.
std::optional<double> widened(const std::optional<float>& value) {
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

void setSharpening(ZVARIANTLAYER& layer, const SharpeningTriple& triple) {
    layer.ZUSMAMOUNT = widened(triple.amount);
    layer.ZUSMRADIUS = widened(triple.radius);
    layer.ZUSMTHRESHOLD = widened(triple.threshold);
}

// "20190415": the day of a wall clock read in UTC.
std::optional<std::string> dayDigits(Date wallClock) {
    const auto fields = capture_dates::wallClockOf(wallClock);
    if (!fields)
        return std::nullopt;
    return fmt::format("{:04d}{:02d}{:02d}", fields->year, fields->month, fields->day);
}

// The metadata row of one layer: the same for the three layers of a variant. `taken` is the wall clock
// the run writes for the variant's photo.
ZVARIANTMETADATA metadataRow(const CatalogObject& source, const std::optional<std::string>& keywords,
                             const VersionDefinition* version, bool useIPTCStatusForVersionName,
                             const std::optional<Date>& taken, bool* favourite) {
    ZVARIANTMETADATA row;
    row.Z_ENT = capture_one_entity::rawValue(CaptureOneEntity::VariantMetadata);
    const auto container = makeMetaContainer(source, false);
    // The catalog has no favourite mark: the task names the photo that loses it.
    if (favourite)
        *favourite = container && container->favorite.value_or(false);
    if (container) {
        row.ZBASIC_RATING = container->rating;
        row.ZBASIC_LABEL = container->title;
        row.ZCONTACT_CREATOR = container->creator;
        row.ZCONTENT_DESCRIPTION = container->description;
        row.ZSTATUS_USAGETERMS = container->usageTerms;
        row.ZSTATUS_COPYRIGHTNOTICE = container->rights;
    }
    if (container && container->iptc) {
        const auto& iptc = *container->iptc;
        row.ZCONTACT_EMAILS = iptc.contact.email;
        row.ZCONTACT_PHONES = iptc.contact.phone;
        row.ZCONTACT_POSTALCODE = iptc.contact.postalCode;
        row.ZCONTACT_WEBSITES = iptc.contact.website;
        row.ZCONTACT_ADDRESS = iptc.contact.address;
        row.ZCONTACT_CITY = iptc.contact.city;
        row.ZCONTACT_COUNTRY = iptc.contact.country;
        row.ZCONTACT_CREATORSTITLE = iptc.contact.jobTitle;
        row.ZCONTENT_SUBJECTCODE = joined(iptc.content.subjectCode);
        row.ZCONTENT_DESCRIPTIONWRITER = joined(iptc.content.descriptionWriter);
        row.ZCONTENT_HEADLINE = iptc.content.headline;
        row.ZCONTACT_STATE_PROVINCE = iptc.contact.stateProvince;
        row.ZIMAGE_CITY = iptc.image.city;
        row.ZIMAGE_LOCATION = iptc.image.location;
        row.ZIMAGE_INTELLECTUALGENRE = joined(iptc.image.intellectualGenre);
        row.ZIMAGE_ISOCOUNTRYCODE = iptc.image.countryIsoCode;
        row.ZIMAGE_SCENE = joined(iptc.image.iptcScene);
        row.ZIMAGE_STATE = iptc.image.stateProvince;
        row.ZSTATUS_SOURCE = iptc.status.source;
        row.ZSTATUS_JOBIDENTIFIER = iptc.status.jobIdentifier;
        row.ZSTATUS_PROVIDER = iptc.status.source;
        row.ZSTATUS_INSTRUCTIONS = iptc.status.instructions;
        row.ZSTATUS_TITLE = iptc.status.title;
        row.ZCONTENT_CATEGORY = iptc.content.category;
        row.ZCONTENT_SUPPLEMENTALCATEGORIES = joined(iptc.content.otherCategories);
        row.ZIMAGE_COUNTRY = iptc.image.country;
    }
    // The creation date is the day the photo was taken as the run writes it (the library's date,
    // corrections included, not the file's own IPTC date), so that the catalog never shows two days
    // for one photo; none where no date is written.
    if (taken)
        row.ZIMAGE_DATECREATED = dayDigits(*taken);
    row.ZCONTENT_KEYWORDS = keywords;
    // Only photos come with a version. For a video this block is skipped, so the title stays the
    // IPTC one and the colour tag index keeps the row's initial value.
    if (version) {
        // Must run after the IPTC block above, because it replaces the title taken from there. The
        // replacement is unconditional once the option is on: a version without a name leaves the
        // column without a title.
        if (useIPTCStatusForVersionName)
            row.ZSTATUS_TITLE = version->versionName();
        // Flags are an optional side of a version. One that does not implement HasFlags gets the
        // code for an unset colour tag.
        const auto* flags = dynamic_cast<const HasFlags*>(version);
        row.ZCOLOR_TAG_INDEX = captureOneColorCode(flags ? flags->colorTag() : PhotoColorTag::unset);
    }
    return row;
}

// The layer's own values over its base row (image form).
void applySettings(ZVARIANTLAYER& layer, int number, const VariantLayerSettings& s, double angle) {
    // The three layers follow three rules. The default layer shows the photo before any
    // development, the adjustment layer holds just what the version changes and leaves the rest
    // null, and the combined layer holds the result with a number even where nothing was changed.
    // The two flags choose among them, with the default layer as the remaining case.
    const bool adjustment = number == layerNumber(CaptureOneEntity::VariantAdjustmentLayer);
    const bool combined = number == layerNumber(CaptureOneEntity::VariantCombinedLayer);
    if (!adjustment && !combined) {
        layer.ZCROP = std::string(kNoCrop);
        layer.ZROTATION = angle;
        layer.ZFLIP = 0;
        layer.ZWHITEBALANCE = s.whiteBalanceDefault;
        // The row starts with the curves of defaultLayer. They are kept on the default layer only
        // when the version has active curves of its own; otherwise all five columns go back to
        // null.
        if (!s.curvesActive) {
            layer.ZGRADATIONCURVE.reset();
            layer.ZGRADATIONCURVEBLUE.reset();
            layer.ZGRADATIONCURVEGREEN.reset();
            layer.ZGRADATIONCURVERED.reset();
            layer.ZGRADATIONCURVEY.reset();
        }
        setSharpening(layer, s.sharpeningDefault);
    } else {
        // Without a crop the adjustment layer stores null, meaning no change, while the combined
        // layer stores the four zeros.
        layer.ZCROP = adjustment ? s.crop : std::optional<std::string>(s.crop.value_or(std::string(kNoCrop)));
        // The angle is the version's quarter turn and s.rotation the straightening on top of it.
        // With 90 and 2.5 both layers get 92.5. Without straightening the adjustment layer stores
        // null and the combined layer 90.
        if (adjustment)
            layer.ZROTATION = s.rotation ? std::optional<double>(angle + *s.rotation) : std::nullopt;
        else
            layer.ZROTATION = angle + s.rotation.value_or(0);
        if (s.flip) {
            layer.ZFLIP = capture_one_adjustments::captureOneFlipValue(*s.flip);
            // Flipping both ways equals half a turn, so 180 is added to the rotation set just
            // above; this is why rotation has to be settled before the flip. With 92.5 the column
            // becomes 272.5. The value is not wrapped back into 0 to 360, and a null rotation
            // counts as 0.
            if (*s.flip == FlipType::FlipBoth)
                layer.ZROTATION = layer.ZROTATION.value_or(0) + 180;
        } else {
            layer.ZFLIP = adjustment ? std::nullopt : std::optional<std::int64_t>(0);
        }
        // The eight tones are written or left out together. As soon as one of them is not neutral,
        // the adjustment layer gets all eight, zeros included; if all are neutral it gets eight
        // nulls. The combined layer gets the numbers in both cases.
        const bool tonesWritten = combined || !s.tonesNeutral;
        const auto tone = [&](double value) {
            return tonesWritten ? std::optional<double>(value) : std::nullopt;
        };
        layer.ZEXPOSURE = tone(s.exposure);
        layer.ZBRIGHTNESS = tone(s.brightness);
        layer.ZCONTRAST = tone(s.contrast);
        layer.ZSATURATION = tone(s.saturation);
        layer.ZHIGHLIGHTRECOVERY = tone(s.highlightRecovery);
        layer.ZSHADOWRECOVERY = tone(s.shadowRecovery);
        layer.ZWHITERECOVERY = tone(s.whiteRecovery);
        layer.ZBLACKRECOVERY = tone(s.blackRecovery);
        if (adjustment) {
            layer.ZBWENABLED = s.bwEnabled ? std::optional<bool>(true) : std::nullopt;
            // The mixer values may be filled in while black and white is switched off, so the
            // adjustment layer writes them only when it is on.
            const auto channel = [&](const std::optional<double>& v) {
                return s.bwEnabled ? v : std::nullopt;
            };
            layer.ZBWRED = channel(s.bwRed), layer.ZBWGREEN = channel(s.bwGreen),
            layer.ZBWBLUE = channel(s.bwBlue);
            layer.ZBWCYAN = channel(s.bwCyan), layer.ZBWMAGENTA = channel(s.bwMagenta);
            layer.ZBWYELLOW = channel(s.bwYellow);
            layer.ZWHITEBALANCE = s.whiteBalanceAdjustment;
            layer.ZGRADATIONCURVE = s.gradationCurve, layer.ZGRADATIONCURVERED = s.gradationCurveRed;
            layer.ZGRADATIONCURVEGREEN = s.gradationCurveGreen,
            layer.ZGRADATIONCURVEBLUE = s.gradationCurveBlue;
            layer.ZGRADATIONCURVEY = s.gradationCurveY;
            layer.ZLEVELSSHADOW = s.levelsShadow, layer.ZLEVELSHIGHLIGHT = s.levelsHighlight;
            layer.ZLEVELSTARGETSHADOW = s.levelsTargetShadow,
            layer.ZLEVELSTARGETHIGHLIGHT = s.levelsTargetHighlight;
            layer.ZMIDTONE = s.midtone;
            layer.ZLENSVIGNETTING = s.lensVignetting;
            setSharpening(layer, s.sharpeningAdjustment);
        } else {
            layer.ZBWENABLED = s.bwEnabled;
            layer.ZBWRED = s.bwRed.value_or(0), layer.ZBWGREEN = s.bwGreen.value_or(0);
            layer.ZBWBLUE = s.bwBlue.value_or(0), layer.ZBWCYAN = s.bwCyan.value_or(0);
            layer.ZBWMAGENTA = s.bwMagenta.value_or(0), layer.ZBWYELLOW = s.bwYellow.value_or(0);
            layer.ZWHITEBALANCE = s.whiteBalanceCombined;
            // Writes a column only when the version has a value for it. The combined layer must
            // stay complete, so a missing curve or level leaves the value from the starting row in
            // place instead of erasing it, unlike the plain assignments of the adjustment layer.
            const auto keep = [](std::optional<std::string>& column,
                                 const std::optional<std::string>& value) {
                if (value)
                    column = value;
            };
            keep(layer.ZGRADATIONCURVE, s.gradationCurve),
                keep(layer.ZGRADATIONCURVERED, s.gradationCurveRed);
            keep(layer.ZGRADATIONCURVEGREEN, s.gradationCurveGreen);
            keep(layer.ZGRADATIONCURVEBLUE, s.gradationCurveBlue),
                keep(layer.ZGRADATIONCURVEY, s.gradationCurveY);
            keep(layer.ZLEVELSSHADOW, s.levelsShadow), keep(layer.ZLEVELSHIGHLIGHT, s.levelsHighlight);
            keep(layer.ZLEVELSTARGETSHADOW, s.levelsTargetShadow);
            keep(layer.ZLEVELSTARGETHIGHLIGHT, s.levelsTargetHighlight), keep(layer.ZMIDTONE, s.midtone);
            setSharpening(layer, s.sharpeningCombined);
        }
    }
    // Lens data describes the photo and not a change made to it, so it goes on the default and
    // combined layers and stays off the adjustment layer. Aperture and focal length need the
    // master's EXIF; the identifiers depend on the file type alone.
    if (!adjustment) {
        if (s.setsLensGuids) {
            layer.ZLENSIDGUID = std::string(kLensGuid);
            layer.ZLENSREVISIONIDGUID = std::string(kLensRevisionGuid);
        }
        if (s.masterExif) {
            layer.ZLENSAPERTURE = s.masterExif->exposure.aperture;
            layer.ZLENSFOCALLENGTH = s.masterExif->photo.focalLength;
        }
    }
}

// The row a layer starts from, as ZVARIANTLAYER::init (the adjustment layer) or ZVARIANTLAYER::defaultLayer
// with an empty film curve and profile (the others) makes it. It is copied over a row the thread
// keeps for that kind of layer, whose texts keep their room: three layers a version, each with a
// dozen texts, would otherwise have every text allocated anew. Good until the thread's next layer of
// that kind.
ZVARIANTLAYER& startingLayerRow(int number, std::int64_t key, std::int64_t metadata, std::int64_t variant) {
    static const ZVARIANTLAYER adjustmentStart = ZVARIANTLAYER::init(0, 0, 0, 0);
    static const ZVARIANTLAYER otherStart =
        ZVARIANTLAYER::defaultLayer(0, 0, 0, 0, std::string(), std::string());
    // One row per kind and per thread, so threads writing variants at the same time do not share a
    // row.
    thread_local ZVARIANTLAYER defaultRow, adjustmentRow, combinedRow;
    const bool isAdjustment = number == layerNumber(CaptureOneEntity::VariantAdjustmentLayer);
    ZVARIANTLAYER& row = isAdjustment                                                    ? adjustmentRow
                         : number == layerNumber(CaptureOneEntity::VariantCombinedLayer) ? combinedRow
                                                                                         : defaultRow;
    // Assigning the whole row also clears every column the previous layer of this kind had set.
    // Filling in single columns instead would let one photo's settings leak into the next one's
    // layer.
    row = isAdjustment ? adjustmentStart : otherStart;
    row.Z_ENT = number;
    row.Z_PK = key;
    row.ZMETADATA = metadata;
    row.ZVARIANT = variant;
    return row;
}

// One layer of a variant made in this run: its keys, its metadata row (the variant's shared one,
// given this layer's keys), its layer row. The layer's identifier only when both rows are in. Nothing
// looks a layer or its metadata row up again (the variant row names them by key), so their keys are
// drawn from the generator's counters without filing an entity, and a failed run has nothing of them
// to take back: keys are never handed out twice either way.
std::optional<std::int64_t> writeVariantLayer(int number, GenericEntityGenerator& generator,
                                              const VersionDefinition* version, ZVARIANTMETADATA& metadata,
                                              Database& db, TaskFilings& filings,
                                              const GenericEntity& variant,
                                              const VariantLayerSettings* settings,
                                              std::string_view operation) {
    // The categories once: the generator takes them as texts, and "ZVARIANTMETADATA" is one to
    // allocate on every call.
    static const std::string layerCategory("ZVARIANTLAYER"), metadataCategory("ZVARIANTMETADATA");
    // Both keys are drawn before either row is written, because the rows point at each other: the
    // metadata row names its layer and the layer row names its metadata.
    const std::int64_t layerKey = generator.nextLocalId(layerCategory);
    const std::int64_t metadataKey = generator.nextLocalId(metadataCategory);

    // The shared row is changed in place, so it has to be inserted before the next layer
    // overwrites these two keys. The other columns stay as metadataRow made them.
    metadata.Z_PK = metadataKey;
    metadata.ZLAYER = layerKey;
    if (!database_task_frame::tolerated(
            db, operation,
            "Failed to write variantMetadata in CaptureOne->doExport->getAndInsertImage because of error ",
            [&] { capture_one_schema::insert(db, metadata); }))
        return std::nullopt;
    // Reported only once the insert has succeeded, so the filings never list a metadata row that
    // failed to go in. If the layer insert below then fails, this row is already on record.
    filings.insertedRow(db, ZVARIANTMETADATA::databaseTableName, metadataKey);

    const bool isAdjustment = number == layerNumber(CaptureOneEntity::VariantAdjustmentLayer);
    auto& layer = startingLayerRow(number, layerKey, metadataKey, variant.id_local);
    // The starting row of these two layers carries the film curve and profile texts that
    // defaultLayer was given. They are replaced by the photo's own or, without settings, cleared
    // to null. The adjustment layer keeps what init gave it.
    if (!isAdjustment) {
        if (settings) {
            layer.ZFILMCURVE = settings->filmCurve;
            layer.ZICCPROFILE = settings->iccProfile;
        } else {
            layer.ZFILMCURVE.reset();
            layer.ZICCPROFILE.reset();
        }
    }
    if (settings) {
        // The version's rotation is the base angle that applySettings adds the straightening to; a
        // version without one counts as 0.
        const double angle = version && version->rotation() ? static_cast<double>(*version->rotation()) : 0.0;
        applySettings(layer, number, *settings, angle);
    }
    if (!database_task_frame::tolerated(
            db, operation,
            "Failed to write variantLayer info in CaptureOne->doExport->getAndInsertImage because of error ",
            [&] { capture_one_schema::insert(db, layer); }))
        return std::nullopt;
    filings.insertedRow(db, ZVARIANTLAYER::databaseTableName, layerKey);
    // From here on the variant row can refer to the layer by this key.
    return layerKey;
}

// The three layers in the order 18, 17, 20; their entities by layer number, or none.
struct LayerKeys {
    // Zero is only a placeholder. writeLayers returns this struct just when all three keys have
    // been filled in.
    std::int64_t defaultLayer = 0, adjustment = 0, combined = 0;
};

std::optional<LayerKeys> writeLayers(GenericEntityGenerator& generator, const CatalogObject& source,
                                     const VersionDefinition* version, bool useIPTCStatusForVersionName,
                                     const std::optional<std::string>& keywords,
                                     const std::optional<Date>& taken, Database& db, TaskFilings& filings,
                                     const GenericEntity& variant, const VariantLayerSettings* settings,
                                     std::string_view operation, bool* favourite = nullptr) {
    // The three metadata rows carry the same values: made once.
    auto metadata = metadataRow(source, keywords, version, useIPTCStatusForVersionName, taken, favourite);
    LayerKeys keys;
    // Each entity is paired with the address of the field that receives its key, so the loop order
    // sets the order of the inserts and cannot mix up the keys. The first failure ends the loop,
    // and layers already inserted stay recorded in the filings.
    for (const auto& [entity, key] : {std::pair{CaptureOneEntity::VariantDefaultLayer, &keys.defaultLayer},
                                      std::pair{CaptureOneEntity::VariantAdjustmentLayer, &keys.adjustment},
                                      std::pair{CaptureOneEntity::VariantCombinedLayer, &keys.combined}}) {
        const auto written = writeVariantLayer(layerNumber(entity), generator, version, metadata, db, filings,
                                               variant, settings, operation);
        if (!written)
            return std::nullopt;
        *key = *written;
    }
    return keys;
}

// n × 128 − 1 for the image's n-th variant of the run; the count is never given back.
std::int64_t variantIndex(CaptureOneTaskContext& context, const GenericEntity& image) {
    // The first variant of an image gets 127, the second 255 and the third 383, so the indices of
    // one image rise in steps of 128.
    return context.nextVariantNumber(image.id_local) * 128 - 1;
}

// The ZVARIANT row of a photo's or a video's variant, once its layers are in: the image's next
// variant number taken now.
ZVARIANT variantRow(CaptureOneTaskContext& context, const std::string& uuid, const GenericEntity& variant,
                    const GenericEntity& image, const LayerKeys& layers) {
    ZVARIANT row;
    row.Z_ENT = capture_one_entity::rawValue(CaptureOneEntity::Variant);
    row.Z_PK = variant.id_local;
    // This call uses up a number as a side effect. The row must therefore be built once per
    // variant; if its insert fails afterwards, the number is not reused and a gap remains.
    row.ZINDEX = variantIndex(context, image);
    row.ZVARIANTUUID = uuid;
    row.ZADJUSTMENTLAYER = layers.adjustment;
    row.ZCOMBINEDSETTINGS = layers.combined;
    row.ZDEFAULTLAYER = layers.defaultLayer;
    row.ZIMAGE = image.id_local;
    row.ZISMODIFIED = true;
    row.ZPROCESSINGENGINE = 1300;
    return row;
}

// Needs both values to be present and at least one to differ from zero. A temperature change with
// a missing tint counts as no change, which also lets variantWhiteBalance dereference both without
// testing again.
bool hasIncrementalChange(const PhotoDevelopmentAdjustment::WB& wb) {
    const auto inc = incrementalTemperature(wb);
    const auto tint = wb.tint();
    return inc && tint && (*inc != 0 || *tint != 0);
}

} // namespace

// The code is handed to presetCoefficients together with the file path. Every light source without
// a case of its own shares code 0.
std::int64_t lightSourceWBCode(EXIFLightSource source) {
    switch (source) {
    case EXIFLightSource::DaylightFluorescent:
        return 1;
    case EXIFLightSource::D65:
        return 2;
    default:
        return 0;
    }
}

// Gives the temperature from which asShotWhiteBalanceText computes a white point with zero tint.
// There is an answer for every input: a source that is not listed gets 5800.
double lightSourceTemperature(EXIFLightSource source) {
    using L = EXIFLightSource;
    switch (source) {
    case L::Daylight:
    case L::FineWeather:
        return 5200;
    case L::Fluorescent:
        return 3714;
    case L::Tungsten:
        return 3200;
    case L::Flash:
        return 6333;
    case L::CloudyWeather:
        return 6000;
    case L::Shade:
        return 7000;
    case L::DaylightFluorescent:
        return 7100;
    case L::DayWhiteFluorescent:
        return 5400;
    case L::CoolWhiteFluorescent:
        return 4500;
    case L::WhiteFluorescent:
        return 3700;
    case L::StandardLightA:
    case L::StandardLightB:
    case L::StandardLightC:
    case L::D55:
    case L::D65:
    case L::D75:
    case L::D50:
    case L::ISOStudioTungsten:
        return 3200;
    default:
        return 5800;
    }
}

// Brings the different white balance models to one scale on which 0 means unchanged. Absolute
// temperatures are measured from 5000 in steps of 100, so 6000 gives 10 and 4500 gives -5. Models
// without a case here, or without the value they need, give none.
std::optional<double> incrementalTemperature(const PhotoDevelopmentAdjustment::WB& wb) {
    switch (wb.wbModel()) {
    case WBModel::TemperatureAndTint:
    case WBModel::ApertureNaturalGray:
    case WBModel::ApertureSkinTones:
        if (const auto t = wb.temperature())
            return (*t - 5000) / 100;
        return std::nullopt;
    case WBModel::RGBTemperatureAndTint:
        return wb.rgbTemperature();
    case WBModel::XYZCaptureOneRAW:
    case WBModel::XYZCaptureOneJPEG:
        // For these two models the stored temperature is already an increment and is returned as
        // it is. Only when it is missing is one derived from the XYZ white, and that one is
        // absolute, so it needs the same shift and scaling as above.
        if (const auto t = wb.temperature())
            return t;
        if (const auto xyz = wb.xyzCaptureOneRAW())
            if (const auto cct = CCT::fromXYZ(XYZColor(xyz->X, xyz->Y, xyz->Z)))
                return (cct->temperature() - 5000) / 100;
        return std::nullopt;
    }
    return std::nullopt;
}

// Decides whether variantWhiteBalance starts from the neutral text or from the as-shot white. TIFF
// belongs to the second group but gets its own branch there, without camera predictions.
bool isRawLike(ImageType type) {
    return type == ImageType::DNG || type == ImageType::RAW || type == ImageType::TIFF;
}

std::string asShotWhiteBalanceText(const MasterDefinition& master, const PhotoDevelopmentAdjustment* dev,
                                   const CaptureOneRawReading& reading) {
    // The sources are tried from the cheapest to the last resort: the temperature the master
    // already carries, the neutral read from the file, the light source, the white point computed
    // for the raw file, and a constant. A source that yields no text simply lets the next one try,
    // so the function always returns a text.
    if (const auto cct = master.cct())
        if (const auto text = xyzText(cct->normalizedCamMulXYZ()))
            return *text;
    const auto path = master.masterPath();
    if (path) {
        QUOR_CATALOG_LOG(LogLevel::alert, kVariantOperation, "*** reading exiv2 asShot for file {}", *path);
        const auto neutral = reading.asShotNeutral(*path);
        // Only a neutral with exactly three components can be written as a triplet; any other
        // count is treated as if nothing had been read.
        if (neutral && neutral->size() == 3)
            if (const auto text = tripletText(neutral))
                return *text;
    }
    if (dev && dev->cameraWB.lightSource) {
        const auto source = *dev->cameraWB.lightSource;
        // The light source temperature is used when there is no file to look in or when the file
        // has no preset for the code. A preset that was found but cannot be turned into a text
        // does not lead here; the search then goes on to the raw file's white point.
        bool byTemperature = !path;
        if (path) {
            const auto preset = reading.presetCoefficients(*path, lightSourceWBCode(source));
            if (!preset)
                byTemperature = true;
            else if (const auto text = tripletText(preset->coeffs))
                return *text;
        }
        if (byTemperature)
            if (const auto text = xyzText(locusXYZFromTint(lightSourceTemperature(source), 0.0)))
                return *text;
    }
    if (const auto text = xyzText(reading.rawFileWhitePoint(master)))
        return *text;
    return std::string(kFallbackWhiteBalance);
}

WhiteBalanceTexts variantWhiteBalance(const WhiteBalanceInputs& in, const WhiteBalanceModels& models,
                                      const std::function<std::string()>& asShot) {
    // The texts are made in the answer itself: every version passes here, and one kept text copied
    // into all three (one of them then dropped) cost two allocations more.
    const auto neutral = [] { return std::string(kNeutralWhiteBalance); };
    const auto* dev = in.dev;
    // After this return a file that is not raw-like is known to have develop settings, which the
    // branch below relies on when it dereferences dev. The texts are ordered adjustment, default
    // layer, combined; a null first one means the version makes no white balance change.
    if (in.isPreview || (!dev && !isRawLike(in.type)))
        return {std::nullopt, neutral(), neutral()};
    if (!isRawLike(in.type)) {
        // All three start out neutral, so each way out of this branch that finds no white, be it a
        // missing model, a missing prediction or an exception, still returns usable texts.
        WhiteBalanceTexts texts{neutral(), neutral(), neutral()};
        const auto& wb = dev->color.wb;
        if (hasIncrementalChange(wb)) {
            const double inc = *incrementalTemperature(wb), tint = *wb.tint();
            QUOR_CATALOG_LOG(LogLevel::debug, kVariantOperation,
                             "Computing JPEG XY from Tinc={}K and tinc={}", doubleText(inc),
                             doubleText(tint));
            try {
                const auto X =
                    models.whiteBalance ? models.whiteBalance->triXInc(inc, tint, in.exposure) : std::nullopt;
                const auto Z =
                    models.whiteBalance ? models.whiteBalance->triZInc(inc, tint, in.exposure) : std::nullopt;
                // The model predicts X and Z for a white with Y fixed at 1. Both are needed; if
                // either is missing, the neutral texts stay.
                if (X && Z)
                    texts.adjustment = texts.combined = xyzText(XYZColor(*X, 1, *Z));
            } catch (const std::exception&) {
                QUOR_CATALOG_LOG(LogLevel::error, kVariantOperation,
                                 "Cannot X and Z WB tristimulus from incremental temp={} and tint={}",
                                 doubleText(inc), doubleText(tint));
            }
            return texts;
        }
        // Reached when there is no incremental change, for example because the model has no
        // increment. Here the absolute temperature and tint are used, provided the group is
        // active.
        if (wb.temperature() && wb.tint() && wb.hasActiveAdjustments()) {
            const double T = *wb.temperature(), t = *wb.tint();
            QUOR_CATALOG_LOG(LogLevel::debug, kVariantOperation, "Computing JPEG XY from T={}K and t={}",
                             doubleText(T), doubleText(t));
            // The models take scaled inputs: the distance from 5000 divided by 5000, and the tint
            // divided by 50. A temperature of 6000 with tint 10 becomes 0.2 and 0.2.
            const double Tn = (T - 5000) / 5000, tn = t / 50;
            if (!models.xFromTempAndTint || !models.zFromTempAndTint)
                return texts;
            try {
                // Two separate models are asked, and only the X of the first and the Z of the
                // second are used. The texts are assigned after both have answered, so an
                // exception from either leaves them neutral.
                const double X = models.xFromTempAndTint->prediction(Tn, tn).X();
                const double Z = models.zFromTempAndTint->prediction(Tn, tn).Z();
                texts.adjustment = texts.combined = xyzText(XYZColor(X, 1, Z));
            } catch (const std::exception&) {
                QUOR_CATALOG_LOG(LogLevel::error, kVariantOperation,
                                 "Cannot X and Z WB tristimulus from incremental temp={} and tint={}",
                                 doubleText(Tn), doubleText(tn));
            }
            return texts;
        }
        // Nothing was changed, so the adjustment layer goes without a text while the other two
        // keep the neutral one.
        texts.adjustment.reset();
        return texts;
    }

    // Called only now, since finding the as-shot white may mean opening the photo file. Previews
    // and files that are not raw-like have returned before this point and never pay for it.
    const std::string shot = asShot();
    if (!dev || dev->color.wb.isAsShot())
        return {std::nullopt, shot, shot};
    const auto& wb = dev->color.wb;
    // From here on the default layer keeps the as-shot white, and every path below gives the
    // adjustment and combined layers one and the same text.
    WhiteBalanceTexts texts{std::nullopt, shot, std::nullopt};
    // Needs both temperature and tint; with either missing it gives none and the caller picks its
    // own fallback.
    const auto temperatureWhite = [&]() -> std::optional<std::string> {
        if (!wb.temperature() || !wb.tint())
            return std::nullopt;
        return xyzText(locusXYZFromTint(wb.temperature(), wb.tint()));
    };
    // TIFF files skip the camera predictions. Their fallback is the fixed text, not the as-shot
    // white used for DNG and RAW further down.
    if (in.type == ImageType::TIFF) {
        texts.combined = temperatureWhite().value_or(std::string(kFallbackWhiteBalance));
        texts.adjustment = texts.combined;
        return texts;
    }
    std::optional<XYZColor> predicted;
    bool failed = false;
    // The prediction corrected for the camera is tried first, and the general one only when that
    // gives nothing. An exception from either drops the result, so the code below treats a failure
    // like a missing prediction.
    try {
        if (models.whiteBalance) {
            predicted =
                models.whiteBalance->allXYZCameraCorrectedPredictions(dev, in.cameraMake, in.masterPath);
            if (predicted)
                QUOR_CATALOG_LOG(LogLevel::debug, kVariantOperation,
                                 "Made CamCorrected prediction with make={} for version with master {}",
                                 static_cast<std::int64_t>(in.cameraMake), in.masterPath.value_or(""));
            else if ((predicted = models.whiteBalance->allXYZPredictions(dev, in.cameraMake)))
                QUOR_CATALOG_LOG(LogLevel::debug, kVariantOperation,
                                 "Made fallback prediction with make={} for version {}",
                                 static_cast<std::int64_t>(in.cameraMake), in.versionName);
        }
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kVariantOperation, "Cannot compute X and Z WB tristimulus");
        failed = true;
        predicted.reset();
    }
    if (predicted && !failed) {
        texts.adjustment = texts.combined = xyzText(predicted);
        return texts;
    }
    // No prediction, or a failed one: the white of the group's temperature and tint, else as shot.
    texts.combined = temperatureWhite().value_or(shot);
    texts.adjustment = texts.combined;
    return texts;
}

// Collects in one value what applySettings needs for all three layers, without touching the
// database. The order inside matters: later steps read the exposure, contrast and rotation that
// earlier steps settle. With isPreview set, the white balance, curves, levels, crop, rotation and
// flip of the version are left out.
VariantLayerSettings variantLayerSettings(CaptureOneTaskContext& context, const VersionDefinition& version,
                                          const MasterDefinition& master,
                                          const std::shared_ptr<const EXIF>& masterExif, bool isPreview) {
    VariantLayerSettings s;
    const auto type = imageTypeOf(master);
    const auto kind = fileKindFacts(type, masterExif.get());
    s.filmCurve = kind.filmCurve;
    s.iccProfile = kind.iccProfile;
    s.setsLensGuids = kind.setsLensGuids;
    s.masterExif = masterExif;
    const CameraMake make = masterExif ? masterExif->photo.cameraMake() : CameraMake::Sony;

    const auto stack = version.adjustments();
    const auto developed = stack ? stack->developAdjustment() : std::nullopt;
    // Points into the local `developed`, which has to stay alive until the end of the function
    // because the white balance inputs borrow the same pointer.
    const PhotoDevelopmentAdjustment* dev = developed ? &*developed : nullptr;
    if (dev) {
        const auto& light = dev->light;
        // A switched-off light group counts as zero for each of its values, whatever numbers it
        // still holds. Saturation belongs to the colour group and checks that group's own switch.
        const auto lit = [&](const std::optional<double>& v) {
            return light.isEnabled ? v.value_or(0) : 0.0;
        };
        s.exposure = clampedTo(lit(light.exposure), -4, 4);
        // Brightness and contrast are halved: 40 in the source becomes 20. The other tones keep
        // their scale and are only clamped.
        s.brightness = lit(light.brightness) * 50 / 100;
        s.contrast = lit(light.contrast) * 50 / 100;
        s.saturation = clampedTo(dev->color.isEnabled ? dev->color.saturation.value_or(0) : 0.0, -100, 100);
        s.highlightRecovery = clampedTo(lit(light.highlights), -100, 100);
        s.shadowRecovery = clampedTo(lit(light.shadows), -100, 100);
        s.whiteRecovery = clampedTo(lit(light.whites), -100, 100);
        s.blackRecovery = clampedTo(lit(light.blacks), -100, 100);
        const bool anyTone = s.exposure != 0 || s.brightness != 0 || s.contrast != 0 || s.saturation != 0 ||
                             s.highlightRecovery != 0 || s.shadowRecovery != 0 || s.whiteRecovery != 0 ||
                             s.blackRecovery != 0;
        if (!isPreview && anyTone) {
            s.tonesNeutral = false;
            if (context.adjustDevelopSettingsUsingML) {
                try {
                    // Both predictions are made before any field is assigned. If either model
                    // throws, the plain values computed above remain as a complete set instead of
                    // being mixed with predicted ones. Brightness has no predicted counterpart
                    // here and keeps its value.
                    const auto tones = context.exposureMLModel()->allPredictions(dev);
                    const auto range = context.dynamicRangeMLModel()->allPredictions(dev);
                    s.exposure = tones.exposure;
                    s.contrast = tones.contrast * 50 / 100;
                    s.saturation = clampedTo(tones.saturation, -100, 100);
                    s.highlightRecovery = clampedTo(range.highlights, -100, 100);
                    s.shadowRecovery = clampedTo(range.shadows, -100, 100);
                    s.blackRecovery = clampedTo(range.blacks, -100, 100);
                    s.whiteRecovery = clampedTo(range.whites, -100, 100);
                } catch (const std::exception&) {
                    QUOR_CATALOG_LOG(LogLevel::error, kVariantOperation, "failed to apply ML models");
                }
            }
        }
        s.bwEnabled = !isPreview && dev->bwChannelMixer.isEnabled;
        if (const auto& mix = dev->bwChannelMixer.bwColorMix) {
            s.bwRed = mix->redValue, s.bwGreen = mix->greenValue, s.bwBlue = mix->blueValue;
            s.bwCyan = mix->cyanValue, s.bwMagenta = mix->magentaValue, s.bwYellow = mix->yellowValue;
            // The model also takes exposure and contrast, so this has to come after the tones are
            // final, predictions included. Without a prediction, or after an exception, the
            // source's own mix stands.
            if (context.adjustDevelopSettingsUsingML) {
                try {
                    if (const auto predicted =
                            context.grayMixMLModel()->colorMix(*mix, s.exposure, s.contrast)) {
                        const auto c = [](double v) { return clampedTo(v, -100, 100); };
                        s.bwRed = c(predicted->redValue), s.bwGreen = c(predicted->greenValue);
                        s.bwBlue = c(predicted->blueValue), s.bwCyan = c(predicted->cyanValue);
                        s.bwMagenta = c(predicted->magentaValue), s.bwYellow = c(predicted->yellowValue);
                    }
                } catch (const std::exception&) {
                    QUOR_CATALOG_LOG(LogLevel::error, kVariantOperation,
                                     "failed to apply ML model for BW mix");
                }
            }
        }
        if (!isPreview && dev->curves.isEnabled && dev->curves.hasActiveAdjustments()) {
            // Besides marking the version's curves as present, this makes applySettings keep the
            // starting row's curves on the default layer. A channel without a curve stays null
            // here and is handled by each layer in its own way.
            s.curvesActive = true;
            s.gradationCurve = curveText(dev->curves.rgbCurve);
            s.gradationCurveRed = curveText(dev->curves.redCurve);
            s.gradationCurveGreen = curveText(dev->curves.greenCurve);
            s.gradationCurveBlue = curveText(dev->curves.blueCurve);
            s.gradationCurveY = curveText(dev->curves.lumaCurve);
        }
        if (!isPreview && dev->levels && dev->levels->isEnabled) {
            using namespace capture_one_adjustments;
            const auto& levels = *dev->levels;
            s.levelsShadow = captureOneLevelsText(captureOneLowInputs(levels));
            s.levelsTargetShadow = captureOneLevelsText(captureOneLowOutputs(levels));
            s.levelsHighlight = captureOneLevelsText(captureOneHighInputs(levels));
            s.levelsTargetHighlight = captureOneLevelsText(captureOneHighOutputs(levels));
            s.midtone = captureOneLevelsText(captureOneMidtones(levels));
        }
        if (dev->vignetting && dev->vignetting->isEnabled && dev->vignetting->amount &&
            *dev->vignetting->amount != 0) {
            // The amount is divided by 10 and limited to -4 to 4, then weakened as the midpoint
            // grows. An amount of 20 with midpoint 50 gives 2 * (1 - 0.5), written as
            // "1.000000|1|1|0". A midpoint of 100 brings the strength to 0, and a missing one
            // counts as 0, leaving it in full.
            const float a = static_cast<float>(clampedTo(*dev->vignetting->amount * 10 / 100, -4, 4));
            const float m = static_cast<float>(dev->vignetting->midpoint.value_or(0) / 100);
            s.lensVignetting = fmt::format("{:.6f}|1|1|0", a * (1 - m));
        }
        const auto& details = dev->details;
        if (details.isEnabled && details.hasActiveAdjustments()) {
            // A sharpening of 25 maps to 140 and one of 50 to 280. The radius maps the range 0 to
            // 30 onto 0.2 to 2.5, so 15 gives 1.35. Values outside are clamped.
            const float amount =
                static_cast<float>(clampedTo(details.sharpening.value_or(0) * 140 / 25, 0, 1000));
            // Capture One's own radius where the source has none: 0 lies outside the range it maps to.
            const float radius =
                details.sharpeningRadius
                    ? static_cast<float>(clampedTo(0.2 + *details.sharpeningRadius * 2.3 / 30, 0.2, 2.5))
                    : 0.8f;
            // The default layer's triple is left alone, since that layer shows the photo before
            // sharpening was changed. With details off or inactive, all three triples keep their
            // initial values.
            s.sharpeningAdjustment = s.sharpeningCombined = SharpeningTriple{amount, radius, 1.0f};
        }
    }
    if (!isPreview && stack) {
        // Straightening is read before the crop because the crop rectangle is computed from the
        // crop, the quarter turn and this angle together.
        if (const auto straighten = stack->straightenAdjustment(); straighten && straighten->isEnabled)
            s.rotation = straighten->rotation;
        if (const auto crop = stack->cropAdjustment(); crop && crop->isEnabled) {
            const auto rotation = capture_one_adjustments::captureOneCropRect(
                *crop, rotation90FromRawValue(version.rotation().value_or(0)), s.rotation);
            if (rotation)
                s.crop = fmt::format("{};{};{};{}", capture_one_text::sixDecimals(rotation->origin.x),
                                     capture_one_text::sixDecimals(rotation->origin.y),
                                     capture_one_text::sixDecimals(rotation->size.width),
                                     capture_one_text::sixDecimals(rotation->size.height));
        }
        if (const auto flip = stack->flipAdjustment();
            flip && flip->isEnabled && flip->type != FlipType::noFlip)
            s.flip = flip->type;
    }

    WhiteBalanceInputs inputs;
    inputs.type = type;
    inputs.isPreview = isPreview;
    inputs.dev = dev;
    // Takes the final exposure, after clamping and any prediction, so this block must stay below
    // the tone handling.
    inputs.exposure = s.exposure;
    inputs.cameraMake = make;
    inputs.masterPath = master.masterPath();
    inputs.versionName = version.versionName().value_or("");
    // Held in a local because `models` below stores only the bare pointer; the shared model has to
    // outlive the variantWhiteBalance call.
    const auto whiteBalance = context.whiteBalanceMLModel();
    const WhiteBalanceModels models{whiteBalance.get(), CaptureOneModelFinder::xFromTempAndTintModel(),
                                    CaptureOneModelFinder::zFromTempAndTintModel()};
    // The file reading sits behind two functions: variantWhiteBalance calls the outer one only for
    // raw-like files, and the context receives the inner one with the master's uuid to call as
    // needed. The lambdas capture locals by reference, so neither may be kept beyond this call.
    auto texts = variantWhiteBalance(inputs, models, [&] {
        return context.asShotWhiteBalance(master.uuid(), [&] {
            return asShotWhiteBalanceText(master, dev, *CaptureOneRawReading::shared());
        });
    });
    s.whiteBalanceAdjustment = std::move(texts.adjustment);
    s.whiteBalanceDefault = std::move(texts.defaultLayer);
    s.whiteBalanceCombined = std::move(texts.combined);
    return s;
}

std::optional<GenericEntity>
getAndInsertVariant(Database& db, CaptureOneTaskContext& context, ConversionCoordinator& coordinator,
                    const VersionDefinition& version, const MasterDefinition& master,
                    AdjustmentConversionQuality conversionQuality, GenericEntityGenerator& generator,
                    TaskFilings& filings, bool useIPTCStatusForVersionName, bool isPreview, bool* favourite) {
    // The variant row refers to the image by its key, so the image must have been given an entity
    // earlier in the run. If not, nothing is created and the answer is none.
    const auto image = generator.entity(master.uuid(), std::string("ZIMAGE"));
    if (!image) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kVariantOperation,
            "Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because the "
            "masterEntity doesn't exist for this variant");
        return std::nullopt;
    }
    const std::string uuid = version.uuid();
    // Makes the call repeatable: a version that already has a variant gets the same entity back,
    // and no row is written. On this path and on the missing image above, `favourite` is left as
    // the caller set it.
    if (const auto existing = generator.entity(uuid, std::string("ZVARIANT")))
        return existing;
    const auto variant = generator.createEntity(uuid, "ZVARIANT");
    // Filed before the first insert, so the filings already know the entity if a layer or the
    // variant row fails afterwards.
    filings.filed(generator, *variant);

    const auto keywords =
        capture_one_keywords::buildKeywordString(&version, generator, coordinator, conversionQuality);
    const auto container = makeMetaContainer(master, false, std::nullopt, std::nullopt);
    // Copied into a shared object because both the settings and the product lookup below use it
    // after the container. It is null when the master has no EXIF, which the functions receiving
    // it allow for.
    const std::shared_ptr<const EXIF> masterExif =
        container && container->exif ? std::make_shared<const EXIF>(*container->exif) : nullptr;
    const auto settings = variantLayerSettings(context, version, master, masterExif, isPreview);

    // The version's own date where it carries one, else its photo's.
    const WrittenTime taken = coordinator.written().of(master).timeOf(version);
    // The layers go in before the variant row, which needs their three keys. A failure here
    // returns before variantRow is called, so no variant number is used up.
    const auto layers =
        writeLayers(generator, version, &version, useIPTCStatusForVersionName, keywords, taken.wallClock, db,
                    filings, *variant, &settings, kVariantOperation, favourite);
    if (!layers)
        return std::nullopt;

    ZVARIANT row = variantRow(context, uuid, *variant, *image, *layers);
    const auto width = version.pixelWidth(), height = version.pixelHeight();
    // Both sides must be known; with only one of them the fixed size is written, never a
    // half-filled pair.
    row.ZCANVASSIZE =
        width && height ? doubleText(*width) + ";" + doubleText(*height) : std::string("800.0;600.0");
    row.ZPRODUCTID = fileKindFacts(imageTypeOf(master), masterExif.get()).productId;
    if (!database_task_frame::tolerated(
            db, kVariantOperation,
            "Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because of error ",
            [&] { capture_one_schema::insert(db, row); }))
        return std::nullopt;
    filings.insertedRow(db, ZVARIANT::databaseTableName, variant->id_local);
    // The entity is returned only when all of its rows are in. Any failed insert gives none
    // instead.
    return variant;
}

std::optional<GenericEntity> getAndInsertVariantFor(const VideoMasterDefinition& video,
                                                    const VideoVersionDefinition* version, Database& db,
                                                    CaptureOneTaskContext& context,
                                                    ConversionCoordinator& coordinator,
                                                    GenericEntityGenerator& generator, TaskFilings& filings) {
    // The video's own uuid names both its image and its variant, told apart by category, so a
    // video has at most one variant. A photo, by contrast, has one for each version uuid.
    const std::string uuid = video.uuid();
    const auto image = generator.entity(uuid, std::string("ZIMAGE"));
    if (!image) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kVideoVariantOperation,
            "Failed to write Variant info in CaptureOne->doExport->getAndInsertImage because the "
            "masterEntity doesn't exist for this variant");
        return std::nullopt;
    }
    const auto keywords = capture_one_keywords::buildVideoKeywordString(version, generator, coordinator);
    if (const auto existing = generator.entity(uuid, std::string("ZVARIANT")))
        return existing;
    const auto variant = generator.createEntity(uuid, "ZVARIANT");
    filings.filed(generator, *variant);
    const auto taken = coordinator.written().of(video).time().wallClock;
    // Neither a version nor settings are passed on. The layers therefore keep their starting rows,
    // apart from the cleared film curve and profile, and the metadata comes from the video itself,
    // with no colour tag and no favourite answer.
    const auto layers = writeLayers(generator, video, nullptr, false, keywords, taken, db, filings, *variant,
                                    nullptr, kVideoVariantOperation);
    if (!layers)
        return std::nullopt;
    // No canvas size and no product are filled in for a video, so these columns keep the values a
    // fresh ZVARIANT starts with.
    const ZVARIANT row = variantRow(context, uuid, *variant, *image, *layers);
    if (!database_task_frame::tolerated(
            db, kVideoVariantOperation,
            "Failed to write Variant info in CaptureOne->doExport->getAndInsertVideo because of error ",
            [&] { capture_one_schema::insert(db, row); }))
        return std::nullopt;
    filings.insertedRow(db, ZVARIANT::databaseTableName, variant->id_local);
    return variant;
}

} // namespace capture_one_rows
} // namespace quor
