#pragma once

// The wrappers towards Lightroom Classic: for an Aperture source (AA_LR_…) and for a Luminar 4 or
// Luminar AI source (LU_LR_…), five each, over the generic wrappers of MappingModelWrappers.h. Each
// is created with no arguments (models from the process-wide locator) or with a locator of its own.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelWrappers.h"

namespace quor {

using AA_LR_WhiteBalanceMLModel = WhiteBalanceModelWrapper<AA_LR_Models>;
using AA_LR_ExposureMLModel = ExposureModelWrapper<AA_LR_Models>;
using AA_LR_DynamicRangeMLModel = DynamicRangeModelWrapper<AA_LR_Models>;
using AA_LR_GreyMixMLModel = GreyMixModelWrapper<AA_LR_Models>;
using AA_LR_ExposureGreyMLModel = ExposureGreyModelWrapper<AA_LR_Models>;

using LU_LR_WhiteBalanceMLModel = WhiteBalanceModelWrapper<LU_LR_Models>;
using LU_LR_ExposureMLModel = ExposureModelWrapper<LU_LR_Models>;
using LU_LR_DynamicRangeMLModel = DynamicRangeModelWrapper<LU_LR_Models>;
using LU_LR_GreyMixMLModel = GreyMixModelWrapper<LU_LR_Models>;
using LU_LR_ExposureGreyMLModel = ExposureGreyModelWrapper<LU_LR_Models>;

} // namespace quor
