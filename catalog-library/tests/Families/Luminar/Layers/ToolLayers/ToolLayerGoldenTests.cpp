// Every tool layer's effect list as written into a state, once from a record whose i-th number holds
// 100 + i (a field wired to the wrong key shows) and once without a record. The goldens were written
// from the tools' tables, not from the engine's rows.

#include "catalog-library/tests/Families/Luminar/Layers/ToolLayers/ToolLayerTestKit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace quor;
using namespace quor::testing;

namespace {

// Each text is the flattened form of an effect list. An effect gives one line with its name and
// preset, then one line indented by two spaces for each parameter. Parameters, and the attributes
// within a line, are sorted with capitals before small letters, so `Width` precedes `blx` and
// `Value` precedes `hiddenCondition`. The effects themselves are not sorted: in Landscape,
// `MIPLWarmSkylight_v1_Effect` comes before `MIPLFoliageEnhanceEffect`. The views own nothing,
// which works because they refer to string literals that live as long as the program.
struct Golden {
    // Expected text when a record is present. Subtracting 100 from a value gives the position of
    // the field it came from: in Denoise, `Boost` is 100, `Denoise` 101, `Luminosity` 102 and
    // `Color` 103, so the record's order differs from the sorted order printed here. Not every
    // number comes from the record, though. In FaceAi `Iris Amount` is 100.0 with and without a
    // record, although position 0 already belongs to `Dark Circles Removal`, so a value that is
    // the same in both texts must be read as a constant.
    std::string_view withRecord;
    // Expected text when the tool gets no record, which shows its defaults; these need not be
    // zero, as Dramatic has `Brightness` 30, `Contrast` 25 and `Local Contrast` 60. The two sky
    // tools write just their effect line here, with no parameters at all. Attributes can differ
    // too, not just values: in Landscape the name "Golden Hour" appears without a record but not
    // with one, while `Mode` gains a `Value` and loses its `Type`. One text therefore cannot be
    // derived from the other by swapping numbers.
    std::string_view withoutRecord;
};

// The table is a local static, so it is built once, on the first call, and later calls return the
// same map. The keys must equal the `name` of the matching entry in `allToolLayers()`, as the
// lookup is by exact text. If two entries had the same key, the map would keep one of them without
// any error, so a new tool needs a name of its own.
const std::map<std::string_view, Golden>& goldens() {
    // Each raw string starts right after its opening bracket and ends with a line break, so there
    // is no blank first line and the last break counts in the comparison. One record can feed
    // several effects. In DetailsEnhancer, `MIPLSharpenEffect` takes 100 and 101,
    // `MIPLDetailsEffect` takes 102 to 106, and the sharpening then takes 107 and 108. Both
    // effects have a `Masking`, 106 in one and 108 in the other, while the defaults are 50 for
    // both, so just the text with a record would reveal the two being swapped. Parameters printed
    // without a `Value`, such as `Highlights_Large_Detail`, are still part of the expected output.
    static const std::map<std::string_view, Golden> table{
        {"AdvancedContrast",
         {R"g(MIPLSmartContrastEffect SelectedPresetId=""
  Highlights: OptionalDataType=0; Value=100.0
  MiddleH: OptionalDataType=0; Value=101.0
  MiddleM: OptionalDataType=0; Value=102.0
  MiddleS: OptionalDataType=0; Value=103.0
  Midtones: OptionalDataType=0; Value=104.0
  Shadows: OptionalDataType=0; Value=105.0
)g",
          R"g(MIPLSmartContrastEffect SelectedPresetId=""
  Highlights: OptionalDataType=0; Value=0.0
  MiddleH: OptionalDataType=0; Value=0.0
  MiddleM: OptionalDataType=0; Value=0.0
  MiddleS: OptionalDataType=0; Value=0.0
  Midtones: OptionalDataType=0; Value=0.0
  Shadows: OptionalDataType=0; Value=0.0
)g"}},
        {"AugmentedSky",
         {R"g(MIPLAugmentedSkyEffect SelectedPresetId=""
  AlphaContrast: OptionalDataType=0; Value=102.0
  AlphaMattingEps: OptionalDataType=0; Value=103.0
  Amount: OptionalDataType=0; Value=104.0
  Angle: OptionalDataType=0; Value=105.0
  BlendType: OptionalDataType=0; Value=106.0
  Contrast: OptionalDataType=0; Value=107.0
  Exposure: OptionalDataType=0; Value=108.0
  Feathering: OptionalDataType=0; Value=109.0
  FixClouds: OptionalDataType=0; Value=110.0
  FixGaps: OptionalDataType=0; Value=111.0
  FlipH: Name="Flip Object"; OptionalDataType=0; Type="Checkbox"; Value=10.0
  GlobalEps: OptionalDataType=0; Value=113.0
  Haze: OptionalDataType=0; Value=114.0
  Height: OptionalDataType=0; Value=101.0
  Horizon: OptionalDataType=0; Value=115.0
  HorizonSmooth: OptionalDataType=0; Value=116.0
  Plants: OptionalDataType=0; Value=117.0
  Relighting: OptionalDataType=0; Value=118.0
  ShowInpaint: OptionalDataType=0; Value=0.0
  ShowMask: OptionalDataType=0; Value=0.0
  SkyBlur: OptionalDataType=0; Value=119.0
  SkyExposure: OptionalDataType=0; Value=120.0
  SkyGlobal: OptionalDataType=0; Value=122.0
  SkyLocal: OptionalDataType=0; Value=121.0
  Smooth: OptionalDataType=0; Value=123.0
  SmoothEps: OptionalDataType=0; Value=124.0
  SmoothGamma: OptionalDataType=0; Value=125.0
  Temperature: OptionalDataType=0; Value=126.0
  Texture: OptionalData={MPCachedFileNameOptionalDataKey="/a/b/Clouds 3.jpg", MPParameterOptionalDataOrigFileNameKey="Clouds.jpg"}; OptionalDataType=6; Value=0.0
  TextureInfo: OptionalDataType=0; Value=0.0
  UseCorners: OptionalDataType=0; Value=100.0
  Width: OptionalDataType=0; Value=100.0
  blx: OptionalDataType=0; Value=127.0
  bly: OptionalDataType=0; Value=128.0
  tlx: OptionalDataType=0; Value=129.0
  tly: OptionalDataType=0; Value=130.0
  trx: OptionalDataType=0; Value=131.0
  try: OptionalDataType=0; Value=132.0
)g",
          R"g(MIPLAugmentedSkyEffect SelectedPresetId=""
)g"}},
        {"Denoise",
         {R"g(MIPLDenoiseLaplacianEffect SelectedPresetId=""
  Boost: Name="Boost"; OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=100.0; hiddenCondition="Luminosity.value = 0"
  Color: Name="Color Denoise"; OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=103.0
  Denoise: OptionalDataType=0; Value=101.0
  Luminosity: Name="Luminosity Denoise"; OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=102.0
)g",
          R"g(MIPLDenoiseLaplacianEffect SelectedPresetId=""
  Boost: Name="Boost"; OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=0.0; hiddenCondition="Luminosity.value = 0"
  Color: Name="Color Denoise"; OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=0.0
  Denoise: OptionalDataType=0; Value=0.0
  Luminosity: Name="Luminosity Denoise"; OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=0.0
)g"}},
        {"DetailsEnhancer",
         {R"g(MIPLDetailsEffect SelectedPresetId=""
  HighlightsProtection: OptionalDataType=0; Value=105.0
  Highlights_Large_Detail: Name="Large"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Highlights_Medium_Detail: Name="Medium"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Highlights_Small_Detail: Name="Small"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Masking: OptionalDataType=0; Value=106.0
  Overall_Large_Detail: OptionalDataType=0; Value=104.0
  Overall_Medium_Detail: OptionalDataType=0; Value=103.0
  Overall_Small_Detail: OptionalDataType=0; Value=102.0
  Shadows_Large_Detail: Name="Large"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Shadows_Medium_Detail: Name="Medium"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Shadows_Small_Detail: Name="Small"; OptionalDataType=0; SkipUpdateLowResOnChange=true
MIPLSharpenEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=100.0
  Dehalo: OptionalDataType=0; Value=101.0
  Masking: OptionalDataType=0; Value=108.0
  Radius: OptionalDataType=0; Value=107.0
)g",
          R"g(MIPLDetailsEffect SelectedPresetId=""
  HighlightsProtection: OptionalDataType=0; Value=0.0
  Highlights_Large_Detail: Name="Large"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Highlights_Medium_Detail: Name="Medium"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Highlights_Small_Detail: Name="Small"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Masking: OptionalDataType=0; Value=50.0
  Overall_Large_Detail: OptionalDataType=0; Value=0.0
  Overall_Medium_Detail: OptionalDataType=0; Value=0.0
  Overall_Small_Detail: OptionalDataType=0; Value=0.0
  Shadows_Large_Detail: Name="Large"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Shadows_Medium_Detail: Name="Medium"; OptionalDataType=0; SkipUpdateLowResOnChange=true
  Shadows_Small_Detail: Name="Small"; OptionalDataType=0; SkipUpdateLowResOnChange=true
MIPLSharpenEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Dehalo: OptionalDataType=0; Value=0.0
  Masking: OptionalDataType=0; Value=50.0
  Radius: OptionalDataType=0; Value=50.0
)g"}},
        {"Dramatic",
         {R"g(MIPLComplexBleachEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=100.0
  Brightness: OptionalDataType=0; Value=101.0
  Contrast: OptionalDataType=0; Value=102.0
  Local Contrast: OptionalDataType=0; Value=103.0
  Saturation: OptionalDataType=0; Value=104.0
)g",
          R"g(MIPLComplexBleachEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Brightness: OptionalDataType=0; Value=30.0
  Contrast: OptionalDataType=0; Value=25.0
  Local Contrast: OptionalDataType=0; Value=60.0
  Saturation: OptionalDataType=0; Value=0.0
)g"}},
        {"EnhanceAi",
         {R"g(MIPLDynamicContrastEffect SelectedPresetId=""
  Boost: OptionalDataType=0; Value=100.0
MIPLSkyEnhancerEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=101.0
  Blend: Hidden=true
  HorizontalShift: Hidden=true
  Rotation: Hidden=true
  VerticalShift: Hidden=true
)g",
          R"g(MIPLDynamicContrastEffect SelectedPresetId=""
  Boost: OptionalDataType=0; Value=0.0
MIPLSkyEnhancerEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Blend: Hidden=true
  HorizontalShift: Hidden=true
  Rotation: Hidden=true
  VerticalShift: Hidden=true
)g"}},
        {"FaceAi",
         {R"g(MIPLFaceEnhancerEffect SelectedPresetId=""
  Dark Circles Removal: OptionalDataType=0; Value=100.0
  Enlarge Eyes: OptionalDataType=0; Value=101.0
  Eye Enhancer: OptionalDataType=0; Value=102.0
  Eye Whitening: OptionalDataType=0; Value=103.0
  Eyebrow Improve: OptionalDataType=0; Value=104.0
  Face Light: OptionalDataType=0; Value=105.0
  FaceSelector: DiscreteValues=["#1", "#2", "#3", "#4", "#5"]; Name="Select Face"; Type="Combobox"
  Iris Amount: OptionalDataType=0; Value=100.0
  Iris Flare: OptionalDataType=0; Value=107.0
  Iris Visibility: OptionalDataType=0; Value=108.0
  Lips Darkening: OptionalDataType=0; Value=109.0
  Lips Redness: OptionalDataType=0; Value=110.0
  Lips Saturation: OptionalDataType=0; Value=111.0
  Red Eye Removal: OptionalDataType=0; Value=112.0
  Slim Face: OptionalDataType=0; Value=113.0
  Teeth whitening: OptionalDataType=0; Value=114.0
  TextureIris: OptionalDataType=0; Value=115.0
)g",
          R"g(MIPLFaceEnhancerEffect SelectedPresetId=""
  Dark Circles Removal: OptionalDataType=0; Value=0.0
  Enlarge Eyes: OptionalDataType=0; Value=0.0
  Eye Enhancer: OptionalDataType=0; Value=0.0
  Eye Whitening: OptionalDataType=0; Value=0.0
  Eyebrow Improve: OptionalDataType=0; Value=0.0
  Face Light: OptionalDataType=0; Value=0.0
  FaceSelector: DiscreteValues=["#1", "#2", "#3", "#4", "#5"]; Name="Select Face"; Type="Combobox"
  Iris Amount: OptionalDataType=0; Value=100.0
  Iris Flare: OptionalDataType=0; Value=0.0
  Iris Visibility: OptionalDataType=0; Value=0.0
  Lips Darkening: OptionalDataType=0; Value=0.0
  Lips Redness: OptionalDataType=0; Value=0.0
  Lips Saturation: OptionalDataType=0; Value=0.0
  Red Eye Removal: OptionalDataType=0; Value=0.0
  Slim Face: OptionalDataType=0; Value=0.0
  Teeth whitening: OptionalDataType=0; Value=0.0
  TextureIris: OptionalDataType=0; Value=0.0
)g"}},
        {"FilmGrain",
         {R"g(MIPLGrainNewEffect SelectedPresetId=""
  Amount: OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=100.0
  Roughness: OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=101.0; hiddenCondition="Amount.value = 0"
  Size: OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=102.0; hiddenCondition="Amount.value = 0"
)g",
          R"g(MIPLGrainNewEffect SelectedPresetId=""
  Amount: OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=0.0
  Roughness: OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=30.0; hiddenCondition="Amount.value = 0"
  Size: OptionalDataType=0; SkipUpdateLowResOnChange=true; Value=30.0; hiddenCondition="Amount.value = 0"
)g"}},
        {"HighKey",
         {R"g(MIPLHighKeyEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=100.0
  Blacks: OptionalDataType=0; Value=101.0
  Contrast: OptionalDataType=0; Value=102.0
  Dynamic High Key: OptionalDataType=0; Value=103.0
  Eps: OptionalDataType=0; Value=104.0
  Glow: OptionalDataType=0; Value=105.0
  GlowBlur: OptionalDataType=0; Value=106.0
  GlowContrast: OptionalDataType=0; Value=107.0
  Rad: OptionalDataType=0; Value=108.0
  Saturation: OptionalDataType=0; Value=109.0
  Standard High Key: OptionalDataType=0; Value=110.0
)g",
          R"g(MIPLHighKeyEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Blacks: OptionalDataType=0; Value=40.0
  Contrast: OptionalDataType=0; Value=30.0
  Dynamic High Key: OptionalDataType=0; Value=25.0
  Eps: OptionalDataType=0; Value=0.0
  Glow: OptionalDataType=0; Value=25.0
  GlowBlur: OptionalDataType=0; Value=0.0
  GlowContrast: OptionalDataType=0; Value=0.0
  Rad: OptionalDataType=0; Value=140.0
  Saturation: OptionalDataType=0; Value=50.0
  Standard High Key: OptionalDataType=0; Value=50.0
)g"}},
        {"Landscape",
         {R"g(MIPLDehazeEffect SelectedPresetId=""
  Amount: Name="Dehaze"; OptionalDataType=0; Value=100.0
  Mode: DiscreteValues=["Fast", "High Quality"]; Hidden=true; Type="Combobox"
MIPLWarmSkylight_v1_Effect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=101.0
  Color correction: OptionalDataType=0; Value=102.0
  FocusArea:
MIPLFoliageEnhanceEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=103.0
  Shift: OptionalDataType=0; Value=104.0
)g",
          R"g(MIPLDehazeEffect SelectedPresetId=""
  Amount: Name="Dehaze"; OptionalDataType=0; Value=0.0
  Mode: DiscreteValues=["Fast", "High Quality"]; Hidden=true; OptionalDataType=0; Value=0.0
MIPLWarmSkylight_v1_Effect SelectedPresetId=""
  Amount: Name="Golden Hour"; OptionalDataType=0; Value=0.0
  Color correction: GradientColors={Default=["#3b3b3b", "#313831", "#8db94b", "#2d18d3", "#c81bab", "#ea0b12"]}; Hidden=true; Name="Saturation"; OptionalDataType=0; Value=0.0; ValueFill=false
  FocusArea:
MIPLFoliageEnhanceEffect SelectedPresetId=""
  Amount: Name="Foliage Enhancer"; OptionalDataType=0; Value=0.0
  Shift: GradientColors={Default=["#ff0000", "#fffd00", "#3dcf55", "#00e7ff", "#0900ff", "#ff21e0", "#ff0000"]}; Hidden=true; Name="Foliage Hue"; OptionalDataType=0; Value=0.0; ValueFill=false
)g"}},
        {"MatteLook",
         {R"g(MIPLFadeEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=100.0
  Contrast: OptionalDataType=0; Value=101.0; hiddenCondition="Amount.value = 0"
  Fade: OptionalDataType=0; Value=102.0; hiddenCondition="Amount.value = 0"
  Saturation: Name="Vividness"; OptionalDataType=0; Value=103.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  ToningHue: Name="Hue"; OptionalDataType=0; Value=104.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  ToningRange: Name="Range"; OptionalDataType=0; Value=105.0; hiddenCondition="Amount.value = 0"
  ToningSaturation: Name="Saturation"; OptionalDataType=0; Value=106.0; ValueFill=false; hiddenCondition="(Amount.value = 0) || (ToningRange.value = 0)"
)g",
          R"g(MIPLFadeEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Contrast: OptionalDataType=0; Value=0.0; hiddenCondition="Amount.value = 0"
  Fade: OptionalDataType=0; Value=0.0; hiddenCondition="Amount.value = 0"
  Saturation: Name="Vividness"; OptionalDataType=0; Value=-20.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  ToningHue: Name="Hue"; OptionalDataType=0; Value=0.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  ToningRange: Name="Range"; OptionalDataType=0; Value=0.0; hiddenCondition="Amount.value = 0"
  ToningSaturation: Name="Saturation"; OptionalDataType=0; Value=30.0; ValueFill=false; hiddenCondition="(Amount.value = 0) || (ToningRange.value = 0)"
)g"}},
        {"Mystical",
         {R"g(MIPLDepthEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=100.0
  Brightness: Hidden=true; OptionalDataType=0; Value=101.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  Shadows Repair: Name="Shadows"; OptionalDataType=0; Value=102.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  Smoothness: OptionalDataType=0; Value=103.0; hiddenCondition="Amount.value = 0"
  Vividness: Name="Saturation"; OptionalDataType=0; Value=104.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  Warmth: OptionalDataType=0; Value=105.0; ValueFill=false; hiddenCondition="Amount.value = 0"
)g",
          R"g(MIPLDepthEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Brightness: Hidden=true; OptionalDataType=0; Value=0.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  Shadows Repair: Name="Shadows"; OptionalDataType=0; Value=25.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  Smoothness: OptionalDataType=0; Value=0.0; hiddenCondition="Amount.value = 0"
  Vividness: Name="Saturation"; OptionalDataType=0; Value=0.0; ValueFill=false; hiddenCondition="Amount.value = 0"
  Warmth: OptionalDataType=0; Value=0.0; ValueFill=false; hiddenCondition="Amount.value = 0"
)g"}},
        {"SkinAi",
         {R"g(MIPLSkinDefectsEffect SelectedPresetId=""
  Method: DiscreteValues=["Erase", "OpenCV"]; Hidden=true; Name="Method"
  Model: DiscreteValues=["strong (2.0)", "light (2.1)"]; Hidden=true; Name="Model"
  RemoveDefects: OptionalDataType=0; Value=10.0
  ShowMask: DiscreteValues=["NO", "YES"]; Hidden=true; Name="Show mask"
  Source: DiscreteValues=["Original image", "Filtered image"]; Hidden=true; Name="Image source"
  dilation: Hidden=true
MIPLSkinSoftenerNNEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=101.0
  Boost: OptionalDataType=0; Value=90.0
  DarkCircles: Hidden=true; Name="Dark Circles"
  Fine: OptionalDataType=0; Value=30.0
  Large: OptionalDataType=0; Value=30.0
  Mask: OptionalDataType=0; Value=0.0
  Medium: OptionalDataType=0; Value=90.0
  Mode: DiscreteValues=["Detected", "Merged with faces", "Human"]; Hidden=true; Name="Mode"
  Model: DiscreteValues=["strong (2.0)", "light (2.1)"]; Hidden=true; Name="Model"
  Multiplier: Hidden=true; Name="Multiplier"
  Noise: OptionalDataType=0; Value=28.0
  ShineRemoval: OptionalDataType=0; Value=102.0
  SigmaFine: OptionalDataType=0; Value=10.0
  SigmaLarge: OptionalDataType=0; Value=100.0
  SigmaMedium: OptionalDataType=0; Value=20.0
  Softness: OptionalDataType=0; Value=60.0
)g",
          R"g(MIPLSkinDefectsEffect SelectedPresetId=""
  Method: DiscreteValues=["Erase", "OpenCV"]; Hidden=true; Name="Method"
  Model: DiscreteValues=["strong (2.0)", "light (2.1)"]; Hidden=true; Name="Model"
  RemoveDefects: OptionalDataType=0; Value=0.0
  ShowMask: DiscreteValues=["NO", "YES"]; Hidden=true; Name="Show mask"
  Source: DiscreteValues=["Original image", "Filtered image"]; Hidden=true; Name="Image source"
  dilation: Hidden=true
MIPLSkinSoftenerNNEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Boost: OptionalDataType=0; Value=90.0
  DarkCircles: Hidden=true; Name="Dark Circles"
  Fine: OptionalDataType=0; Value=30.0
  Large: OptionalDataType=0; Value=30.0
  Mask: OptionalDataType=0; Value=0.0
  Medium: OptionalDataType=0; Value=90.0
  Mode: DiscreteValues=["Detected", "Merged with faces", "Human"]; Hidden=true; Name="Mode"
  Model: DiscreteValues=["strong (2.0)", "light (2.1)"]; Hidden=true; Name="Model"
  Multiplier: Hidden=true; Name="Multiplier"
  Noise: OptionalDataType=0; Value=28.0
  ShineRemoval: OptionalDataType=0; Value=0.0
  SigmaFine: OptionalDataType=0; Value=10.0
  SigmaLarge: OptionalDataType=0; Value=100.0
  SigmaMedium: OptionalDataType=0; Value=20.0
  Softness: OptionalDataType=0; Value=60.0
)g"}},
        {"SkyReplacement",
         {R"g(MIPLSkyReplacementEffect SelectedPresetId=""
  AlphaMattingEps: OptionalDataType=0; Value=30.0
  Amount: OptionalDataType=0; Value=0.0
  Contrast: Hidden=true; Name="Landscape Contrast"; hiddenCondition="Texture.hasChanges = false"
  Exposure: Hidden=true; Name="Landscape Exposure"; hiddenCondition="Texture.hasChanges = false"
  Feathering: OptionalDataType=0; Value=50.0
  FixClouds: OptionalDataType=0; Value=20.0
  FixGaps: OptionalDataType=0; Value=101.0
  GlobalEps: OptionalDataType=0; Value=100.0
  Horizon: OptionalDataType=0; Value=102.0
  HorizonSmooth: OptionalDataType=0; Value=103.0
  Plants: OptionalDataType=0; Value=0.0
  PreserveColor: OptionalDataType=0; Value=100.0
  Relighting: OptionalDataType=0; Value=105.0
  ShowInpaint: OptionalDataType=0; Value=0.0
  ShowMask: OptionalDataType=0; Value=0.0
  SkyBlur: OptionalDataType=0; Value=106.0
  SkyExposure: OptionalDataType=0; Value=107.0
  SkyFlip: OptionalDataType=0; Value=108.0
  SkyGlobal: OptionalDataType=0; Value=110.0
  SkyLocal: OptionalDataType=0; Value=109.0
  Smooth: OptionalDataType=0; Value=100.0
  SmoothEps: OptionalDataType=0; Value=100.0
  SmoothGamma: OptionalDataType=0; Value=100.0
  Temperature: OptionalDataType=0; Value=111.0
  Texture: OptionalData={MPCachedFileNameOptionalDataKey="/a/b/Clouds 3.jpg", MPParameterOptionalDataOrigFileNameKey="Clouds.jpg"}; OptionalDataType=6; Value=0.0
  Texture1: Hidden=true
  TextureOld: Hidden=true
  Tint: Hidden=true; Name="Sky Tint"; hiddenCondition="Texture.hasChanges = false"
  ToneGradient: Hidden=true
  White: OptionalDataType=0; Value=112.0
)g",
          R"g(MIPLSkyReplacementEffect SelectedPresetId=""
)g"}},
        {"StructureAi",
         {R"g(MIPLAIStructureEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=101.0
  Boost: OptionalDataType=0; Value=100.0
  Saturation: DiscreteValues=["(Post)Increase", "Preserve"]; Name="Saturation Policy"
  ShowMask: DiscreteValues=["Hide", "Show"]; Name="Mask"
)g",
          R"g(MIPLAIStructureEffect SelectedPresetId=""
  Amount: OptionalDataType=0; Value=0.0
  Boost: OptionalDataType=0; Value=0.0
  Saturation: DiscreteValues=["(Post)Increase", "Preserve"]; Name="Saturation Policy"
  ShowMask: DiscreteValues=["Hide", "Show"]; Name="Mask"
)g"}},
        {"SunRays",
         {R"g(MIPLSunLightRaysEffect SelectedPresetId=""
  Look: Name="Overall Look"; OptionalDataType=0; Value=101.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Randomize: OptionalDataType=0; Value=108.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Rays Length: Name="Sunrays Length"; OptionalDataType=0; Value=102.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Rays Number: Name="Number of Sunrays"; OptionalDataType=0; Value=107.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Rays Opacity: Name="Amount"; OptionalDataType=0; Value=100.0
  Rays Warmth: Name="Sunrays Warmth"; OptionalDataType=0; Value=110.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Glow Amount: Name="Sun Glow Amount"; OptionalDataType=0; Value=106.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Glow Radius: Name="Sun Glow Radius"; OptionalDataType=0; Value=105.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Penetration: Name="Penetration"; OptionalDataType=0; Value=103.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Radius: Name="Sun Radius"; OptionalDataType=0; Value=104.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Warmth: OptionalDataType=0; Value=109.0; ValueFill=false; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  X: Hidden=true; OptionalDataType=0; Value=111.0
  Y: Hidden=true; OptionalDataType=0; Value=112.0
)g",
          R"g(MIPLSunLightRaysEffect SelectedPresetId=""
  Look: Name="Overall Look"; OptionalDataType=0; Value=50.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Randomize: OptionalDataType=0; Value=0.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Rays Length: Name="Sunrays Length"; OptionalDataType=0; Value=65.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Rays Number: Name="Number of Sunrays"; OptionalDataType=0; Value=50.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Rays Opacity: Name="Amount"; OptionalDataType=0; Value=0.0
  Rays Warmth: Name="Sunrays Warmth"; OptionalDataType=0; Value=0.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Glow Amount: Name="Sun Glow Amount"; OptionalDataType=0; Value=0.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Glow Radius: Name="Sun Glow Radius"; OptionalDataType=0; Value=0.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Penetration: Name="Penetration"; OptionalDataType=0; Value=0.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Radius: Name="Sun Radius"; OptionalDataType=0; Value=0.0; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  Sun Warmth: OptionalDataType=0; Value=0.0; ValueFill=false; hiddenCondition="SELF.'Rays Opacity.value' = 0"
  X: Hidden=true; OptionalDataType=0; Value=0.0
  Y: Hidden=true; OptionalDataType=0; Value=0.0
)g"}},
    };
    // Returning a reference matters to the test below, which calls this function once for `find()`
    // and again for `end()`. Iterators may be compared only when they belong to the same map; with
    // a copy returned each time, they would come from different maps and would also dangle once
    // the temporaries were gone.
    return table;
}

} // namespace

