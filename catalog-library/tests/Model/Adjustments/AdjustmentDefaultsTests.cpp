/*
 * Pins the state in which adjustment objects start, before a catalog reader fills them: which
 * groups are enabled, which values are absent and which hold a neutral number. Most checks build
 * an object from its catalog type, or from nothing, and read its fields directly. Two tests go
 * further and depend on the order of their statements: one calls the white balance setters in
 * turn, the other edits the public fields of an EmptyImageAdjustmentStack step by step. The EXIF
 * lookups are checked on their own, for accepted and rejected numbers.
 */
#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/Adjustments/EmptyImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/Catalogs/Model/Adjustments/LocalCorrections.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"

#include <gtest/gtest.h>

using namespace quor;

// A group's enabled flag and its values are separate things. Light and colour begin enabled
// although their sliders are empty, so writing one slider is enough to make them count, while
// details, structure, effects, curves and the channel mixer must be enabled explicitly. Changing
// these flags changes what a stack reports for develop settings that were only partly filled.
TEST(AdjustmentDefaults, aNewDevelopAdjustmentHasOnlyLightAndColourSwitchedOn) {
    const PhotoDevelopmentAdjustment develop(CatalogType::Lightroom);
    EXPECT_EQ(develop.model, CatalogType::Lightroom);
    EXPECT_TRUE(develop.light.isEnabled);
    EXPECT_TRUE(develop.color.isEnabled);
    // White balance carries its own flag inside the colour group, so an enabled colour group does
    // not imply an enabled white balance.
    EXPECT_FALSE(develop.color.wb.isEnabled);
    EXPECT_EQ(develop.color.wb.whiteBalance, WhiteBalance::asShot);
    EXPECT_EQ(develop.color.wb.wbModel(), WBModel::TemperatureAndTint);
    EXPECT_FALSE(develop.color.wb.xyzCaptureOneRAW());
    EXPECT_FALSE(develop.color.wb.modelColor);
    EXPECT_FALSE(develop.details.isEnabled);
    EXPECT_FALSE(develop.details.isDefaultSharpeningForApp);
    EXPECT_FALSE(develop.structure.isEnabled);
    EXPECT_FALSE(develop.effects.isEnabled);
    EXPECT_FALSE(develop.curves.isEnabled);
    EXPECT_FALSE(develop.bwChannelMixer.isEnabled);
    // Optional groups are absent, not present and disabled.
    EXPECT_FALSE(develop.levels);
    EXPECT_FALSE(develop.vignetting);
    EXPECT_FALSE(develop.devignetting);

    // Every slider starts absent, which is not the same as 0.
    const std::optional<double> sliders[] = {develop.light.exposure,
                                             develop.light.whites,
                                             develop.light.blacks,
                                             develop.light.brightness,
                                             develop.light.contrast,
                                             develop.light.highlights,
                                             develop.light.midcontrast,
                                             develop.light.shadows,
                                             develop.color.saturation,
                                             develop.color.vibrance,
                                             develop.color.wb.temperature(),
                                             develop.color.wb.tint(),
                                             develop.color.wb.skinWarmth(),
                                             develop.color.wb.grayWarmth(),
                                             develop.details.sharpening,
                                             develop.details.sharpeningRadius,
                                             develop.details.sharpeningDetail,
                                             develop.details.noiseReductionRadius,
                                             develop.details.noiseReductionDetail,
                                             develop.effects.clarity,
                                             develop.effects.dehaze,
                                             develop.effects.texture,
                                             develop.structure.definition};
    for (const auto& slider : sliders)
        EXPECT_FALSE(slider.has_value());
    EXPECT_FALSE(develop.cameraWB.cameraWB);
    EXPECT_FALSE(develop.cameraWB.lightSource);
    EXPECT_FALSE(develop.curves.rgbCurve || develop.curves.redCurve || develop.curves.greenCurve ||
                 develop.curves.blueCurve || develop.curves.lumaCurve);
    // A mix tests true as soon as it is present, whatever its channels hold, so even a mix made of
    // zeros would fail here.
    EXPECT_FALSE(develop.bwChannelMixer.bwColorMix || develop.bwChannelMixer.altColorMix ||
                 develop.bwChannelMixer.applePhotoColorMix);

    // A reader changes a value in place and the rest keeps its initial value.
    PhotoDevelopmentAdjustment filled(CatalogType::Aperture);
    filled.light.exposure = 0.0;
    // The eight numbers are red, orange, yellow, green, blue, purple, magenta and, last, aqua.
    // Here that gives red 30, green 40 and blue 30 with the rest at 0; the aqua value read below
    // is the final argument.
    filled.bwChannelMixer.bwColorMix =
        ColorMix{CatalogType::Aperture, ColorMixType::RGBMix, 30, 0, 0, 40, 30, 0, 0, 0};
    // An empty optional never equals a number, so this also proves that the written 0 counts as
    // present.
    EXPECT_EQ(filled.light.exposure, 0.0);
    EXPECT_EQ(filled.bwChannelMixer.bwColorMix->aquaValue(), 0.0);
    EXPECT_TRUE(filled.light.isEnabled);
    EXPECT_FALSE(filled.light.whites);
}

