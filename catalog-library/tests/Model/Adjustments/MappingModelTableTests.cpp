/*
 * Checks the table of mapping models against lists and counts written out by hand, then the input
 * and output types that stand for its rows. Table tests walk mapping_models::rows() and rebuild
 * names, features and flags from the pair codes and the naming rules. Interface tests build inputs
 * from distinct numbers, so a value under the wrong feature name shows. Outputs are read through
 * CountingProvider, which records how often it is asked. Adding or removing a row means updating
 * the totals, the per-pair counts and the expected sets together.
 */
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace quor;

namespace {

// Returns a copy, so the result does not depend on how long the set passed in lives.
std::set<std::string> names(const std::set<std::string>& set) {
    return set;
}

// A provider that counts how often it is asked.
class CountingProvider : public FeatureProvider {
public:
    // The transparent std::less<> lets featureValue search with a string_view without building a
    // std::string first.
    explicit CountingProvider(std::map<std::string, double, std::less<>> values)
        : _values(std::move(values)) {}
    std::set<std::string> featureNames() const override {
        std::set<std::string> result;
        for (const auto& item : _values)
            result.insert(item.first);
        return result;
    }
    std::optional<FeatureValue> featureValue(std::string_view name) const override {
        // Counted before the search, so a question about an absent name counts too. The counter is
        // mutable because the interface method is const, and it is a plain int, so use it from one
        // thread.
        ++asked;
        const auto found = _values.find(name);
        return found == _values.end() ? std::nullopt : std::optional(FeatureValue::withDouble(found->second));
    }
    mutable int asked = 0;

private:
    std::map<std::string, double, std::less<>> _values;
};

} // namespace

TEST(MappingModelTable, holdsEveryPairMemberAndTheStandAloneModels) {
    const auto& rows = mapping_models::rows();
    EXPECT_EQ(rows.size(), 207u); // 189 pair members, 16 Capture One and grey-mix models, 2 normalised RGB

    // Counts depend mostly on the destination: 3·14 for AP, 3·21 for CO, 2·22 for LR and 2·20 for
    // LU, together 189.
    const std::map<std::string, std::size_t> perPair = {
        {"AA_AP", 14}, {"AA_CO", 21}, {"AA_LR", 22}, {"AA_LU", 20}, {"LR_AP", 14},
        {"LR_CO", 21}, {"LR_LU", 20}, {"LU_AP", 14}, {"LU_CO", 21}, {"LU_LR", 22}};
    std::size_t members = 0;
    for (const auto& [pairName, count] : perPair) {
        // "AA_CO" splits into "AA" at 0 and "CO" at 3. Both optionals are dereferenced unchecked,
        // so every key above must be made of two known two-letter codes.
        const ModelPair pair{*model_app::fromCode(pairName.substr(0, 2)),
                             *model_app::fromCode(pairName.substr(3, 2))};
        EXPECT_EQ(pair.name(), pairName);
        const auto pairRows = mapping_models::members(pair);
        EXPECT_EQ(pairRows.size(), count) << pairName;
        for (const auto* row : pairRows) {
            EXPECT_TRUE(row->name.starts_with(pairName + "_")) << row->name;
            // The name must be exactly pair, slider and suffix: AA_LR, Exposure and Turi give
            // AA_LR_ExposureTuri.
            EXPECT_EQ(std::string(row->name), pairName + "_" + std::string(row->slider) + "Turi");
        }
        members += pairRows.size();
    }
    EXPECT_EQ(members, 189u);
    // A pair has a direction. LR to CO has 21 members, while CO to LR has none.
    EXPECT_TRUE(mapping_models::members({ModelApp::CO, ModelApp::LR}).empty());

    std::set<std::string> standAlone;
    for (const auto& row : rows)
        if (!row.pair)
            standAlone.emplace(row.name);
    // 207 rows less the 189 pair members.
    EXPECT_EQ(standAlone.size(), 18u);
    EXPECT_TRUE(standAlone.count("CaptureOneXFromTempAndTintTuri"));
    EXPECT_TRUE(standAlone.count("LRGrayMixAquaTuri"));
    EXPECT_TRUE(standAlone.count("nLRRGBTintTuri"));

    std::set<std::string_view> unique;
    // insert reports false in second for a name already in the set, so a duplicate row is named in
    // the failure.
    for (const auto& row : rows)
        EXPECT_TRUE(unique.insert(row.name).second) << row.name;
}

