#pragma once

// The variant of one version (or video) in a Capture One catalog: a ZVARIANT row and three layers,
// each a ZVARIANTLAYER row with its own ZVARIANTMETADATA row — the default layer (18), the adjustment
// layer (17) and the combined layer (20), written in that order. The neutral develop settings are
// translated into the layers' values first (VariantLayerSettings), white balance included.
//
// A layer exists only when both its rows were inserted: the layer entity is made first, and the
// metadata row's ZLAYER is that layer's own Z_PK. When either row fails, the variant fails and the
// task rolls back, so no layer names a missing metadata row and no variant a missing layer.
//
// White balance: a prediction that gives nothing is taken as one that fails (the fallbacks apply).
// The as-shot text of a raw master (its stored white point, the file's as-shot neutral, the camera's
// preset for the light source, the light source's temperature, the file's own white point, else the
// fallback "0.981000;1.000000;0.863000") is worked out once per master and run.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Imaging/XYZColor.h"
#include "raw-bridge/CCT.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class CaptureOneTaskContext;
class CaptureOneXFromTempAndTintTuri;
class CaptureOneZFromTempAndTintTuri;
class ConversionCoordinator;
class Database;
class MasterDefinition;
class VersionDefinition;
class VideoMasterDefinition;
class VideoVersionDefinition;
class WhiteBalanceMLModel;
struct EXIF;
struct WbCoeff;

struct SharpeningTriple {
    std::optional<float> amount;
    std::optional<float> radius;
    std::optional<float> threshold;
    bool operator==(const SharpeningTriple&) const = default;
};

// The values of a variant's three layers, computed once and stored by each layer write.
struct VariantLayerSettings {
    std::optional<std::string> crop;
    std::optional<double> rotation;
    std::optional<FlipType> flip;
    bool tonesNeutral = true;
    double exposure = 0;
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double highlightRecovery = 0;
    double shadowRecovery = 0;
    double whiteRecovery = 0;
    double blackRecovery = 0;
    bool bwEnabled = false;
    std::optional<double> bwRed, bwGreen, bwBlue, bwCyan, bwMagenta, bwYellow;
    std::optional<std::string> whiteBalanceAdjustment;
    std::optional<std::string> gradationCurve, gradationCurveRed, gradationCurveGreen, gradationCurveBlue,
        gradationCurveY;
    std::optional<std::string> levelsShadow, levelsHighlight, levelsTargetShadow, levelsTargetHighlight,
        midtone;
    std::optional<std::string> lensVignetting;
    SharpeningTriple sharpeningAdjustment;
    std::optional<std::string> filmCurve;
    std::optional<std::string> iccProfile;
    std::optional<std::string> whiteBalanceDefault;
    bool setsLensGuids = false;
    std::shared_ptr<const EXIF> masterExif;
    std::optional<std::string> whiteBalanceCombined;
    SharpeningTriple sharpeningCombined{140.0f, 0.8f, 1.0f};
    bool curvesActive = false;
    SharpeningTriple sharpeningDefault{140.0f, 0.8f, 1.0f};
};

// The raw-file readings of the white balance, replaceable by tests; the real one (Exiv2, LibRaw and
// the house raw bridge) is installed by default.
class CaptureOneRawReading {
public:
    virtual ~CaptureOneRawReading() = default;
    // The reciprocals of the file's as-shot neutral; nothing or an empty list when it has none.
    virtual std::optional<std::vector<float>> asShotNeutral(const std::string& path) const;
    // The camera's preset coefficients for a LibRaw white-balance code: nothing when LibRaw cannot
    // open the file, no list when the camera has none.
    virtual std::optional<WbCoeff> presetCoefficients(const std::string& path, std::int64_t code) const;
    // The white point of the master's own raw file.
    virtual std::optional<XYZColor> rawFileWhitePoint(const MasterDefinition& master) const;

    static std::shared_ptr<const CaptureOneRawReading> shared();
    // Null puts the real one back.
    static void install(std::shared_ptr<const CaptureOneRawReading> reading);
};

