#pragma once

// The wrappers towards Luminar: for an Aperture source (AA_LU_…) and for a Lightroom Classic source
// (LR_LU_…), five each, over the generic wrappers of MappingModelWrappers.h. Each is created with no
// arguments (models from the process-wide locator) or with a locator of its own. Luminar's grey mix is
// Capture One's shape (no orange or purple channel); from Aperture it also writes one debug line.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelWrappers.h"

namespace quor {

struct ApertureToLuminarGreyMixShape : CaptureOneGreyMixShape {
    static constexpr std::string_view debugMessage = "Prediting BW Color Mix from Aperture to LU";
};

using AA_LU_WhiteBalanceMLModel = WhiteBalanceModelWrapper<AA_LU_Models>;
using AA_LU_ExposureMLModel = ExposureModelWrapper<AA_LU_Models>;
using AA_LU_DynamicRangeMLModel = DynamicRangeModelWrapper<AA_LU_Models>;
using AA_LU_GreyMixMLModel = GreyMixModelWrapper<AA_LU_Models, ApertureToLuminarGreyMixShape>;
using AA_LU_ExposureGreyMLModel = ExposureGreyModelWrapper<AA_LU_Models>;

using LR_LU_WhiteBalanceMLModel = WhiteBalanceModelWrapper<LR_LU_Models>;
using LR_LU_ExposureMLModel = ExposureModelWrapper<LR_LU_Models>;
using LR_LU_DynamicRangeMLModel = DynamicRangeModelWrapper<LR_LU_Models>;
using LR_LU_GreyMixMLModel = GreyMixModelWrapper<LR_LU_Models, CaptureOneGreyMixShape>;
using LR_LU_ExposureGreyMLModel = ExposureGreyModelWrapper<LR_LU_Models>;

} // namespace quor