TEST(MappingModelTable, featureNamesGivePropertyNamesByTheUnderscoreRule) {
    for (const auto& row : mapping_models::rows()) {
        SCOPED_TRACE(std::string(row.name));
        // An ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(row.inputFeatures.size(), row.inputProperties.size());
        for (std::size_t i = 0; i < row.inputFeatures.size(); ++i) {
            EXPECT_EQ(row.inputProperties[i], mapping_models::propertyName(row.inputFeatures[i]));
            if (row.pair) {
                // Every feature of a pair member carries its source's prefix.
                const std::string expected = std::string(model_app::code(row.pair->source)) + ".";
                std::string lower = expected;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                EXPECT_TRUE(row.inputFeatures[i].starts_with(lower)) << row.inputFeatures[i];
            }
        }
        // A row may have no output feature, and then there is no property name to derive.
        if (!row.outputFeature.empty()) {
            EXPECT_EQ(row.outputProperty, mapping_models::propertyName(row.outputFeature));
        }
    }
    // Full stops and hyphens both become underscores, while an underscore already there stays. The
    // rule therefore cannot be reversed: a property name does not tell which character the feature
    // had.
    EXPECT_EQ(mapping_models::propertyName("aa.temp-normalized"), "aa_temp_normalized");
    EXPECT_EQ(mapping_models::propertyName("lr.rgb_temperature"), "lr_rgb_temperature");

    // The underscores inside feature names are their own: no model has a feature with a full stop
    // in their place.
    for (const auto& row : mapping_models::rows())
        for (const auto feature : row.inputFeatures)
            for (const char* dotted : {".rgb.temperature", ".rgb.tint", ".inc.temp", ".inc.tint"})
                EXPECT_EQ(feature.find(dotted), std::string_view::npos) << row.name;
}