namespace capture_one_rows {

inline constexpr std::string_view kVariantOperation =
    "getAndInsertVariant(db:context:coordinator:version:master:conversionQuality:entityGenerator:"
    "newEntitiesInTransaction:useIPTCStatusForVersionName:isPreview:)";
inline constexpr std::string_view kVideoVariantOperation =
    "getAndInsertVariantFor(video:version:db:coordinator:entityGenerator:newEntitiesInTransaction:"
    "useIPTCStatusForVersionName:)";
inline constexpr std::string_view kNeutralWhiteBalance = "1.000000;1.000000;1.000000";
inline constexpr std::string_view kFallbackWhiteBalance = "0.981000;1.000000;0.863000";

// The LibRaw code of a light source: DaylightFluorescent 1, D65 2, every other 0.
std::int64_t lightSourceWBCode(EXIFLightSource source);
// The colour temperature of a light source in kelvin (Unknown and Other 5800).
double lightSourceTemperature(EXIFLightSource source);
// The white group's temperature change: (T − 5000) / 100, the stored RGB temperature, or for the XYZ
// models the stored temperature else that of the white point.
std::optional<double> incrementalTemperature(const PhotoDevelopmentAdjustment::WB& wb);

struct WhiteBalanceTexts {
    std::optional<std::string> adjustment;
    std::optional<std::string> defaultLayer;
    std::optional<std::string> combined;
    bool operator==(const WhiteBalanceTexts&) const = default;
};

struct WhiteBalanceInputs {
    ImageType type = ImageType::Unknown;
    bool isPreview = false;
    const PhotoDevelopmentAdjustment* dev = nullptr;
    double exposure = 0;
    CameraMake cameraMake = CameraMake::Sony;
    std::optional<std::string> masterPath;
    std::string versionName;
};

struct WhiteBalanceModels {
    const WhiteBalanceMLModel* whiteBalance = nullptr;
    const CaptureOneXFromTempAndTintTuri* xFromTempAndTint = nullptr;
    const CaptureOneZFromTempAndTintTuri* zFromTempAndTint = nullptr;
};

// DNG, RAW and TIFF.
bool isRawLike(ImageType type);
// The as-shot text of a raw master (see above); never nothing.
std::string asShotWhiteBalanceText(const MasterDefinition& master, const PhotoDevelopmentAdjustment* dev,
                                   const CaptureOneRawReading& reading);
// The three texts; `asShot` is asked only for a raw-like master that is not a preview.
WhiteBalanceTexts variantWhiteBalance(const WhiteBalanceInputs& inputs, const WhiteBalanceModels& models,
                                      const std::function<std::string()>& asShot);

// The settings of the version's layers (white balance through variantWhiteBalance with the
// context's models and the shared raw reading).
VariantLayerSettings variantLayerSettings(CaptureOneTaskContext& context, const VersionDefinition& version,
                                          const MasterDefinition& master,
                                          const std::shared_ptr<const EXIF>& masterExif, bool isPreview);

// The variant entity (category "ZVARIANT", the version's uuid), written now or found; none when the
// master has no image entity or a row fails. `favourite`, when given, says whether the version is a
// favourite of the source, which the catalog has no mark for.
std::optional<GenericEntity>
getAndInsertVariant(Database& db, CaptureOneTaskContext& context, ConversionCoordinator& coordinator,
                    const VersionDefinition& version, const MasterDefinition& master,
                    AdjustmentConversionQuality conversionQuality, GenericEntityGenerator& generator,
                    TaskFilings& filings, bool useIPTCStatusForVersionName, bool isPreview,
                    bool* favourite = nullptr);
// The video's variant: layers without develop settings, no canvas size and no product.
std::optional<GenericEntity> getAndInsertVariantFor(const VideoMasterDefinition& video,
                                                    const VideoVersionDefinition* version, Database& db,
                                                    CaptureOneTaskContext& context,
                                                    ConversionCoordinator& coordinator,
                                                    GenericEntityGenerator& generator, TaskFilings& filings);

} // namespace capture_one_rows
} // namespace quor
