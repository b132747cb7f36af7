#pragma once

// The edit history of a version written into a Luminar 4 catalog: whether it needs one, and its
// states — "Original" (the version's own geometry), "Crop: Apply" when it has a geometry change,
// "Brontavel Import" when it has develop settings. Each state holds one image layer over the develop
// layer and, as the develop settings ask, the colour, landscape and black-and-white layers. Every
// call draws new identifiers; nothing is kept between calls.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarLayerStateFactoryBase.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"

#include <optional>
#include <string>
#include <vector>

namespace quor {

class Luminar4LayerStateFactory : public LuminarLayerStateFactoryBase<Luminar4LayerStateFactory> {
public:
    static LuminarWritableStateFlags historyStateFlags(const VersionDefinition& version);

    // The states in the order they are written; empty when the version needs no history.
    static std::vector<Luminar4WritableState> writableStates(const std::string& imagePath,
                                                             const VersionDefinition& version,
                                                             const MLModelContext* mlContext,
                                                             const std::optional<CCT>& cct);

    static Luminar4State makeState(std::string stateId, const std::string& imagePath,
                                   const ImageAdjustmentStack& stack, const MLModelContext* mlContext,
                                   const std::optional<CCT>& cct);
    static LuminarLayerState imageLayer(const std::string& imagePath, const ImageAdjustmentStack& stack,
                                        const MLModelContext* mlContext, const std::optional<CCT>& cct);
    static LuminarLayerState developLayer(const ImageAdjustmentStack& stack, const MLModelContext* mlContext,
                                          const std::optional<CCT>& cct);
    static LuminarLayerState extendedColorLayer(const ImageAdjustmentStack& stack);
    static LuminarLayerState landscapeEnhancerLayer(const ImageAdjustmentStack& stack);
    static LuminarLayerState bwChannelsLayer(const ImageAdjustmentStack& stack,
                                             const MLModelContext* mlContext);

    // "Build" is the installed Luminar 4's "CFBundleVersion", or "Unknown"; "Platform" "Mac";
    // "Version" 4.3.3.
    static LuminarStateCreationInfo creationInfo();
};

} // namespace quor
