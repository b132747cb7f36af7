/*
 * Turns a layer kind into its user-facing tool name by position in a table that runs parallel to
 * the tail of the enum, so a change to the enum's order must be matched here.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/LayerStateIdentifier.h"

namespace quor::layer_state_identifier {

std::optional<std::string_view> toolDisplayName(LayerStateIdentifier identifier) {
    // By case from LandscapeEnhancerAdjustmentLayer on; "Glow" names two tools.
    static constexpr std::array<std::string_view, 25> names{
        "Landscape",    "Black & White", "Optics",   "Clarity",          "Curves",
        "Denoise",      "Vignette",      "Sunrays",  "Details Enhancer", "Matte Look",
        "Film Grain",   "Glow",          "Mystical", "Dramatic",         "Supercontrast",
        "Orton Effect", "High Key",      "Glow",     "Enhance AI",       "Structure AI",
        "Sky AI",       "Skin AI",       "Face AI",  "Augmented Sky AI", "Develop (RAW)"};
    const auto index = static_cast<std::size_t>(identifier);
    constexpr auto first = static_cast<std::size_t>(LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer);
    // Cases 0 to 3 lie before the table and give no name; the last case, 28, maps to slot 24,
    // "Develop (RAW)". A case appended to the enum without a name here gives nullopt.
    if (index < first || index - first >= names.size())
        return std::nullopt;
    return names[index - first];
}

} // namespace quor::layer_state_identifier