// One WB object is carried through the whole test, so each expectation depends on the setters
// called before it. The model is not set directly: it follows from whichever setter ran last.
TEST(AdjustmentDefaults, whiteBalanceWritesSwitchTheModelAndTheLastWriteWins) {
    PhotoDevelopmentAdjustment::WB wb;
    wb.setRGBTemperature(0);
    // The RGB temperature written just before selects a different model, so this call has to
    // switch it back for the next expectation to hold.
    wb.setTint(3);
    EXPECT_EQ(wb.wbModel(), WBModel::TemperatureAndTint);
    wb.setRGBTint(std::nullopt); // an absent value switches too
    EXPECT_EQ(wb.wbModel(), WBModel::RGBTemperatureAndTint);
    wb.setGrayWarmth(0.4);
    EXPECT_EQ(wb.wbModel(), WBModel::ApertureNaturalGray);
    wb.setSkinWarmth(0.2);
    EXPECT_EQ(wb.wbModel(), WBModel::ApertureSkinTones);

    // These two values are written before the XYZ triples so that the test can show which later
    // write keeps them and which one clears them.
    wb.setTemperature(5500);
    wb.setTint(7);
    wb.setXYZCaptureOneRAW(XYZTriple{0.95f, 1.0f, 1.09f});
    EXPECT_EQ(wb.wbModel(), WBModel::XYZCaptureOneRAW);
    // A raw triple changes the model but leaves the stored temperature alone, unlike the present
    // JPEG triple that follows.
    EXPECT_EQ(wb.temperature(), 5500);
    // A present JPEG triple zeroes temperature and tint; an absent one leaves them.
    wb.setXYZCaptureOneJPEG(XYZTriple{0.9f, 1.0f, 1.1f});
    EXPECT_EQ(wb.wbModel(), WBModel::XYZCaptureOneJPEG);
    EXPECT_EQ(wb.temperature(), 0.0);
    EXPECT_EQ(wb.tint(), 0.0);
    // The temperature was zeroed above, so a fresh non-zero value is needed to tell "left alone"
    // from "zeroed" when the absent triple is written.
    wb.setTemperature(4000);
    wb.setXYZCaptureOneJPEG(std::nullopt);
    EXPECT_EQ(wb.temperature(), 4000);
    EXPECT_FALSE(wb.xyzCaptureOneJPEG());
}

// Neutral means something different per type: identity points for levels, zero counts for
// corrections, zero sizes for a crop, a zero angle for a straighten and noFlip for a flip.
TEST(AdjustmentDefaults, levelsCorrectionsVignettingAndGeometryStartNeutral) {
    const LevelsDevelopmentAdjustment levels(CatalogType::CaptureOne);
    EXPECT_FALSE(levels.isEnabled);
    for (const auto& channel :
         {levels.redChannel, levels.greenChannel, levels.blueChannel, levels.luminanceChannel}) {
        const LevelsDevelopmentAdjustment::Pair points[] = {channel.low(), channel.shadow(), channel.mid(),
                                                            channel.highlight(), channel.high()};
        const double expected[] = {0.0, 0.25, 0.5, 0.75, 1.0};
        // The points run from low to high and each maps to itself, for example 0.25 to 0.25. Exact
        // comparison works because the five numbers are multiples of 0.25, which a double stores
        // without rounding.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(points[i].src, expected[i]);
            EXPECT_EQ(points[i].dest, expected[i]);
        }
    }

    EXPECT_EQ(LocalDevelopmentAdjustment(CatalogType::Lightroom).hasActiveAdjustments(), false);
    EXPECT_EQ(RedEyeDevelopmentAdjustment(CatalogType::Lightroom).spotCount, 0);
    EXPECT_EQ(GradientBasedCorrections(CatalogType::Lightroom).gradientCount, 0);
    EXPECT_EQ(CircularGradientBasedCorrections(CatalogType::Lightroom).gradientCount, 0);
    EXPECT_EQ(PaintBasedCorrections(CatalogType::Lightroom).areaCount, 0);
    EXPECT_FALSE(PaintBasedCorrections(CatalogType::Lightroom).isEnabled);
    // The second argument is in parentheses because the preprocessor does not group by braces;
    // without them its comma would split the macro argument.
    EXPECT_EQ(RawDecodeAdjustment{}, (RawDecodeAdjustment{0.0, 0.0}));

    const CreativeVignetting vignette;
    EXPECT_EQ(vignette.type, VignettingType::AppDefault);
    EXPECT_FALSE(vignette.isEnabled || vignette.amount || vignette.midpoint || vignette.feather ||
                 vignette.roundness || vignette.highlights);
    const Devignetting devignetting;
    EXPECT_FALSE(devignetting.isEnabled || devignetting.amount || devignetting.midpoint);

    const CropAdjustment crop(CatalogType::Luminar4);
    EXPECT_EQ(crop.model, CatalogType::Luminar4);
    EXPECT_FALSE(crop.isEnabled || crop.isSyntheticFromRotation);
    // Both sizes begin at zero, so a reader has to supply them before the crop can describe a
    // region; until then it reports no active adjustment.
    EXPECT_EQ(crop.originalSize, Size::zero());
    EXPECT_EQ(crop.newSize, Size::zero());
    EXPECT_EQ(crop.origin, Point::zero());
    EXPECT_EQ(crop.constraint, 0);
    EXPECT_FALSE(crop.hasActiveAdjustments());
    EXPECT_FALSE(StraightenAdjustment(CatalogType::Lightroom).isEnabled);
    EXPECT_EQ(StraightenAdjustment(CatalogType::Lightroom).rotation, 0.0);
    EXPECT_EQ(FlipAdjustment(CatalogType::Lightroom).type, FlipType::noFlip);
}

