/*
 * Builds the info issue that names a source and destination pair without mapping models, and adds
 * it to a result at most once. Both application names come from displayName() and go into the
 * issue's text as well as into the name of its object.
 */
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"

#include "core/Localization/Localized.h"

#include <fmt/format.h>

namespace quor {

std::string_view model_app::displayName(ModelApp app) {
    switch (app) {
    case ModelApp::AA:
        return "Aperture";
    case ModelApp::AP:
        return "Apple Photos";
    case ModelApp::CO:
        return "Capture One";
    case ModelApp::LR:
        return "Lightroom Classic";
    case ModelApp::LU:
        return "Luminar";
    }
    // Reached only by a value outside the enumerators above; the name is then empty.
    return {};
}

UnmappedAdjustmentsIssue unmappedAdjustmentsIssue(ModelPair pair) {
    const std::string source(model_app::displayName(pair.source));
    const std::string destination(model_app::displayName(pair.destination));
    // The two %@ are filled in order, source first, so a translation must keep that order.
    const std::string format = localized(
        "MappingModels.unmappedSliders", "Report: slider values carried over without a mapping model",
        "Slider values were carried over unmapped: no adjustment-mapping models were found for %@ to %@.");
    return UnmappedAdjustmentsIssue{
        CatalogCreatorIssueCategory::catalogEdits,
        CatalogCreatorIssueSubCategory::info(fillLocalizedFormat(format, {source, destination})),
        CatalogObjectProxy::named(CatalogObjectProxy::Kind::adjustment,
                                  fmt::format("{} → {}", source, destination)),
    };
}

void addUnmappedAdjustmentsIssue(CatalogCreatorResult& result, ModelPair pair) {
    auto issue = unmappedAdjustmentsIssue(pair);
    // The lookup goes by category and subcategory, not by object. The subcategory is built from
    // the text with both names filled in.
    if (result.issueCount(issue.category, issue.subCategory) > 0)
        return;
    result.addIssue(issue.category, issue.subCategory, std::move(issue.object));
}

} // namespace quor
