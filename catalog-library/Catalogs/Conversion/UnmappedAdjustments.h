#pragma once

// What a conversion reports when its adjustments went through a source and destination pair for which
// no adjustment-mapping model was found: one info issue saying that slider values were carried over
// unmapped. A writer asks ModelLocator::availableModels(pair) and, when that is empty, adds this issue
// once to its result.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include <string>

namespace quor {

namespace model_app {
// "Aperture", "Apple Photos", "Capture One", "Lightroom Classic", "Luminar".
std::string_view displayName(ModelApp app);
} // namespace model_app

struct UnmappedAdjustmentsIssue {
    CatalogCreatorIssueCategory category;
    CatalogCreatorIssueSubCategory subCategory;
    CatalogObjectProxy object;
};

// The issue for `pair`: category catalogEdits, subcategory info with the text "Slider values were
// carried over unmapped: no adjustment-mapping models were found for Aperture to Lightroom Classic.",
// about the adjustments (an adjustment object named after the pair).
UnmappedAdjustmentsIssue unmappedAdjustmentsIssue(ModelPair pair);

// Adds the issue of `pair` to `result` unless it holds it already.
void addUnmappedAdjustmentsIssue(CatalogCreatorResult& result, ModelPair pair);

} // namespace quor
