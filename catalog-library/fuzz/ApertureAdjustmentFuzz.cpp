// Arbitrary bytes as an Aperture adjustment archive: decoded through the allow-list (or refused), then
// carried by every operation name into a fresh stack, whose texts are built. The first byte picks
// whether the record is enabled and masked, so both sides of the gates are reached.
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentStack.h"

#include <array>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    quor::ArchiveValue::Dictionary dictionary;
    try {
        dictionary = quor::decodeApertureAdjustmentArchive(std::span(data + 1, size - 1));
    } catch (const quor::KeyedArchiveError&) {
        return 0;
    }
    static constexpr std::array<std::string_view, 22> names{
        "RKCropOperation",           "RKStraightenCropOperation",
        "RKFlipOperation",           "RKExposureOperation",
        "RKEnhanceOperation",        "RKShadowHighlightOperation",
        "RKNoiseReductionOperation", "RKSharpenOperation",
        "RKProSharpenOperation",     "RKVignetteOperation",
        "RKDevignetteOperation",     "RKWhiteBalanceOperation",
        "RKRawDecodeOperation",      "RKCurvesOperation",
        "RKChannelMixerOperation",   "RKDustRemovalOperation",
        "RKRedEyeOperation",         "RKRetouchOperation",
        "RKLevelsOperation",         "RKColorOperation",
        "DGiPhotoEffectsOperation",  "SomethingElse"};
    quor::ApertureImageAdjustmentStack stack(data[0] & 4, 90, 270, 4000, 3000);
    for (const std::string_view name : names) {
        quor::ApertureImageAdjustmentData record(std::string(name), "u", 1, 2, dictionary, data[0] & 1);
        record.isEnabled = record.isEnabled != ((data[0] & 2) != 0);
        record.update(stack);
        (void)record.debugDescription();
    }
    const std::string text = stack.description();
    if (text.rfind("Original Size : ", 0) != 0)
        std::abort();
    return 0;
}
