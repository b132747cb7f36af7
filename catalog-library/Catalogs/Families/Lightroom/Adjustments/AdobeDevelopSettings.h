#pragma once

// The develop settings of one Lightroom Classic version as typed values: the 160 keys of the
// develop-settings text that the system reads (AdobeDevelopSettingsFields.def lists them with their
// types), and the nested records of local corrections, red-eye corrections and retouch entries.
// A value is built only by decoding a JSON object (the form the develop-settings text is read into);
// it never changes afterwards and may be read from any thread.
//
// Optional fields are absent or hold one value; an absent list differs from an empty one, an absent
// integer from 0. Keys of the object that name no field are ignored.

#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"
#include "core/Base/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// An entry of the lists of local corrections: the paint, gradient and circular-gradient lists hold
// entries of the same two keys. Unknown keys of an entry are ignored.
struct AdobeLocalCorrection {
    bool CorrectionActive = false;
    std::optional<std::string> What;
    bool operator==(const AdobeLocalCorrection&) const = default;
};

using PaintBasedCorrection = AdobeLocalCorrection;
using GradientBasedCorrection = AdobeLocalCorrection;
using CircularGradientBasedCorrection = AdobeLocalCorrection;

struct RedEyeCorrection {
    double pupilSize = 0;
    bool operator==(const RedEyeCorrection&) const = default;
};

// The two retouch records differ only in the capital of their key: "SpotType" in an entry of
// RetouchAreas, "spotType" in an entry of RetouchInfo.
struct RetouchArea {
    std::optional<std::string> SpotType;
    bool operator==(const RetouchArea&) const = default;
};

struct RetouchInfo {
    std::optional<std::string> spotType;
    bool operator==(const RetouchInfo&) const = default;
};

// The value types the field table names.
namespace adobe_develop_field {
using Int = std::int64_t;
using Real = double;
using Bool = bool;
using Text = std::string;
using IntList = std::vector<std::int64_t>;
using WhiteBalancePreset = ::quor::WhiteBalance;
using CircularGradientBasedCorrectionList = std::vector<CircularGradientBasedCorrection>;
using GradientBasedCorrectionList = std::vector<GradientBasedCorrection>;
using PaintBasedCorrectionList = std::vector<PaintBasedCorrection>;
using RedEyeCorrectionList = std::vector<RedEyeCorrection>;
using RetouchAreaList = std::vector<RetouchArea>;
using RetouchInfoList = std::vector<::quor::RetouchInfo>;
} // namespace adobe_develop_field

// Why a JSON object does not decode into the develop settings.
class AdobeDevelopSettingsDecodingError : public Error {
public:
    enum class Kind {
        keyNotFound,   // a required key is absent; key() names it
        dataCorrupted, // not JSON, a number that does not fit its integer field, an unknown white balance
        other,         // a value of the wrong kind, or null for a required key
    };
    AdobeDevelopSettingsDecodingError(Kind kind, std::string codingPath, std::string key,
                                      const std::string& description);

    Kind kind() const { return _kind; }
    // Where the failure lies: "Temperature", "PaintBasedCorrections[1].CorrectionActive"; empty for
    // the document itself.
    const std::string& codingPath() const { return _codingPath; }
    // The missing key of keyNotFound ("ProcessVersion"); empty otherwise.
    const std::string& key() const { return _key; }
    // what() without the kind: the text that follows the fixed part of an error detail.
    const std::string& description() const { return _description; }

private:
    Kind _kind;
    std::string _codingPath;
    std::string _key;
    std::string _description;
};

struct AdobeDevelopSettings {
#define ADOBE_DEVELOP_OPTIONAL(Type, Name) std::optional<adobe_develop_field::Type> Name;
#define ADOBE_DEVELOP_REQUIRED(Type, Name) adobe_develop_field::Type Name{};
#define ADOBE_DEVELOP_FIXED(Type, Name, value) std::optional<adobe_develop_field::Type> Name = value;
#define ADOBE_DEVELOP_CONSTANT(Type, Name, Key, value) adobe_develop_field::Type Name = value;
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettingsFields.def"
#undef ADOBE_DEVELOP_OPTIONAL
#undef ADOBE_DEVELOP_REQUIRED
#undef ADOBE_DEVELOP_FIXED
#undef ADOBE_DEVELOP_CONSTANT

    // The number of fields, and of those that are optional integers.
    static constexpr std::size_t fieldCount = 160;
    static constexpr std::size_t optionalIntegerCount = 103;
    // The keys in declaration order.
    static const std::vector<std::string_view>& keys();

    // Decodes a JSON object. Fields are taken in declaration order and the first failure ends the
    // decoding (throws AdobeDevelopSettingsDecodingError); the fixed fields keep their values
    // whatever the object says.
    static AdobeDevelopSettings decode(const nlohmann::json& object);
    // The same from JSON text; text that is not JSON is dataCorrupted.
    static AdobeDevelopSettings decode(std::string_view jsonText);

    // One JSON object with the keys in declaration order: optional fields only when present, the
    // required and fixed ones always, nested records with their own keys, a white balance as its
    // text. No part of the system writes settings back this way; it exists for tests and dumps.
    std::string encode() const;

    // The stored crop leaves the frame whole: left, top, right and bottom (absent: 0, 0, 1, 1, as
    // Lightroom stores an uncropped image) are each within the tolerance of 0, 0, 1, 1 and the angle
    // (absent: 0) within the tolerance of 0. A straightened image is never uncropped: its automatic
    // crop is a real crop.
    bool isIdentityCropAndStraighten() const;

    bool operator==(const AdobeDevelopSettings&) const = default;
};

} // namespace quor
