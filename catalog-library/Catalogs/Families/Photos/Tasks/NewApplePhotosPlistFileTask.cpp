/*
 * Turns the edits of one photo version into an adjustment property list. runTask has
 * adjustmentContainer collect one operation for each group of edits that is present and enabled,
 * encodes the result, deflates it, wraps it in a property list and writes that as a new file. The
 * builders return nothing when their group has nothing to write, so a missing group only shortens
 * the list. Rotation and flip don't become operations: they are combined into one orientation
 * number in the metadata. The content is complete in memory before the file is created, so a
 * failed compression leaves no file.
 */
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosPlistFileTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Geometry/Rect.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/PropertyList/PropertyList.h"

#include <array>
#include <cmath>
#include <numbers>
#include <system_error>

namespace quor {
namespace {

using Container = PHAdjustmentContainer;
using Type = PHAdjustmentContainer::AdjustmentType;
using Develop = PhotoDevelopmentAdjustment;

// Labels for the log lines: the first goes with gathering the adjustments, the second with
// failures of the run itself.
constexpr std::string_view kGetAdjustmentData = "getAdjustemtData(context:version:)";
constexpr std::string_view kRun = "run(with:coordinator:)";

// A value the integer keys can hold: finite and within 64 bits, truncated towards zero.
std::optional<std::int64_t> truncated(std::optional<double> value) {
    // The limit lies just under 2^63 (about 9.223e18), because casting a double outside the 64-bit
    // range is undefined behaviour. NaN and infinity become an absent value. 12.9 gives 12 and
    // -12.9 gives -12.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(*value));
}

// `type` must belong to the settings passed with it: the identifier is derived from it and nothing
// here compares the two. `enabled` is a constant because the builders return nothing for a
// disabled group instead of writing it as switched off.
Container::Adjustments operation(Type type, Container::Settings settings) {
    Container::Adjustments adjustment;
    adjustment.formatVersion = 1;
    adjustment.enabled = true;
    adjustment.identifier = std::string(Container::identifier(type));
    adjustment.settings = std::move(settings);
    return adjustment;
}

// An absent value stays absent instead of turning into 0, which keeps "not set" apart from "set to
// zero". With a divisor of 100, 40 becomes 0.4.
std::optional<double> divided(std::optional<double> value, double by) {
    if (!value)
        return std::nullopt;
    return *value / by;
}

// Only exactly 90, 180 and 270 count as turns. An absent angle and every other number, 45 and 360
// included, give 0.
int quarterTurns(std::optional<std::int64_t> degrees) {
    switch (degrees.value_or(0)) {
    case 90:
        return 1;
    case 180:
        return 2;
    case 270:
        return 3;
    default:
        return 0;
    }
}

// MARK: Crop

std::optional<Container::Adjustments> cropOperation(const VersionDefinition& version,
                                                    const ImageAdjustmentStack& stack) {
    const auto masterWidth = version.masterFileWidth();
    const auto masterHeight = version.masterFileHeight();
    // Both sides are needed to move a rectangle from the turned box back onto the master. If one
    // is missing, the origins stay unshifted.
    const bool hasMasterSize = masterWidth && masterHeight;
    double angle = 0;
    bool straightened = false;
    Rect rect;
    // The offset that takes a rectangle of the turned image's bounding box back onto the master.
    double offsetX = 0;
    double offsetY = 0;
    if (const auto straighten = stack.straightenAdjustment(); straighten && straighten->isEnabled) {
        // The source angle is in degrees. The trigonometry and the written straightenAngle use
        // radians, while largestRectInsideRotatedRect is handed the degrees.
        angle = straighten->rotation * std::numbers::pi / 180.0;
        // The box is computed from whole pixels, and a missing or non-finite side counts as 0
        // here.
        const double W = static_cast<double>(truncated(masterWidth).value_or(0));
        const double H = static_cast<double>(truncated(masterHeight).value_or(0));
        const double c = std::fabs(std::cos(angle));
        const double s = std::fabs(std::sin(angle));
        // Size of the upright box around the turned master: 4000 x 3000 turned by 10 degrees needs
        // about 4460 x 3649.
        const double boxWidth = W * c + H * s;
        const double boxHeight = W * s + H * c;
        const Size inside = largestRectInsideRotatedRect(straighten->rotation, W, H);
        // Without an explicit crop, the picture is cut to the rectangle that fits inside the
        // turned image, centred in its box.
        rect = Rect(Point{boxWidth / 2 - inside.width / 2, boxHeight / 2 - inside.height / 2}, inside);
        if (hasMasterSize) {
            const double Wm = *masterWidth;
            const double Hm = *masterHeight;
            // Half of what the box gains over the master on each axis. In the 10 degree example
            // that is about 230.1 and 324.5, so a rectangle starting at x = 500 in the box starts
            // at 269.9 on the master and is written as 269.
            offsetX = (Wm * std::cos(angle) + Hm * s - Wm) / 2;
            offsetY = (Wm * s + Hm * std::cos(angle) - Hm) / 2;
            rect.origin.x -= offsetX;
            rect.origin.y -= offsetY;
        }
        // Kept apart from the angle so that an enabled straightening of 0 degrees still writes an
        // operation.
        straightened = true;
    }
    const auto crop = stack.cropAdjustment();
    // An enabled crop replaces the centred rectangle but keeps the straightening angle. Its origin
    // is read as a position in the turned box, so it needs the same shift; with an angle of 0 it
    // already lies on the master.
    if (crop && crop->isEnabled) {
        rect = Rect(crop->origin, crop->newSize);
        if (angle != 0 && hasMasterSize) {
            rect.origin.x -= offsetX;
            rect.origin.y -= offsetY;
        }
    } else if (!straightened) {
        return std::nullopt;
    }
    const auto x = truncated(rect.origin.x);
    const auto y = truncated(rect.origin.y);
    const auto width = truncated(rect.size.width);
    const auto height = truncated(rect.size.height);
    // A rectangle that is no number cannot be written as the integers Photos reads.
    if (!x || !y || !width || !height || !std::isfinite(angle))
        return std::nullopt;
    auto settings = std::make_shared<Container::CropSettings>();
    settings->xOrigin = x;
    settings->yOrigin = y;
    settings->width = width;
    settings->height = height;
    settings->straightenAngle = angle;
    settings->constraintWidth = 0;
    settings->constraintHeight = 0;
    // An unknown master size leaves these two absent without dropping the crop.
    settings->masterWidth = truncated(masterWidth);
    settings->masterHeight = truncated(masterHeight);
    return operation(Type::crop, std::move(settings));
}

// MARK: White balance

std::optional<Container::Adjustments> whiteBalanceOperation(const NewApplePhotosTaskContext& context,
                                                            const Develop& develop) {
    const Develop::WB& wb = develop.color.wb;
    // These three light and colour values are only extra inputs for the models below; the
    // operation itself carries just temperature and tint.
    if (!wb.hasActiveAdjustments() || !wb.isEnabled)
        return std::nullopt;
    const double exposure = develop.light.exposure.value_or(0);
    const double saturation = develop.color.saturation.value_or(0);
    const double vibrance = develop.color.vibrance.value_or(0);
    // Of the fallback rule that follows: -300 becomes 4700, 6500 stays 6500, and an absent
    // temperature gives 5000.
    const auto sourceTemperature = wb.temperature();
    // Photos has no temperature below 2500 K: such a value is read as an offset from its neutral 5000.
    const double fallbackTemperature =
        !sourceTemperature ? 5000
                           : (*sourceTemperature < 2500 ? *sourceTemperature + 5000 : *sourceTemperature);
    const double fallbackTint = wb.tint().value_or(0);
    // The fallbacks stand unless the models are switched on and return a value.
    double temperature = fallbackTemperature;
    double tint = fallbackTint;
    if (context.adjustDevelopSettingsUsingML) {
        const auto model = context.whiteBalanceMLModel();
        // The models get the source's own numbers, with 0 for an absent one, and not the fallback
        // values, which may already have been moved by 5000.
        const double inTemperature = sourceTemperature.value_or(0);
        const double inTint = wb.tint().value_or(0);
        // Each kind of white balance has its own pair of predictions. Any kind other than these
        // two keeps the fallbacks.
        if (wb.wbModel() == WBModel::TemperatureAndTint) {
            temperature = model->temperature(inTemperature, inTint, exposure).value_or(fallbackTemperature);
            tint = model->tint(inTemperature, inTint, exposure).value_or(fallbackTint);
        } else if (wb.wbModel() == WBModel::RGBTemperatureAndTint) {
            if (const auto rgb =
                    model->nRGBTemperature(inTemperature, inTint, exposure, saturation, vibrance)) {
                // This prediction is scaled around 5000: 12 becomes 6200 and -8 becomes 4200.
                // Without a temperature the tint isn't predicted either, so the two never come
                // from different sources in this branch.
                temperature = 100 * *rgb + 5000;
                tint = model->nRGBTint(inTemperature, inTint, exposure, saturation, vibrance)
                           .value_or(fallbackTint);
            }
        }
    }
    auto settings = std::make_shared<Container::WhiteBalance>();
    settings->colorType = 2;
    // Automatic white balance writes only the flag and leaves temperature and tint unset. The
    // predictions above have still run by then, so an exception from them drops this operation
    // too.
    if (wb.whiteBalance == WhiteBalance::auto_) {
        settings->autoValue = true;
    } else {
        settings->temperature = temperature;
        // The written tint is half the value found above: 20 becomes 10.
        settings->tint = tint * 0.5;
        settings->warmFace = false;
        settings->autoValue = false;
    }
    return operation(Type::whiteBalance, std::move(settings));
}

// MARK: Tone

std::optional<Container::Adjustments> smartToneOperation(const NewApplePhotosTaskContext& context,
                                                         const Develop& develop) {
    const Develop::Light& light = develop.light;
    if (!light.hasActiveAdjustments() || !light.isEnabled)
        return std::nullopt;
    const Develop::WB& wb = develop.color.wb;
    // Temperature and tint serve only as inputs for an exposure prediction; neither reaches the
    // settings written below.
    double temperature = 0;
    double tint = 0;
    if (wb.hasActiveAdjustments()) {
        temperature = wb.temperature().value_or(5500);
        tint = wb.tint().value_or(0);
    } else {
        // Without an active white balance, the temperature comes from the light source the camera
        // recorded and the tint stays 0.
        temperature = lightSourceTemperature(develop.cameraWB.lightSource);
    }
    std::optional<double> exposure = light.exposure;
    if (context.adjustDevelopSettingsUsingML) {
        const auto& mixer = develop.bwChannelMixer;
        std::optional<double> predicted;
        if (mixer.hasColorMix() && mixer.isEnabled) {
            predicted = context.exposureMLModel()->exposure(temperature, tint, light.exposure.value_or(0),
                                                            light.contrast.value_or(0));
        } else {
            const auto& mix = mixer.bwColorMix;
            predicted = context.exposureGreyMLModel()->exposure(
                mix ? mix->redValue : 0, mix ? mix->greenValue : 0, mix ? mix->blueValue : 0, 0, 0, 0, 0, 0,
                light.exposure.value_or(0), light.contrast.value_or(0));
        }
        // A model that returns nothing leaves the source's exposure in place, which may itself be
        // absent.
        if (predicted)
            exposure = predicted;
    }
    auto settings = std::make_shared<Container::SmartTone>();
    // The sliders are divided by 100, so shadows of -40 become -0.4, but exposure is written
    // unscaled: 0.5 stays 0.5. Sliders the source doesn't have stay absent.
    settings->offsetShadows = divided(light.shadows, 100);
    settings->inputLight = 0;
    settings->offsetHighlights = divided(light.highlights, 100);
    settings->offsetLocalLight = 0;
    settings->offsetExposure = exposure;
    settings->offsetBrightness = divided(light.brightness, 100);
    settings->offsetBlackPoint = divided(light.blacks, 100);
    settings->offsetContrast = divided(light.contrast, 100);
    settings->autoValue = false;
    return operation(Type::smartTone, std::move(settings));
}

// MARK: Curves

std::vector<Container::CurveOperation::Point> curvePoints(const std::optional<CurvePoints>& curve) {
    using P = Container::CurveOperation::Point;
    if (!curve)
        return {P{0, 0, false}, P{0, 0, false}, P{1, 1, false}, P{2, 1, false}};
    const auto clamp = [](double value) { return value < 0 ? 0.0 : (value > 1 ? 1.0 : value); };
    // A curve is framed by two fixed points, (0, 0) before its own points and (2, 1) after them.
    // The first is not recorded in previousX, so a curve's own point at 0 is still added.
    std::vector<P> points{P{0, 0, false}};
    std::optional<double> previousX;
    for (const CurvePoint& point : curve->points()) {
        // Clamping comes before the comparison, so points at 1.1 and 1.3 both land on 1 and the
        // second is dropped. Only neighbours are compared, which relies on the points arriving
        // ordered by x.
        const double x = clamp(point.x);
        // Two points at one abscissa make no curve Photos can draw: the first stays.
        if (previousX && *previousX == x) {
            previousX = x;
            continue;
        }
        previousX = x;
        // The editable flag compares the coordinates as they were before clamping: (0.5, 0.6) is
        // editable by its shape, while (0.5, 0.5) needs its own flag.
        points.push_back(P{x, clamp(point.y), point._editable || point.x != point.y});
    }
    points.push_back(P{2, 1, false});
    return points;
}

std::optional<Container::Adjustments> curvesOperation(const Develop& develop) {
    const Develop::Curves& curves = develop.curves;
    if (!curves.hasActiveAdjustments() || !curves.isEnabled)
        return std::nullopt;
    Container::CurveOperation settings;
    settings.autoValue = false;
    Container::CurveOperation::InputKeys keys;
    // One active curve is enough to write all four lists; a channel without a curve gets the fixed
    // points of curvePoints instead of being left out.
    keys.RGBCurvePoints = curvePoints(curves.rgbCurve);
    keys.redCurvePoints = curvePoints(curves.redCurve);
    keys.greenCurvePoints = curvePoints(curves.greenCurve);
    keys.blueCurvePoints = curvePoints(curves.blueCurve);
    settings.inputKeys = std::move(keys);
    return operation(Type::RKCurvesOperation, std::move(settings));
}

// MARK: Colour, black and white, detail

std::optional<Container::Adjustments> smartColorOperation(const Develop& develop) {
    const Develop::Color& color = develop.color;
    const bool saturation = color.saturation && *color.saturation != 0;
    const bool vibrance = color.vibrance && *color.vibrance != 0;
    // An active white balance is enough to write this operation, even when saturation and vibrance
    // are absent or 0.
    if (!color.isEnabled || !(color.wb.hasActiveAdjustments() || saturation || vibrance))
        return std::nullopt;
    Container::SmartColor settings;
    settings.offsetSaturation = divided(color.saturation, 100);
    settings.inputColor = 0;
    settings.offsetCast = 0;
    // Vibrance travels in the contrast field here: 30 is written as 0.3.
    settings.offsetContrast = divided(color.vibrance, 100);
    return operation(Type::smartColor, settings);
}

std::optional<Container::Adjustments> smartBlackAndWhiteOperation(const Develop& develop) {
    const Develop::BWChannelMixer& mixer = develop.bwChannelMixer;
    if (!mixer.hasColorMix() || !mixer.isEnabled)
        return std::nullopt;
    Container::SmartBlackAndWhite settings;
    settings.autoValue = false;
    // A mix that already holds Photos' own values is copied unchanged, with no scaling.
    if (const auto& photos = mixer.applePhotoColorMix) {
        settings.offsetTone = photos->offsetTone;
        settings.offsetGrain = photos->offsetGrain;
        settings.offsetStrength = photos->offsetStrength;
        settings.offsetNeutralGamma = photos->offetNeutralGamma;
        settings.inputBlackAndWhite = photos->inputBlackAndWhite;
    } else {
        // Otherwise the strength is taken from the green channel alone, so 100 gives 0.5, and the
        // other fields are neutral zeros.
        settings.offsetStrength = mixer.bwColorMix->greenValue / 200;
        settings.offsetTone = 0;
        settings.offsetGrain = 0;
        settings.offsetNeutralGamma = 0;
        settings.inputBlackAndWhite = 0;
    }
    return operation(Type::smartBlackAndWhite, settings);
}

// Shared by sharpenOperation and noiseReductionOperation, so both are written or withheld on the
// same test. Sharpening that is merely the source application's default doesn't count, nor does
// one whose three values are all absent or 0.
bool hasOwnSharpening(const Develop::Details& details) {
    const auto set = [](const std::optional<double>& value) { return value && *value != 0; };
    return !details.isDefaultSharpeningForApp && details.isEnabled &&
           (set(details.sharpening) || set(details.sharpeningRadius) || set(details.sharpeningDetail));
}

std::optional<Container::Adjustments> sharpenOperation(const Develop& develop) {
    const Develop::Details& details = develop.details;
    if (!hasOwnSharpening(details))
        return std::nullopt;
    Container::RKProSharpenOperation settings;
    settings.autoValue = false;
    Container::RKProSharpenOperation::InputKeys keys;
    // One value that is set is enough to get here, so the others may be absent and become 0. Each
    // has its own scale: sharpening 40 gives 0.4, detail 25 gives 0.25 and radius 3 gives 0.1.
    keys.inputSharpness = details.sharpening.value_or(0) / 100;
    keys.inputFalloff = details.sharpeningDetail.value_or(0) / 100;
    keys.inputEdgeScale = details.sharpeningRadius.value_or(0) / 30;
    settings.inputKeys = keys;
    return operation(Type::RKProSharpenOperation, settings);
}

std::optional<Container::Adjustments> noiseReductionOperation(const Develop& develop) {
    const Develop::Details& details = develop.details;
    // Photos reduces noise only as a part of its sharpening.
    if (!hasOwnSharpening(details) || !details.noiseReductionRadius)
        return std::nullopt;
    Container::RKNoiseReductionOperation settings;
    settings.autoValue = false;
    Container::RKNoiseReductionOperation::InputKeys keys;
    // A radius of 25 gives 0.5. An absent detail stays absent here, unlike the sharpening values,
    // which fall back to 0.
    keys.inputRadius = *details.noiseReductionRadius / 50;
    keys.inputEdgeDetail = divided(details.noiseReductionDetail, 50);
    settings.inputKeys = keys;
    return operation(Type::RKNoiseReductionOperation, settings);
}

// Runs one builder that may consult a mapping model: a failed prediction drops that group alone.
template <class Build>
void addPredicted(std::vector<Container::Adjustments>& list, Type type, const VersionDefinition& version,
                  Build&& build) {
    // The list grows only after the builder has returned, so an exception leaves the operations
    // gathered so far untouched. Anything not derived from std::exception passes through.
    try {
        if (auto adjustment = build())
            list.push_back(std::move(*adjustment));
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::warning, kGetAdjustmentData, "{} of {} left out: {}",
                         Container::identifier(type), version.uuid(), error.what());
    }
}

// Writes `bytes` as a new file of the run's at `path`: never over anything at its name, never through
// a link; the reason when it cannot. No sync per file: a library whose export stopped halfway is taken
// back whole, so only that no one sees a cut file as a whole one matters, and a kill leaves the whole
// library refused.
std::optional<std::string> writeNewPlist(const DestinationPlace& place, const Bytes& bytes) {
    RunDestination& destination = place.folder.destination();
    std::shared_ptr<const FileDescriptor> folder;
    try {
        // The folder is opened first and the file is then created by name relative to that
        // descriptor; holding the shared pointer keeps the descriptor open until the write is
        // done. Only a FileTaskError becomes a returned reason, and other exceptions leave the
        // function.
        folder =
            destination.open(place.folder, true, "FileSystem error [Failed to write the adjustment plist]");
    } catch (const FileTaskError& refusal) {
        return std::string(refusal.what());
    }
    const std::error_code error = destination_files::writeNewFileAt(
        folder->get(), place.name,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &destination.claim());
    // The claim was also handed to the write, and it is asked here to put the error number into
    // words for this name.
    if (error)
        return destination.claim().reasonOf(error.value(), place.name);
    return std::nullopt;
}

} // namespace

