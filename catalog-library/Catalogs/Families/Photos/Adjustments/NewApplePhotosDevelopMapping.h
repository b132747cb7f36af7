#pragma once

// The seven develop operations of a Photos adjustment document written into neutral develop
// settings. Values stay in Photos' units, only scaled: most offsets × 100, the white-balance tint × 2,
// the sharpening radius × 30, the noise reduction × 50, exposure and the black-and-white mix as they
// are. Each function switches its group on; the caller then sets the switch from the operation's
// `enabled`. Sharpening and noise reduction share `details`.

#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Model/Adjustments/PhotoDevelopmentAdjustment.h"

#include <optional>
#include <vector>

namespace quor::new_apple_photos_develop {

void applyWhiteBalanceSettings(const PHAdjustmentContainer::WhiteBalance& settings,
                               PhotoDevelopmentAdjustment& to);
void applySmartToneSettings(const PHAdjustmentContainer::SmartTone& settings, PhotoDevelopmentAdjustment& to);
void applyCurveSettings(const PHAdjustmentContainer::CurveOperation& settings,
                        PhotoDevelopmentAdjustment& to);
void applySmartColorSettings(const PHAdjustmentContainer::SmartColor& settings,
                             PhotoDevelopmentAdjustment& to);
void applySmartBlackAndWhiteSettings(const PHAdjustmentContainer::SmartBlackAndWhite& settings,
                                     PhotoDevelopmentAdjustment& to);
void applyProSharpenSettings(const PHAdjustmentContainer::RKProSharpenOperation& settings,
                             PhotoDevelopmentAdjustment& to);
// Marks the sharpening as the application's default when no enabled sharpening came before.
void applyNoiseReductionSettings(const PHAdjustmentContainer::RKNoiseReductionOperation& settings,
                                 PhotoDevelopmentAdjustment& to);

// The points after the first (Photos' first point is its fixed black point), without those whose x is
// beyond 1.0; nothing for no list.
std::optional<CurvePoints>
curveControlPoints(const std::optional<std::vector<PHAdjustmentContainer::CurveOperation::Point>>& points);

// Every develop operation of the document applied in Photos' order, each group's switch set from its
// operation's `enabled`. Answers whether an enabled operation is of none of the kinds read (an effect
// filter, a retouch…), which the neutral settings cannot carry.
bool applyDevelopSettings(const PHAdjustmentContainer& container, PhotoDevelopmentAdjustment& to);

} // namespace quor::new_apple_photos_develop
