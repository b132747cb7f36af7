/*
 * Checks how AdobeDevelopSettings turns a JSON object into typed fields and back, which errors it
 * raises, and when it regards a crop as no crop at all. Most cases start from the smallest object
 * that decodes and change one or two keys, so that a result can be put down to that change. The
 * order in which fields are declared is part of the behaviour, because it decides which of several
 * errors is reported. The fixed Upright values and the crop tolerance are not taken from the
 * input, yet they appear in the encoded text.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettings.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace quor;
using Kind = AdobeDevelopSettingsDecodingError::Kind;
using nlohmann::json;

namespace {

// The three keys without which decoding fails. Cases that add to this object leave them in place,
// so an error can only come from what was added or replaced.
json minimal() {
    return json{{"LensProfileEnable", 0}, {"LensProfileSetup", "LensDefaults"}, {"ProcessVersion", "11.0"}};
}

// Works on its own copy and returns it, so calls can be nested to set several keys. A key that is
// already there is replaced, which is how ProcessVersion becomes null in one of the failing cases.
json with(json object, const std::string& key, json value) {
    object[key] = std::move(value);
    return object;
}

// The decoding error of an object, or a test failure when it decodes.
AdobeDevelopSettingsDecodingError failure(const json& object) {
    try {
        AdobeDevelopSettings::decode(object);
    } catch (const AdobeDevelopSettingsDecodingError& error) {
        return error;
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so something still has
    // to be returned. The placeholder resembles the expected result of some cases, kind other with
    // an empty key, but the test has already failed by then.
    ADD_FAILURE() << "decoded: " << object.dump();
    return AdobeDevelopSettingsDecodingError(Kind::other, "", "", "");
}

} // namespace

// The set has as many entries as the list, 160, which proves that no key occurs twice. The order
// is worth pinning because decoding reports the first failing field in this order.
TEST(LightroomDevelopSettings, theFieldTableHasTheKeysInDeclarationOrder) {
    const auto& keys = AdobeDevelopSettings::keys();
    ASSERT_EQ(keys.size(), 160u);
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 160u);
    EXPECT_EQ(keys.front(), "AutoGrayscaleMix");
    EXPECT_EQ(keys.back(), "_SYNTHETIC_CROP_TOLERANCE");
    // The places where the order is not alphabetical.
    const auto position = [&](std::string_view key) {
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    // By the alphabet each of these pairs would be the other way round, for example Ci before Co
    // in the first. Sorting the table would break them.
    EXPECT_LT(position("ColorGradeShadowLum"), position("CircularGradientBasedCorrections"));
    EXPECT_LT(position("CustomTemperature"), position("CustomIncrementalTemperature"));
    EXPECT_LT(position("GrayMixerPurple"), position("GrayMixerMagenta"));
    EXPECT_LT(position("ProcessVersion"), position("PostCropVignetteAmount"));

    // The fixed starting values, in the settings and in the Lightroom constants' copy of them, are
    // the recorded ones.
    const AdobeDevelopSettingsDefaults defaults;
    const AdobeDevelopSettings settings;
    // Holds each number as recorded, as a fresh settings object has it and as the separate
    // defaults have it, so that the two copies cannot drift apart unnoticed.
    struct Fixed {
        std::string_view key;
        double recorded;
        double ofSettings;
        double ofDefaults;
    };
    // The Upright fields of the settings are dereferenced, so they have to be filled in a newly
    // constructed object. Everything is converted to double to fit one table; the Boolean
    // UprightPreview is compared as 0 for false.
    const std::vector<Fixed> fixed{
        {"UprightCenterMode", 0, double(*settings.UprightCenterMode), double(defaults.UprightCenterMode)},
        {"UprightCenterNormX", 0.5, *settings.UprightCenterNormX, defaults.UprightCenterNormX},
        {"UprightCenterNormY", 0.5, *settings.UprightCenterNormY, defaults.UprightCenterNormY},
        {"UprightFocalMode", 0, double(*settings.UprightFocalMode), double(defaults.UprightFocalMode)},
        {"UprightFourSegmentsCount", 0, double(*settings.UprightFourSegmentsCount),
         double(defaults.UprightFourSegmentsCount)},
        {"UprightTransformCount", 0, double(*settings.UprightTransformCount),
         double(defaults.UprightTransformCount)},
        {"UprightVersion", 0, double(*settings.UprightVersion), double(defaults.UprightVersion)},
        {"UprightPreview", 0, double(*settings.UprightPreview), double(defaults.UprightPreview)},
        {"_SYNTHETIC_CROP_TOLERANCE", 0.00001, settings.SYNTHETIC_CROP_TOLERANCE,
         AdobeDevelopSettingsDefaults::SYNTHETIC_CROP_TOLERANCE},
    };
    for (const auto& f : fixed) {
        SCOPED_TRACE(std::string(f.key));
        EXPECT_DOUBLE_EQ(f.ofSettings, f.recorded);
        EXPECT_DOUBLE_EQ(f.ofDefaults, f.recorded);
    }
    // The focal length is the Upright field without a starting value. It is read from the input,
    // unlike the eight above.
    EXPECT_FALSE(settings.UprightFocalLength35mm);
}

// Fields that are missing from the input stay empty and are not set to zero, so a reader can tell
// "not stored" from "stored as 0". The fixed fields have their values all the same.
TEST(LightroomDevelopSettings, theThreeRequiredKeysAloneDecode) {
    const auto settings = AdobeDevelopSettings::decode(minimal());
    EXPECT_EQ(settings.LensProfileEnable, 0);
    EXPECT_EQ(settings.LensProfileSetup, "LensDefaults");
    EXPECT_EQ(settings.ProcessVersion, "11.0");
    EXPECT_FALSE(settings.Exposure2012);
    EXPECT_FALSE(settings.WhiteBalance);
    EXPECT_FALSE(settings.RedEyeInfo);
    EXPECT_FALSE(settings.UprightFocalLength35mm);
    EXPECT_EQ(settings.UprightCenterNormX, 0.5);
    EXPECT_EQ(settings.UprightPreview, false);
    EXPECT_DOUBLE_EQ(settings.SYNTHETIC_CROP_TOLERANCE, 0.00001);

    // Encoding writes the present fields only: the three required, the eight fixed and the tolerance.
    const json encoded = json::parse(settings.encode());
    // The count is exact: an absent field written as null would raise it above 12.
    EXPECT_EQ(encoded.size(), 12u);
    // The key in the text starts with an underscore, the member's name does not.
    EXPECT_EQ(encoded["_SYNTHETIC_CROP_TOLERANCE"], 0.00001);
    EXPECT_EQ(encoded["UprightCenterNormY"], 0.5);
}

// The conversions that are allowed. Numbers may cross between integer and real as long as nothing
// is lost: 1 becomes 1.0 and 5500.0 becomes 5500, whereas 5500.5 is refused in the failure test
// below.
TEST(LightroomDevelopSettings, decodingRulesByFieldType) {
    struct Case {
        const char* name;
        json object;
        std::function<void(const AdobeDevelopSettings&)> check;
    };
    const Case cases[] = {
        {"fixed upright keys are never read",
         with(with(minimal(), "UprightVersion", 6), "UprightCenterNormX", 0.3),
         [](const AdobeDevelopSettings& s) {
             // The input offers 6 and 0.3, and the fixed 0 and 0.5 remain.
             EXPECT_EQ(s.UprightVersion, 0);
             EXPECT_EQ(s.UprightCenterNormX, 0.5);
         }},
        {"focal length is read", with(minimal(), "UprightFocalLength35mm", 35),
         [](const AdobeDevelopSettings& s) { EXPECT_EQ(s.UprightFocalLength35mm, 35.0); }},
        {"an integer into a real", with(minimal(), "Exposure2012", 1),
         [](const AdobeDevelopSettings& s) { EXPECT_EQ(s.Exposure2012, 1.0); }},
        {"a whole real into an integer", with(minimal(), "Temperature", 5500.0),
         [](const AdobeDevelopSettings& s) { EXPECT_EQ(s.Temperature, 5500); }},
        {"the extremes of 64 bits", with(with(minimal(), "Tint", INT64_MIN), "Shadows", INT64_MAX),
         [](const AdobeDevelopSettings& s) {
             // Both ends must come through exactly. A detour through double would round INT64_MAX
             // up to 2 to the power of 63, which no longer fits.
             EXPECT_EQ(s.Tint, INT64_MIN);
             EXPECT_EQ(s.Shadows, INT64_MAX);
         }},
        {"an empty list is present", with(minimal(), "RedEyeInfo", json::array()),
         [](const AdobeDevelopSettings& s) {
             // An empty list and an absent one are different states: the field is filled but has
             // no entries. The assertion comes first because the next line dereferences it.
             ASSERT_TRUE(s.RedEyeInfo);
             EXPECT_TRUE(s.RedEyeInfo->empty());
         }},
        {"null is absent", with(minimal(), "Exposure2012", nullptr),
         [](const AdobeDevelopSettings& s) { EXPECT_FALSE(s.Exposure2012); }},
        {"white balance from its text", with(minimal(), "WhiteBalance", "As Shot"),
         [](const AdobeDevelopSettings& s) { EXPECT_EQ(s.WhiteBalance, WhiteBalance::asShot); }},
        {"a paint entry without What",
         with(minimal(), "PaintBasedCorrections", json::array({{{"CorrectionActive", true}}})),
         [](const AdobeDevelopSettings& s) {
             ASSERT_TRUE(s.PaintBasedCorrections);
             ASSERT_EQ(s.PaintBasedCorrections->size(), 1u);
             EXPECT_TRUE(s.PaintBasedCorrections->front().CorrectionActive);
             // Within a correction entry What may be missing, but CorrectionActive may not; the
             // failure test covers the latter.
             EXPECT_FALSE(s.PaintBasedCorrections->front().What);
         }},
        {"retouch keys differ in their capital",
         with(with(minimal(), "RetouchAreas", json::array({{{"spotType", "heal"}}})), "RetouchInfo",
              json::array({{{"SpotType", "clone"}, {"spotType", "heal"}}})),
         [](const AdobeDevelopSettings& s) {
             // The two lists read different spellings. In RetouchAreas the lower-case key does not
             // fill SpotType, and in RetouchInfo, where both spellings are given with different
             // values, spotType takes "heal" and not "clone".
             EXPECT_FALSE(s.RetouchAreas->front().SpotType);
             EXPECT_EQ(s.RetouchInfo->front().spotType, "heal");
         }},
        {"unknown keys are ignored",
         with(minimal(), "Look", json{{"Name", "Adobe Color"}, {"Parameters", json::object()}}),
         [](const AdobeDevelopSettings& s) { EXPECT_EQ(s.ProcessVersion, "11.0"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(AdobeDevelopSettings::decode(c.object));
    }
}

// Shows how the kinds divide. A missing key is keyNotFound; a value of a suitable type that does
// not fit, such as 5500.5 or the unknown text "as shot", is dataCorrupted; a value of the wrong
// JSON type is other. Null for a required key counts as a wrong type, not as a missing key.
TEST(LightroomDevelopSettings, decodingFailuresByKind) {
    struct Case {
        const char* name;
        json object;
        Kind kind;
        // Names the missing key, also when it is missing inside a list entry; for the other kinds
        // it is empty.
        std::string key;
    };
    json withoutProcessVersion = minimal();
    withoutProcessVersion.erase("ProcessVersion");
    // The integer beyond 64 bits is 1 shifted by 63, that is 9223372036854775808, one more than
    // the largest signed value.
    const Case cases[] = {
        {"a missing required key", withoutProcessVersion, Kind::keyNotFound, "ProcessVersion"},
        {"the first missing key in declaration order", json::object(), Kind::keyNotFound,
         "LensProfileEnable"},
        {"a fraction into an integer", with(minimal(), "Temperature", 5500.5), Kind::dataCorrupted, ""},
        {"an integer beyond 64 bits", with(minimal(), "Temperature", std::uint64_t(1) << 63),
         Kind::dataCorrupted, ""},
        {"a Boolean into an integer", with(minimal(), "AutoLateralCA", true), Kind::other, ""},
        {"a number into a Boolean", with(minimal(), "ConvertToGrayscale", 1), Kind::other, ""},
        {"a string into a number", with(minimal(), "Exposure2012", "0.35"), Kind::other, ""},
        {"an unknown white balance", with(minimal(), "WhiteBalance", "as shot"), Kind::dataCorrupted, ""},
        {"null for a required key", with(minimal(), "ProcessVersion", nullptr), Kind::other, ""},
        {"a paint entry without CorrectionActive",
         with(minimal(), "PaintBasedCorrections", json::array({{{"What", "Correction"}}})), Kind::keyNotFound,
         "CorrectionActive"},
        {"a red-eye entry without pupilSize", with(minimal(), "RedEyeInfo", json::array({json::object()})),
         Kind::keyNotFound, "pupilSize"},
        {"null inside a curve", with(minimal(), "ToneCurvePV2012", json::array({0, nullptr})), Kind::other,
         ""},
        {"not an object", json::array(), Kind::other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = failure(c.object);
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_EQ(error.key(), c.key);
    }
    // The first failing field in declaration order is the one reported.
    const auto error = failure(with(with(minimal(), "Whites2012", "x"), "AutoLateralCA", "y"));
    // For a wrong type the field is named by the coding path, as key() is empty for this kind.
    EXPECT_EQ(error.codingPath(), "AutoLateralCA");
    // Text that is not JSON is corrupted data.
    try {
        // The explicit string_view picks the decoding of text, which has to be parsed first, and
        // not that of a finished JSON value.
        AdobeDevelopSettings::decode(std::string_view("{"));
        ADD_FAILURE() << "decoded";
    } catch (const AdobeDevelopSettingsDecodingError& notJSON) {
        EXPECT_EQ(notJSON.kind(), Kind::dataCorrupted);
    }
}

// Uses one field of each sort: a negative fraction, an integer, a text with fixed values, a list
// of numbers and lists of entries.
TEST(LightroomDevelopSettings, encodingRoundTripsThroughDecoding) {
    json object = minimal();
    object["Exposure2012"] = -0.35;
    object["Temperature"] = 5500;
    object["WhiteBalance"] = "Custom";
    object["ToneCurvePV2012"] = json::array({0, 0, 255, 255});
    object["GradientBasedCorrections"] = json::array({{{"CorrectionActive", false}, {"What", "Correction"}}});
    object["RedEyeInfo"] = json::array({{{"pupilSize", 0.25}}});
    const auto settings = AdobeDevelopSettings::decode(object);
    // The view points into the temporary string that encode returns. That string lives until the
    // end of this statement, which is long enough for decoding but not for keeping the view.
    const auto again = AdobeDevelopSettings::decode(std::string_view(settings.encode()));
    EXPECT_EQ(again, settings);
    const json encoded = json::parse(settings.encode());
    // White balance is written as its text again. Comparing the JSON itself catches a mistake that
    // encoding and decoding make alike and that the round trip would hide.
    EXPECT_EQ(encoded["WhiteBalance"], "Custom");
    EXPECT_FALSE(encoded["GradientBasedCorrections"][0].contains("spotType"));
}

TEST(LightroomDevelopSettings, identityCropAndStraighten) {
    struct Case {
        const char* name;
        json crop;
        bool identity;
    };
    const Case cases[] = {
        {"no crop keys", json::object(), true},
        {"the full frame",
         {{"CropAngle", 0}, {"CropLeft", 0}, {"CropTop", 0}, {"CropRight", 1}, {"CropBottom", 1}},
         true},
        {"within the tolerance", {{"CropAngle", 1e-6}, {"CropLeft", 1e-6}, {"CropBottom", 1 - 1e-6}}, true},
        {"left cropped", {{"CropAngle", 0}, {"CropLeft", 0.1}}, false},
        // Absent top and bottom are Lightroom's uncropped 0 and 1.
        {"only the bottom given", {{"CropBottom", 0.9}}, false},
        {"only the top given", {{"CropTop", 0.1}}, false},
        // A straightened image always carries its automatic crop.
        {"centred crop of a straightened image",
         {{"CropAngle", 2.5},
          {"CropLeft", 0.05},
          {"CropRight", 0.95},
          {"CropTop", 0.04},
          {"CropBottom", 0.96}},
         false},
        {"uncentred crop of a straightened image",
         {{"CropAngle", 2.5}, {"CropLeft", 0.05}, {"CropRight", 0.9}},
         false},
        {"a straighten alone", {{"CropAngle", -1.0}}, false},
    };
    for (const auto& c : cases) {
        json object = minimal();
        // Adds the crop keys to the required ones. Keys a case leaves out stay absent and are not
        // filled in here, since the answer for absent edges is what some cases are about.
        object.update(c.crop);
        EXPECT_EQ(AdobeDevelopSettings::decode(object).isIdentityCropAndStraighten(), c.identity) << c.name;
    }
}