std::string NewApplePhotosPlistFileTask::debugDescription() const {
    return "New Apple photo Plist creation for " +
           (objectCatalog ? objectCatalog->uuid() : std::string("nil")) + " in " + place.path().string();
}

std::int64_t NewApplePhotosPlistFileTask::orientation(int quarterTurns, FlipType flip) {
    // A flip of both axes is a half turn, a vertical flip a horizontal one and a half turn.
    bool mirrored = false;
    // Brings any count into 0 to 3, negative ones too, since % keeps the sign in C++: -1 becomes
    // 3.
    int turns = ((quarterTurns % 4) + 4) % 4;
    switch (flip) {
    case FlipType::noFlip:
        break;
    case FlipType::FlipHorizontal:
        mirrored = true;
        break;
    case FlipType::FlipVertical:
        mirrored = true;
        turns += 2;
        break;
    case FlipType::FlipBoth:
        turns += 2;
        break;
    }
    // EXIF orientation values indexed by clockwise quarter turns, without and with a horizontal
    // mirroring. One turn with a vertical flip becomes three turns mirrored, which gives 5; a flip
    // of both axes without rotation gives 3.
    static constexpr std::array<std::int64_t, 4> plain{1, 6, 3, 8};
    static constexpr std::array<std::int64_t, 4> mirror{2, 7, 4, 5};
    return (mirrored ? mirror : plain)[static_cast<std::size_t>(turns % 4)];
}