TEST(MappingModelTable, sharedOutputsAndRowsWithoutPredictionOrAccessor) {
    // Tristimulus X and its incremental sibling read the same output feature; so do the grey-mix
    // exposure models and the exposure models.
    for (const char* pair : {"AA_CO", "LR_CO", "LU_CO"}) {
        const std::string p = pair;
        EXPECT_EQ(mapping_models::row(p + "_TristimulusXTuri")->outputFeature, "triX");
        EXPECT_EQ(mapping_models::row(p + "_TristimulusXIncTuri")->outputFeature, "triX");
        EXPECT_EQ(mapping_models::row(p + "_TristimulusZIncTuri")->outputFeature, "triZ");
        EXPECT_EQ(mapping_models::row(p + "_GrayMixExposureTuri")->outputFeature, "exposure");
        EXPECT_EQ(mapping_models::row(p + "_GrayMixRedTuri")->outputFeature, "bw.red");
    }
    EXPECT_EQ(mapping_models::row("AA_CO_TristimulusZCamCorrectedTuri")->outputFeature, "triZcorr");
    // A name without a row gives a null pointer. Of the camera-corrected models, the AA_CO one for
    // Z exists, but LU_CO has none for X.
    EXPECT_EQ(mapping_models::row("LU_CO_TristimulusXCamCorrectedTuri"), nullptr);

    std::set<std::string> withoutPrediction, withoutAccessor, perValue;
    for (const auto& row : mapping_models::rows()) {
        if (!row.hasPrediction)
            withoutPrediction.emplace(row.name);
        if (!row.hasValueAccessor)
            withoutAccessor.emplace(row.name);
        if (row.hasPerValuePrediction)
            perValue.emplace(row.name);
        // A row that can predict or has an accessor needs an output feature to read its result
        // from.
        if (row.hasPrediction || row.hasValueAccessor) {
            EXPECT_FALSE(row.outputFeature.empty()) << row.name;
        }
    }
    // The two flags go together in every row, so the one expected set below covers both.
    EXPECT_EQ(withoutPrediction, withoutAccessor);
    std::set<std::string> expected = {"LU_AP_GrayMixExposureTuri",
                                      "LU_AP_GrayMixContrastTuri",
                                      "CaptureOneJPEGTempFromXYZTuri",
                                      "CaptureOneJPEGTintFromXYZTuri",
                                      "CaptureOneXFromTempAndTintRAWTuri",
                                      "CaptureOneZFromTempAndTintRAWTuri",
                                      "nLRRGBTemperatureTuri",
                                      "nLRRGBTintTuri"};
    // Adds ten grey-mix names to the eight above, 18 in all.
    for (const char* slider :
         {"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta", "Exposure", "Contrast"})
        expected.insert(std::string("LRGrayMix") + slider + "Turi");
    EXPECT_EQ(withoutPrediction, expected);
    // Also 207 less the 18 rows without a prediction. It matches the pair-member count although
    // the sets of rows differ: two LU_AP pair members have no prediction, while two stand-alone
    // Capture One models have one.
    EXPECT_EQ(mapping_models::loadableRows().size(), 189u);

    // Two stand-alone models plus Blacks and Whites for each of the ten pairs, 22 rows in all.
    std::set<std::string> expectedPerValue = {"CaptureOneXFromTempAndTintTuri",
                                              "CaptureOneZFromTempAndTintTuri"};
    for (const char* pair :
         {"AA_AP", "AA_CO", "AA_LR", "AA_LU", "LR_AP", "LR_CO", "LR_LU", "LU_AP", "LU_CO", "LU_LR"}) {
        expectedPerValue.insert(std::string(pair) + "_BlacksTuri");
        expectedPerValue.insert(std::string(pair) + "_WhitesTuri");
    }
    EXPECT_EQ(perValue, expectedPerValue);
    // The same flags are compile-time constants on the model types, so a wrong one here stops the
    // build.
    static_assert(AA_LR_BlacksTuri::hasPerValuePrediction && !AA_LR_ShadowsTuri::hasPerValuePrediction);
    static_assert(!LU_AP_GrayMixExposureTuri::hasPrediction && LU_CO_GrayMixExposureTuri::hasPrediction);
}

TEST(MappingModelTable, destinationsLackTheSlidersTheyHaveNoModelFor) {
    // Callers pass the prefix with its trailing underscore. The result holds bare slider names
    // such as Vibrance, without pair or suffix.
    const auto sliders = [](const char* pair) {
        std::set<std::string> result;
        for (const auto& row : mapping_models::rows())
            if (row.name.starts_with(pair))
                result.emplace(row.slider);
        return result;
    };
    for (const char* pair : {"AA_CO_", "LR_CO_", "LU_CO_"})
        for (const char* missing :
             {"Vibrance", "nRGBTemperature", "nRGBTint", "GrayMixOrange", "GrayMixPurple"})
            EXPECT_FALSE(sliders(pair).count(missing)) << pair << missing;
    // The gaps are not the same for each source: Temperature is missing from AA to CO but present
    // from LU to CO.
    EXPECT_FALSE(sliders("AA_CO_").count("Temperature"));
    EXPECT_TRUE(sliders("LU_CO_").count("Temperature"));
    for (const char* pair : {"AA_AP_", "LR_AP_", "LU_AP_"})
        EXPECT_FALSE(sliders(pair).count("GrayMixRed")) << pair;
    for (const char* pair : {"AA_LU_", "LR_LU_"})
        EXPECT_FALSE(sliders(pair).count("GrayMixOrange")) << pair;
    EXPECT_TRUE(sliders("LU_LR_").count("GrayMixPurple"));
}