TEST(AdjustmentDefaults, exifEnumerationsUseTheirExifNumbers) {
    EXPECT_EQ(exif_light_source::allCases().size(), 21u);
    EXPECT_EQ(exif_light_source::fromRawValue(17), EXIFLightSource::StandardLightA);
    EXPECT_EQ(exif_light_source::fromRawValue(255), EXIFLightSource::OtherLightSource);
    // The list mixes gaps inside the numbering with values past its ends. 256 and -1 matter
    // because the lookup takes a wide integer: cut down to one byte, -1 would become 255 and
    // wrongly match OtherLightSource.
    for (const std::int64_t missing : {5, 8, 16, 25, 254, 256, -1})
        EXPECT_EQ(exif_light_source::fromRawValue(missing), std::nullopt) << missing;
    // The text for D65 is not the enumerator's name, whereas CloudyWeather's is, so descriptions
    // cannot be generated from the names.
    EXPECT_EQ(exif_light_source::description(EXIFLightSource::D65), "StandardLight");
    EXPECT_EQ(exif_light_source::description(EXIFLightSource::CloudyWeather), "CloudyWeather");
    EXPECT_EQ(exif_white_balance::fromRawValue(1), EXIFWhiteBalance::Manual);
    EXPECT_EQ(exif_white_balance::fromRawValue(2), std::nullopt);
    EXPECT_EQ(exif_white_balance::description(EXIFWhiteBalance::Auto), "Auto");
}

// The stack is built up in stages, and an adjustment has to pass several conditions before it
// counts. A crop must be active, enabled and not made from a rotation; a flip must be enabled and
// differ from noFlip; a rotation counts when the combined angle differs from the original one.
TEST(AdjustmentDefaults, anEmptyStackChangesTheImageOnlyThroughItsGeometry) {
    EmptyImageAdjustmentStack stack;
    EXPECT_FALSE(stack.hasAnyAdjustment());
    EXPECT_EQ(stack.description(), "EmptyImageAdjustmentStack");

    // Both angles are 90, so the image has not been turned relative to its original orientation
    // and the rotation adds nothing.
    stack._originalImageRotation = 90;
    stack._combinedRotation = 90;
    CropAdjustment crop(CatalogType::Lightroom);
    crop.originalSize = {4000, 3000};
    crop.newSize = {2000, 1500};
    stack._cropAdjustment = crop; // active but disabled
    stack._flipAdjustment = FlipAdjustment(CatalogType::Lightroom);
    stack._flipAdjustment->isEnabled = true; // enabled but noFlip
    EXPECT_FALSE(stack.hasActiveGeometryAdjustments());

    stack._cropAdjustment->isEnabled = true;
    EXPECT_TRUE(stack.hasAnyAdjustment());
    // The crop is still enabled and still smaller than the image; the synthetic mark alone takes
    // it out of the count.
    stack._cropAdjustment->isSyntheticFromRotation = true;
    EXPECT_FALSE(stack.hasAnyAdjustment());

    // With 180 against an original 90 the image is turned, which is enough by itself although
    // neither the crop nor the flip counts.
    stack._combinedRotation = 180;
    EXPECT_TRUE(stack.hasActiveGeometryAdjustments());
    EXPECT_EQ(stack.cropAdjustment(), stack._cropAdjustment);
}