PHAdjustmentContainer
NewApplePhotosPlistFileTask::adjustmentContainer(const NewApplePhotosTaskContext& context,
                                                 const VersionDefinition& version) {
    // The list order is fixed: crop, white balance, tone, curves, colour, black and white,
    // sharpening, noise reduction. A version without adjustments still gets a container, with an
    // empty list and its orientation.
    std::vector<Container::Adjustments> list;
    const auto stack = version.adjustments();
    if (stack) {
        // A crop that can't be expressed is left out alone; the develop settings are still
        // gathered.
        if (auto crop = cropOperation(version, *stack))
            list.push_back(std::move(*crop));
        if (const auto develop = stack->developAdjustment()) {
            // These two builders may consult a model, so they run one by one under a guard that
            // logs and skips a failure.
            addPredicted(list, Type::whiteBalance, version,
                         [&] { return whiteBalanceOperation(context, *develop); });
            addPredicted(list, Type::smartTone, version,
                         [&] { return smartToneOperation(context, *develop); });
            // These five use no model and are all built before the loop starts. They have no
            // guard, so an exception from one of them ends the whole container.
            for (auto adjustment : {curvesOperation(*develop), smartColorOperation(*develop),
                                    smartBlackAndWhiteOperation(*develop), sharpenOperation(*develop),
                                    noiseReductionOperation(*develop)})
                if (adjustment)
                    list.push_back(std::move(*adjustment));
        }
    }
    const int turns = quarterTurns(version.rotation());
    FlipType flip = FlipType::noFlip;
    if (stack)
        if (const auto adjustment = stack->flipAdjustment())
            flip = adjustment->type;

    Container container;
    container.formatVersion = 1;
    // Fixed values, not read from the system the conversion runs on.
    container.versionInfo = Container::VersionInfo{"20G527", "361.0.100", 1, "OSX"};
    Container::Metadata metadata;
    // Taken from the master file, with no swap of the sides for a quarter turn; the turn is
    // expressed by the orientation alone.
    metadata.masterWidth = truncated(version.masterFileWidth());
    metadata.masterHeight = truncated(version.masterFileHeight());
    metadata.orientation = orientation(turns, flip);
    container.metadata = metadata;
    container.adjustments = std::move(list);
    return container;
}