// The list of tools drives the test and the goldens are looked up by name, so a tool is covered as
// soon as it appears in `allToolLayers()` and must have an entry in the table by then. Both ways
// of calling `effects()` are compared as complete text. A parameter that is added, dropped or
// renamed, or an attribute that changes, therefore fails just as a wrong number does.
TEST(LuminarToolLayerGoldens, EveryToolWithAndWithoutRecord) {
    for (const ToolLayerUnderTest& layer : allToolLayers()) {
        // The iterator stays valid for the whole pass, because the map it points into is static
        // and is not changed after it has been built.
        const auto golden = goldens().find(layer.name);
        // A tool without an entry ends the whole test here, since `golden->second` must not be
        // read through the end iterator. Tools later in the list are then not compared in that
        // run, so a missing golden can hide further differences until it has been added.
        ASSERT_NE(golden, goldens().end()) << layer.name << " has no golden";
        // The record is made from this tool's own table, and a new one is made for every tool, so
        // each tool's numbers start at 100 again. It is a named local because `effects()` receives
        // the address of its `view`; the record has to stay alive while the effects are built and
        // flattened.
        const CountingRecord record(layer.table);
        // This is the comparison that catches crossed fields, since different positions hold
        // different numbers. If `Boost` and `Amount` of StructureAi were swapped, their values 100
        // and 101 would change places here, while the defaults, 0.0 for both, would still match. A
        // mismatch does not stop the loop, so one run can report differences in several tools,
        // each with its name.
        EXPECT_EQ(flattenedEffects(layer.effects(&record.view)), golden->second.withRecord) << layer.name;
        // A null pointer stands for a missing record, and the tool must still return its effects
        // instead of an empty list. A failure here with the previous line passing points to the
        // defaults or to the attributes used without a record, not to the order of the fields.
        EXPECT_EQ(flattenedEffects(layer.effects(nullptr)), golden->second.withoutRecord) << layer.name;
    }
}
