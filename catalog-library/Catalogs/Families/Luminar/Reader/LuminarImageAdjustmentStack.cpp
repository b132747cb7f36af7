/*
 * Collects the tools a Luminar edit state carries into one map of native adjustments, keyed by
 * layer identifier, beside the rotations and size of the original image. The constructors set the
 * image facts, then fillNativeAdjustments walks a fixed table of tools, asking the state proxy for
 * each one and filing the records it gets. The remaining methods only read that map. It stays
 * unset until a first tool is filed, so they treat an unset map as a stack without native tools.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredStackDescription.h"

#include <algorithm>

namespace quor {

namespace {

using ID = LayerStateIdentifier;

// Two overloads let readTool wrap whatever Tool::make returns: a plain tool gives a pointer that
// is never null, an optional one gives null when it is empty.
template <class Tool>
std::shared_ptr<const LuminarNativeAdjustment> shared(Tool tool) {
    return std::make_shared<const Tool>(std::move(tool));
}
template <class Tool>
std::shared_ptr<const LuminarNativeAdjustment> shared(std::optional<Tool> tool) {
    return tool ? std::make_shared<const Tool>(std::move(*tool)) : nullptr;
}

// One row of the tools a stack takes: whether the state carries the tool, and its record.
struct ToolRow {
    bool (*carries)(const LuminarStateProxy&);
    std::shared_ptr<const LuminarNativeAdjustment> (*read)(const LuminarStateProxy&);
    // Where the record is filed in the map. Keys must differ between rows, since a later row with
    // the same key would replace the earlier tool.
    ID key;
};

// A row whose tool is carried when the proxy answers yes to one question.
template <bool (LuminarStateProxy::*question)() const>
bool asks(const LuminarStateProxy& proxy) {
    // The question is a template argument, not a captured value, so each instantiation is an
    // ordinary function that fits the row's function pointer.
    return (proxy.*question)();
}

template <class Tool>
std::shared_ptr<const LuminarNativeAdjustment> readTool(const LuminarStateProxy& proxy) {
    return shared(Tool::make(proxy));
}

// A tool without a row here is never read from the state. Most rows ask one question; the glow row
// needs its own lambda because either a glow or an Orton layer leads to the same record.
const ToolRow kToolRows[] = {
    {asks<&LuminarStateProxy::hasDevelopLayer>, readTool<LuminarWBTemperature>,
     ID::DevelopAdjustmentSubLayer},
    {asks<&LuminarStateProxy::hasEnhancementAiLayer>, readTool<LuminarEnhancementAi>,
     ID::EnhanceAiAdjustmentLayer},
    {asks<&LuminarStateProxy::hasStructureAiLayer>, readTool<LuminarStructureAi>,
     ID::StructureAiAdjustmentLayer},
    {asks<&LuminarStateProxy::hasSkyReplacementAiLayer>, readTool<LuminarSkyReplacementAi>,
     ID::SkyReplacementAiAdjustmentLayer},
    {asks<&LuminarStateProxy::hasSkinAiLayer>, readTool<LuminarSkinAi>, ID::SkinAiAdjustmentLayer},
    {asks<&LuminarStateProxy::hasFaceAiLayer>, readTool<LuminarFaceAi>, ID::FaceAiAdjustmentLayer},
    {asks<&LuminarStateProxy::hasSunRaysLayer>, readTool<LuminarSunRays>, ID::SunLightRaysAdjustmentLayer},
    {asks<&LuminarStateProxy::hasMatteLookLayer>, readTool<LuminarMatteLook>, ID::MateLookAdjustmentLayer},
    {asks<&LuminarStateProxy::hasFilmGrainLayer>, readTool<LuminarFilmGrain>, ID::FilmGrainAdjustmentLayer},
    {asks<&LuminarStateProxy::hasMysticalLayer>, readTool<LuminarMystical>,
     ID::MysticalEffectAdjustmentLayer},
    {[](const LuminarStateProxy& p) { return p.hasGlowLayer() || p.hasOrtonLayer(); },
     readTool<LuminarGlowEffect>, ID::GlowEffectAdjustmentLayer},
    {asks<&LuminarStateProxy::hasLandscapeEnhancerLayer>, readTool<LuminarLandscape>,
     ID::LandscapeEnhancerAdjustmentLayer},
    {asks<&LuminarStateProxy::hasDenoiseLayer>, readTool<LuminarDenoise>, ID::DenoiseLaplacianEffect},
    {asks<&LuminarStateProxy::hasDramaticLayer>, readTool<LuminarDramaticEffect>,
     ID::DramaticEffectAdjustmentLayer},
    {asks<&LuminarStateProxy::hasDetailsEnhancerLayer>, readTool<LuminarDetailsEnhancer>,
     ID::DetailsEnhancerAdjustmentLayer},
    {asks<&LuminarStateProxy::hasHighKeyLayer>, readTool<LuminarHighKey>, ID::HighKeyAdjustmentLayer},
    {asks<&LuminarStateProxy::hasAdvancedContrastLayer>, readTool<LuminarAdvancedContrast>,
     ID::AdvancedContrastAdjustmentLayer},
    {asks<&LuminarStateProxy::hasAugmentedSkyAiLayer>, readTool<LuminarAugmentedSkyAi>,
     ID::AugmentedSkyAiAdjustmentLayer},
};

// No orientation, or one that yields no rotation, counts as 0.
std::int64_t rotationOfOrientation(const std::optional<EXIFOrientation>& orientation) {
    return luminar_rules::rotation(orientation).value_or(0);
}

} // namespace

LuminarImageAdjustmentStack::LuminarImageAdjustmentStack(bool originalImageIsRaw,
                                                         std::int64_t originalImageRotation,
                                                         std::int64_t combinedRotation,
                                                         Size originalImageSize) {
    _originalImageIsRaw = originalImageIsRaw;
    _originalImageRotation = originalImageRotation;
    _combinedRotation = combinedRotation;
    _originalImageSize = originalImageSize;
    _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Luminar4);
    _rawDecodeAdjustment = RawDecodeAdjustment{};
}

// The original rotation comes from the master alone, the combined one from the version's
// orientation, so that orientation must already include the state's turn when the stack is made.
// For example, a master at RightTop with a state at RightTop gives a version at BottomRight, and
// the two rotations then describe different orientations. The size is the file's own, with sides
// not swapped for display, and a missing side becomes 0.
LuminarImageAdjustmentStack::LuminarImageAdjustmentStack(const LuminarVersionDefinition& version)
    : LuminarImageAdjustmentStack(
          version._hasRawMaster, version._masterRotation.value_or(0),
          rotationOfOrientation(version.orientation),
          Size{version._masterFileWidth.value_or(0), version._masterFileHeight.value_or(0)}) {}

// A null proxy, as for an unedited photo, leaves the layer count, the map and the mask flag as
// they were.
void LuminarImageAdjustmentStack::fillNativeAdjustments(const LuminarStateProxy* proxy) {
    if (proxy == nullptr)
        return;
    layerCount = proxy->layerCount();
    for (const ToolRow& row : kToolRows) {
        if (!row.carries(*proxy))
            continue;
        // Carrying the layer does not guarantee a record: the read may still give null, and such a
        // tool is passed over.
        auto tool = row.read(*proxy);
        if (!tool)
            continue;
        // The map is made only when there is a tool to file, which keeps "no tools" distinct from
        // an empty map. The mask flag below is only ever raised, and a disabled tool with a mask
        // raises it too.
        if (!nativeAdjustments)
            nativeAdjustments.emplace();
        // Disabled tools are kept too: a Luminar destination writes them back as they were.
        if (tool->hasMask)
            hasMasks = true;
        (*nativeAdjustments)[row.key] = std::move(tool);
    }
}

// Unset means the stack has no native tools; an empty list means it has some but none names a
// resource. Lists are joined as they come, so a resource named by two tools appears twice.
std::optional<std::vector<LuminarResourceToCopy>> LuminarImageAdjustmentStack::resourcesToCopy() const {
    if (!nativeAdjustments)
        return std::nullopt;
    std::vector<LuminarResourceToCopy> resources;
    for (const auto& [key, tool] : *nativeAdjustments) {
        if (auto own = tool->resourcesToCopy())
            resources.insert(resources.end(), own->begin(), own->end());
    }
    return resources;
}

// Having a map is not enough, because disabled tools are filed as well: three tools that are all
// disabled give false, and one enabled among them gives true.
bool LuminarImageAdjustmentStack::hasActiveNativeAdjustments() const {
    return nativeAdjustments && std::any_of(nativeAdjustments->begin(), nativeAdjustments->end(),
                                            [](const auto& entry) { return entry.second->isEnabled; });
}

std::string LuminarImageAdjustmentStack::description() const {
    std::string text = "StateId: " + stateId + "\n" + stored_stack_description::originalSize(*this) +
                       stored_stack_description::adjustments(*this);
    text += "\nNative Adj: ";
    if (!nativeAdjustments) {
        text += "None";
    } else {
        std::vector<std::string> tools;
        for (const auto& [key, tool] : *nativeAdjustments)
            tools.push_back(tool->description());
        // Sorting the texts makes the description independent of the map's own order, so equal
        // stacks read alike.
        std::sort(tools.begin(), tools.end());
        for (std::size_t i = 0; i < tools.size(); ++i)
            text += (i == 0 ? "" : ", ") + tools[i];
    }
    return text;
}

} // namespace quor