std::string NewApplePhotosPlistFileTask::getAdjustemtData(const NewApplePhotosTaskContext& context,
                                                          const VersionDefinition& version) const {
    auto container = adjustmentContainer(context, version);
    // The original orientation is only logged here, with -1 for an absent one. The orientation
    // that gets written comes from the version's rotation and flip.
    QUOR_CATALOG_LOG(LogLevel::notice, kGetAdjustmentData, "Managing orientation for {} - {} - {} ",
                     version.versionName().value_or("Unknown"), quarterTurns(version.rotation()) * 90,
                     originalOrientationValue.value_or(-1));
    return container.encode();
}

std::optional<TaskSubject> NewApplePhotosPlistFileTask::subject(const SourceCatalog&) const {
    // Takes the subject of the photo itself and changes only its kind, so a report can tell its
    // edits from its media. No subject stays no subject.
    auto subject = task_subjects::media(objectCatalog.get());
    if (subject)
        subject->kind = TaskSubject::Kind::edits;
    return subject;
}

TaskResultPtr NewApplePhotosPlistFileTask::runTask(NewApplePhotosTaskContext& context,
                                                   ConversionCoordinator&) {
    // A null object or one that isn't a version has no edits to write and counts as a success, not
    // as a failure.
    const auto* version = dynamic_cast<const VersionDefinition*>(objectCatalog.get());
    if (!version)
        return TaskResult::defaultSuccess();
    const std::string json = getAdjustemtData(context, *version);
    const auto compressed = ph_adjustments::deflateRaw(json);
    // An empty result is the sign of a failed compression; stopping here means no file has been
    // created yet.
    if (compressed.empty()) {
        QUOR_CATALOG_LOG(LogLevel::alert, kRun, "Impossible to compress json data for plist {}",
                         place.path().string());
        return TaskResult::failure("Plist creation task", "Impossible to compress json", std::nullopt);
    }
    PropertyValue::Dictionary plist;
    plist.emplace("adjustmentBaseVersion", PropertyValue(std::int64_t{0}));
    // The adjustments sit in the property list as raw deflate data, so a reader has to inflate
    // them before decoding.
    plist.emplace("adjustmentData", PropertyValue(Bytes(compressed.begin(), compressed.end())));
    plist.emplace("adjustmentEditorBundleID", PropertyValue("com.apple.Photos"));
    plist.emplace("adjustmentFormatIdentifier", PropertyValue(Container::photosFormatIdentifier));
    plist.emplace("adjustmentFormatVersion", PropertyValue("1.5"));
    // Without a recorded edit date the current time is used, so two runs over the same version can
    // then write different files.
    plist.emplace("adjustmentTimestamp", PropertyValue(version->lastEditedDate().value_or(Date::now())));
    const Bytes bytes = PropertyList::write(PropertyValue(std::move(plist)), PropertyList::Format::xml);
    // The detailed reason goes to the log only; the task result carries a general message.
    if (const auto failure = writeNewPlist(place, bytes)) {
        QUOR_CATALOG_LOG(LogLevel::alert, kRun, "can't create plist {} ({})", place.path().string(),
                         *failure);
        return TaskResult::failure("NewApplePhotosPlistFileTask", "Impossible to create adjustment plist",
                                   std::nullopt);
    }
    return TaskResult::defaultSuccess();
}

} // namespace quor
