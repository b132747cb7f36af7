#pragma once

// The wrappers towards Capture One: for an Aperture source (AA_CO_…), a Lightroom Classic source
// (LR_CO_…) and a Luminar 4 or Luminar AI source (LU_CO_…), four each, over the generic wrappers of
// MappingModelWrappers.h. Capture One has no exposure-grey wrapper (its writer never asks for one),
// and its grey mix is the black-and-white colour sensitivity, without orange and purple. Each is
// created with no arguments (models from the process-wide locator) or with a locator of its own.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelWrappers.h"

namespace quor {

using AA_CO_WhiteBalanceMLModel = WhiteBalanceModelWrapper<AA_CO_Models>;
using AA_CO_ExposureMLModel = ExposureModelWrapper<AA_CO_Models>;
using AA_CO_DynamicRangeMLModel = DynamicRangeModelWrapper<AA_CO_Models>;
using AA_CO_GreyMixMLModel = GreyMixModelWrapper<AA_CO_Models, CaptureOneGreyMixShape>;

using LR_CO_WhiteBalanceMLModel = WhiteBalanceModelWrapper<LR_CO_Models>;
using LR_CO_ExposureMLModel = ExposureModelWrapper<LR_CO_Models>;
using LR_CO_DynamicRangeMLModel = DynamicRangeModelWrapper<LR_CO_Models>;
using LR_CO_GreyMixMLModel = GreyMixModelWrapper<LR_CO_Models, CaptureOneGreyMixShape>;

using LU_CO_WhiteBalanceMLModel = WhiteBalanceModelWrapper<LU_CO_Models>;
using LU_CO_ExposureMLModel = ExposureModelWrapper<LU_CO_Models>;
using LU_CO_DynamicRangeMLModel = DynamicRangeModelWrapper<LU_CO_Models>;
using LU_CO_GreyMixMLModel = GreyMixModelWrapper<LU_CO_Models, CaptureOneGreyMixShape>;

} // namespace quor
