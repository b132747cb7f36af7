#pragma once

// The wrappers towards Apple Photos: for an Aperture source (AA_AP_…), a Lightroom Classic source
// (LR_AP_…) and a Luminar source (LU_AP_…), over the generic wrappers of MappingModelWrappers.h. Each
// is created with no arguments (models from the process-wide locator) or with a locator of its own.
// The Luminar pair has no exposure-grey wrapper: its grey-mix models predict nothing.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelWrappers.h"

namespace quor {

using AA_AP_WhiteBalanceMLModel = WhiteBalanceModelWrapper<AA_AP_Models>;
using AA_AP_ExposureMLModel = ExposureModelWrapper<AA_AP_Models>;
using AA_AP_DynamicRangeMLModel = DynamicRangeModelWrapper<AA_AP_Models>;
using AA_AP_ExposureGreyMLModel = ExposureGreyModelWrapper<AA_AP_Models>;

using LR_AP_WhiteBalanceMLModel = WhiteBalanceModelWrapper<LR_AP_Models>;
using LR_AP_ExposureMLModel = ExposureModelWrapper<LR_AP_Models>;
using LR_AP_DynamicRangeMLModel = DynamicRangeModelWrapper<LR_AP_Models>;
using LR_AP_ExposureGreyMLModel = ExposureGreyModelWrapper<LR_AP_Models>;

using LU_AP_WhiteBalanceMLModel = WhiteBalanceModelWrapper<LU_AP_Models>;
using LU_AP_ExposureMLModel = ExposureModelWrapper<LU_AP_Models>;
using LU_AP_DynamicRangeMLModel = DynamicRangeModelWrapper<LU_AP_Models>;

} // namespace quor