TEST(MappingModelInterfaces, inputsAnswerExactlyTheirFeatureNames) {
    // Constructor arguments follow the feature order, so 5500 lands under aa.temp and 20 under
    // aa.contrast.
    const AA_LR_ExposureTuriInput exposure(5500, 10, 1.5, 20);
    EXPECT_EQ(names(exposure.featureNames()),
              (std::set<std::string>{"aa.temp", "aa.tint", "aa.exposure", "aa.contrast"}));
    ASSERT_TRUE(exposure.featureValue("aa.temp"));
    EXPECT_EQ(exposure.featureValue("aa.temp")->doubleValue, 5500);
    EXPECT_EQ(exposure.featureValue("aa.contrast")->doubleValue, 20);
    // Names must match exactly: the property spelling, the slider without its prefix and upper
    // case all find nothing.
    for (const char* name : {"aa_temp", "exposure", "", "AA.TEMP"})
        EXPECT_FALSE(exposure.featureValue(name)) << name;

    EXPECT_EQ(AA_LR_BlacksTuriInput(1, 2, 3, 4, 5, 6).featureNames().size(), 6u);
    // The shadows input takes five values and leaves out lr.whites, which the six-value blacks
    // input has.
    EXPECT_FALSE(LR_AP_ShadowsTuriInput(1, 2, 3, 4, 5).featureNames().count("lr.whites"));
    const LR_LU_BlacksTuriInput blacks(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(blacks.featureValue("lr.whites")->doubleValue, 4);
    EXPECT_FALSE(blacks.featureValue("LR.WHITES"));
    EXPECT_FALSE(blacks.featureValue("blacks"));

    // The numbers 1 to 10 make the position visible: aqua must be the fourth value and purple the
    // fifth.
    const LR_CO_GrayMixCyanTuriInput grey(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    EXPECT_EQ(grey.featureNames().size(), 10u);
    EXPECT_EQ(grey.featureValue("lr.bw.aqua")->doubleValue, 4);
    EXPECT_EQ(grey.featureValue("lr.bw.purple")->doubleValue, 5);
    EXPECT_FALSE(grey.featureValue("bw.cyan"));

    const LR_AP_nRGBTintTuriInput rgb(1, 2, 3, 4, 5);
    EXPECT_EQ(rgb.featureValue("lr.rgb_temperature")->doubleValue, 1);
    EXPECT_EQ(rgb.featureValue("lr.rgb_tint")->doubleValue, 2);
    EXPECT_FALSE(rgb.featureValue("lr.temp"));
    EXPECT_FALSE(rgb.featureValue("lr_rgb_tint"));

    const LU_CO_TristimulusXIncTuriInput incremental(1, 2, 3);
    EXPECT_EQ(names(incremental.featureNames()),
              (std::set<std::string>{"lu.inc_temp", "lu.inc_tint", "lu.exposure"}));
    // The incremental sibling reads lu.inc_temp, so it does not answer to lu.temp, which the plain
    // model uses.
    EXPECT_FALSE(incremental.featureValue("lu.temp"));
    EXPECT_EQ(LU_CO_TristimulusXTuriInput(7, 8, 9).featureValue("lu.temp")->doubleValue, 7);
    // The camera make is an input of the plain AA_CO model only, hence four arguments there and
    // three here.
    EXPECT_FALSE(AA_CO_TristimulusXIncTuriInput(1, 2, 3).featureNames().count("aa.make"));
    EXPECT_TRUE(AA_CO_TristimulusXTuriInput(1, 2, 3, 4).featureNames().count("aa.make"));

    const CaptureOneXFromTempAndTintTuriInput temp(0.5, -0.5);
    EXPECT_EQ(names(temp.featureNames()), (std::set<std::string>{"Temp_i", "Tint_i"}));
    for (const char* name : {"Temp", "X", "temp_i", "TEMP_I"})
        EXPECT_FALSE(temp.featureValue(name)) << name;
    // The RAW variant names its input Temp, the other one Temp_i, and neither answers to the
    // other's name.
    EXPECT_EQ(CaptureOneXFromTempAndTintRAWTuriInput(1, 2).featureValue("Temp")->doubleValue, 1);
    EXPECT_FALSE(CaptureOneXFromTempAndTintRAWTuriInput(1, 2).featureValue("Temp_i"));

    const LRGrayMixRedTuriInput standAlone(1, 2, 3, 4, 5);
    EXPECT_EQ(standAlone.featureNames().size(), 5u);
    EXPECT_FALSE(standAlone.featureValue("lr.bw.red"));

    const nLRRGBTemperatureTuriInput normalised(0.25, 2, 3, 4, 5);
    EXPECT_EQ(normalised.featureValue("aa.temp-normalized")->doubleValue, 0.25);
    // The struct member follows the underscore rule, while the lookup keeps the feature's own
    // spelling with full stop and hyphen.
    EXPECT_EQ(normalised.aa_temp_normalized, 0.25);
    EXPECT_FALSE(normalised.featureValue("aa.rgb_temperature"));

    const LU_AP_GrayMixExposureTuriInput luminar(1, 2, 3, 4, 5, 6, 7, 8);
    // The LU source has cyan where the LR source above has aqua.
    EXPECT_EQ(luminar.featureValue("lu.bw.cyan")->doubleValue, 5);
    EXPECT_FALSE(luminar.featureValue("lr.bw.aqua"));
    // The inputs belong to the source, so a destination feature such as lr.bw.orange is unknown
    // here.
    EXPECT_FALSE(LU_LR_GrayMixOrangeTuriInput(1, 2, 3, 4, 5, 6, 7, 8).featureValue("lr.bw.orange"));
}

TEST(MappingModelInterfaces, outputsReadTheirFeatureOnceAndPassTheProviderOn) {
    // One provider serves all the outputs below and holds no triX, which the last check relies on.
    const auto provider = std::make_shared<CountingProvider>(
        std::map<std::string, double, std::less<>>{{"exposure", 0.75}, {"bw.red", 3}});
    const LR_CO_GrayMixExposureTuriOutput output(provider);
    EXPECT_EQ(output.exposure(), 0.75);
    EXPECT_EQ(output.exposure(), 0.75);
    // The second exposure() is answered from the value already read. The count has to be checked
    // here, before the other outputs below ask the same provider.
    EXPECT_EQ(provider->asked, 1);
    EXPECT_EQ(LR_CO_GrayMixRedTuriOutput(provider).bw_red(), 3);
    EXPECT_EQ(names(LR_CO_GrayMixRedTuriOutput(provider).featureNames()),
              (std::set<std::string>{"bw.red", "exposure"}));
    // Names other than the output's own feature are passed on to the provider, here bw.red through
    // a tint output.
    EXPECT_EQ(nLRRGBTintTuriOutput(provider).featureValue("bw.red")->doubleValue, 3);

    // A result without the output feature is an error, not a crash.
    const LU_CO_TristimulusXIncTuriOutput missing(provider);
    EXPECT_THROW(missing.triX(), PredictionError);
}

TEST(MappingModelTable, EachKindIsServedByItsApplicationsModels) {
    using T = CatalogType;
    // Twelve catalog kinds have an application. Every kind left out of this map must give nullopt,
    // so a new kind with models needs an entry here.
    const std::map<CatalogType, ModelApp> served = {
        {T::Aperture, ModelApp::AA},    {T::MigratedAperture, ModelApp::AA},
        {T::ApplePhotos, ModelApp::AP}, {T::NewApplePhotos, ModelApp::AP},
        {T::CaptureOne, ModelApp::CO},  {T::CaptureOneSession, ModelApp::CO},
        {T::Lightroom, ModelApp::LR},   {T::Luminar2018, ModelApp::LU},
        {T::Luminar3, ModelApp::LU},    {T::Luminar4, ModelApp::LU},
        {T::LuminarAI, ModelApp::LU},   {T::LuminarNeo, ModelApp::LU},
    };
    for (CatalogType type : catalog_type::allCases()) {
        const auto found = served.find(type);
        EXPECT_EQ(model_app::fromCatalogType(type),
                  found == served.end() ? std::nullopt : std::optional<ModelApp>(found->second))
            << catalog_type::untranslatedDescription(type);
    }
}
