/*
 * Converts white-balance presets and models to and from their stored JSON forms, gives the models
 * their codes and display names, and recognises the tone curve that changes nothing. Presets are
 * stored by name: name() is the one table, fromName() searches it backwards, and the JSON
 * functions use both. Models are stored as integers that fromRawValue() checks before they become
 * an enumerator. Decoding throws on a wrong type or an unknown value and assigns the target last,
 * so a failed read leaves it as it was.
 */
#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"

#include "core/Localization/Localized.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace quor {

namespace {
// The presets fromName() can find. A new enumerator has to be added here, with the count raised,
// as well as in name(); otherwise it could be written but not read back.
constexpr std::array<WhiteBalance, 9> allCases = {
    WhiteBalance::custom,   WhiteBalance::asShot,      WhiteBalance::shade,
    WhiteBalance::cloudy,   WhiteBalance::auto_,       WhiteBalance::daylight,
    WhiteBalance::tungsten, WhiteBalance::fluorescent, WhiteBalance::flash};

// Shared for the whole process, made once.
const CurvePoint& startPoint() {
    static const CurvePoint point{0, 0, false};
    return point;
}
const CurvePoint& endPoint() {
    static const CurvePoint point{1, 1, false};
    return point;
}
} // namespace

std::string_view white_balance::name(WhiteBalance whiteBalance) {
    switch (whiteBalance) {
    case WhiteBalance::custom:
        return "Custom";
    case WhiteBalance::asShot:
        return "As Shot";
    case WhiteBalance::shade:
        return "Shade";
    case WhiteBalance::cloudy:
        return "Cloudy";
    case WhiteBalance::auto_:
        return "Auto";
    case WhiteBalance::daylight:
        return "Daylight";
    case WhiteBalance::tungsten:
        return "Tungsten";
    case WhiteBalance::fluorescent:
        return "Fluorescent";
    case WhiteBalance::flash:
        return "Flash";
    }
    // Reached only for a value outside the enumerators, since each has its own case. With no
    // default label, a compiler can warn when a new enumerator lacks one.
    return "";
}

std::optional<WhiteBalance> white_balance::fromName(std::string_view text) {
    // Compares with the output of name() rather than a second list of texts, so writing and
    // reading can't drift apart.
    for (const WhiteBalance whiteBalance : allCases) {
        if (name(whiteBalance) == text)
            return whiteBalance;
    }
    return std::nullopt;
}

std::optional<WBModel> wb_model::fromRawValue(std::int64_t rawValue) {
    // Checked at 64 bits, before the cast narrows the value: 4294967296 would become 0 in a 32-bit
    // int, but is refused here as greater than 5. The upper bound has to grow with a new model.
    if (rawValue < 0 || rawValue > 5)
        return std::nullopt;
    return static_cast<WBModel>(rawValue);
}

std::string_view wb_model::shortCode(WBModel model) {
    switch (model) {
    case WBModel::TemperatureAndTint:
        return "temp";
    case WBModel::ApertureNaturalGray:
        return "natural grey";
    case WBModel::ApertureSkinTones:
        return "skin";
    case WBModel::RGBTemperatureAndTint:
        return "inc";
    case WBModel::XYZCaptureOneRAW:
        return "xyz.RAW";
    case WBModel::XYZCaptureOneJPEG:
        return "xyz.JPEG";
    }
    return "";
}

// The keys must match the string table and don't always follow the enumerators' names, so renaming
// an enumerator must not change its key.
std::string_view wb_model::displayNameKey(WBModel model) {
    switch (model) {
    case WBModel::TemperatureAndTint:
        return "WBModel.TempTint";
    case WBModel::ApertureNaturalGray:
        return "WBModel.NaturalGrey";
    case WBModel::ApertureSkinTones:
        return "WBModel.SkinTones";
    case WBModel::RGBTemperatureAndTint:
        return "WBModel.RGBTemperatureAndTint";
    case WBModel::XYZCaptureOneRAW:
        return "WBModel.XYZTriStimulus.RAW";
    case WBModel::XYZCaptureOneJPEG:
        return "WBModel.XYZTriStimulus.JPEG";
    }
    return "";
}

// The key comes from displayNameKey() in each case; only the explanatory text passed beside it
// differs.
std::string wb_model::displayName(WBModel model) {
    switch (model) {
    case WBModel::TemperatureAndTint:
        return localized(displayNameKey(model), "The name of the WB model for temperature and tint");
    case WBModel::ApertureNaturalGray:
        return localized(displayNameKey(model), "The name of the WB model used in Aperture for natural grey");
    case WBModel::ApertureSkinTones:
        return localized(displayNameKey(model), "The name of the WB model used in Aperture for Skin tones");
    case WBModel::RGBTemperatureAndTint:
        return localized(displayNameKey(model), "The name of the WB model for RGB temperature and tint");
    case WBModel::XYZCaptureOneRAW:
        return localized(displayNameKey(model), "The name of the WB model for XYZ TriStimulus (RAW)");
    case WBModel::XYZCaptureOneJPEG:
        return localized(displayNameKey(model), "The name of the WB model for XYZ TriStimulus (JPEG)");
    }
    return "";
}

// Found by the JSON library through argument-dependent lookup. Without this overload the library
// would store the enumerator as a plain number.
void to_json(nlohmann::json& json, WhiteBalance whiteBalance) {
    json = std::string(white_balance::name(whiteBalance));
}

void from_json(const nlohmann::json& json, WhiteBalance& whiteBalance) {
    if (!json.is_string())
        throw nlohmann::json::type_error::create(302, "WhiteBalance is stored as a text", &json);
    // get_ref() borrows the string inside the JSON value without copying it, which the type check
    // above makes valid.
    const auto value = white_balance::fromName(json.get_ref<const std::string&>());
    if (!value)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize WhiteBalance from invalid String value " + json.dump(), &json);
    whiteBalance = *value;
}

void to_json(nlohmann::json& json, WBModel model) {
    json = wb_model::rawValue(model);
}

void from_json(const nlohmann::json& json, WBModel& model) {
    // True for signed and unsigned integers but not for floating-point numbers, so 3 is accepted
    // and 3.0 is refused. An unsigned value too large for 64 signed bits turns negative in the
    // conversion below and fails the range check.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "WBModel is stored as an integer", &json);
    const auto value = wb_model::fromRawValue(json.get<std::int64_t>());
    if (!value)
        throw nlohmann::json::other_error::create(
            501, "Cannot initialize WBModel from invalid Int value " + json.dump(), &json);
    model = *value;
}

bool isIdentityCurve(const std::vector<CurvePoint>& curve) {
    // Also guards the indexing below. An empty curve is not the identity, nor is (0, 0), (0.5,
    // 0.5), (1, 1), although its points lie on the same line.
    if (curve.size() != 2)
        return false;
    // Only x and y count; the third value given to the two reference points is not compared.
    return curve[0].x == startPoint().x && curve[0].y == startPoint().y && curve[1].x == endPoint().x &&
           curve[1].y == endPoint().y;
}

} // namespace quor
