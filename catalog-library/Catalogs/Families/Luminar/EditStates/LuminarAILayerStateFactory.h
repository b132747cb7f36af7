#pragma once

// The edit history of a version written into a Luminar AI catalog: "Original", "Crop: Apply" when
// it has a geometry change, then the imported adjustments — one "Brontavel Import" state, or, for a
// Luminar source, "Brontavel Import" without native tools followed by one state per native tool that
// adds the tools one at a time (the last is current). Every state holds one main layer: the image,
// with the develop tree, the colour, landscape and black-and-white layers the develop settings ask
// for, and the native tool layers its restriction allows.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarLayerStateFactoryBase.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"

#include <optional>
#include <string>
#include <vector>

namespace quor {

class LuminarRenderedState;
class LuminarStateTextCache;

class LuminarAILayerStateFactory : public LuminarLayerStateFactoryBase<LuminarAILayerStateFactory> {
public:
    using Restriction = std::optional<std::vector<LayerStateIdentifier>>;

    static LuminarHistoryStateFlags historyStateFlags(const VersionDefinition& version);

    // The states in the order they are written; empty when the version needs no history.
    static std::vector<LuminarAIWritableState> writableStates(const std::string& imagePath,
                                                              const VersionDefinition& version,
                                                              const MLModelContext* mlContext,
                                                              const std::optional<CCT>& cct);
    // The same from a stack and its native records (the records of a Luminar source's stack).
    static std::vector<LuminarAIWritableState>
    writableStates(const std::string& imagePath, const VersionDefinition& version,
                   const ImageAdjustmentStack& stack, const std::optional<LuminarNativeRecords>& natives,
                   const MLModelContext* mlContext, const std::optional<CCT>& cct);

    // The states of writableStates with their texts rendered, the same bytes drawing the same
    // identifiers; a state the cache has met before is filled from its template instead of being
    // built again. States made from native records and states with a colour temperature are always
    // built.
    static std::vector<LuminarRenderedState> renderedStates(const std::string& imagePath,
                                                            const VersionDefinition& version,
                                                            const MLModelContext* mlContext,
                                                            const std::optional<CCT>& cct,
                                                            LuminarStateTextCache& cache);

    // One whole state: creation info, crop, orientation and the main layer.
    static LuminarAIState makeState(std::string stateId, const std::string& imagePath,
                                    const ImageAdjustmentStack& stack,
                                    const std::optional<LuminarNativeRecords>& natives,
                                    const MLModelContext* mlContext, const std::optional<CCT>& cct,
                                    const Restriction& restrictToNativeLayers);
    static LuminarAILayerState mainLayer(const std::string& imagePath, const ImageAdjustmentStack& stack,
                                         const std::optional<LuminarNativeRecords>& natives,
                                         const MLModelContext* mlContext, const std::optional<CCT>& cct,
                                         const Restriction& restrictToNativeLayers);
    static LuminarAILayerState developLayer(const ImageAdjustmentStack& stack,
                                            const std::optional<LuminarNativeRecords>& natives,
                                            const MLModelContext* mlContext, const std::optional<CCT>& cct);
    static LuminarAILayerState colorLayer(const ImageAdjustmentStack& stack);
    static LuminarAILayerState bwConversionLayer(const ImageAdjustmentStack& stack,
                                                 const MLModelContext* mlContext);
    static LuminarAILayerState landscapeEnhancerLayer(const ImageAdjustmentStack& stack,
                                                      const std::optional<LuminarNativeRecords>& natives,
                                                      const MLModelContext* mlContext);
    // The native tool layer of `identifier`, built whether or not the records hold the tool; none for
    // the identifiers without a layer.
    static std::optional<LuminarAILayerState> nativeLayer(LayerStateIdentifier identifier,
                                                          const ImageAdjustmentStack& stack,
                                                          const std::optional<LuminarNativeRecords>& natives);

    // "Build" is the installed Luminar AI's "CFBundleVersion", or "Unknown"; "Platform" "Mac";
    // "Version" 1.5.2.
    static LuminarStateCreationInfo creationInfo();
};

} // namespace quor
