#pragma once

// The tool questions every Luminar generation answers alike: whether the state carries a tool comes
// down to the tool's layer identifier. A generation says only how it tells an identifier is carried
// (`carriesTool`: a Luminar 4 or AI state holds the layer, a Neo state holds the tool switched on);
// the questions whose answers differ between generations stay with each proxy.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateProxy.h"

namespace quor {

class LuminarToolLayerQuestions : public LuminarStateProxy {
public:
    bool hasLandscapeEnhancerLayer() const override {
        return carriesTool(LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer);
    }
    bool hasEnhanceAiLayer() const override {
        return carriesTool(LayerStateIdentifier::EnhanceAiAdjustmentLayer);
    }
    bool hasStructureAiLayer() const override {
        return carriesTool(LayerStateIdentifier::StructureAiAdjustmentLayer);
    }
    bool hasSkyReplacementAiLayer() const override {
        return carriesTool(LayerStateIdentifier::SkyReplacementAiAdjustmentLayer);
    }
    bool hasSkinAiLayer() const override { return carriesTool(LayerStateIdentifier::SkinAiAdjustmentLayer); }
    bool hasFaceAiLayer() const override { return carriesTool(LayerStateIdentifier::FaceAiAdjustmentLayer); }
    bool hasAugmentedSkyAiLayer() const override {
        return carriesTool(LayerStateIdentifier::AugmentedSkyAiAdjustmentLayer);
    }
    bool hasSunRaysLayer() const override {
        return carriesTool(LayerStateIdentifier::SunLightRaysAdjustmentLayer);
    }
    bool hasFilmGrainLayer() const override {
        return carriesTool(LayerStateIdentifier::FilmGrainAdjustmentLayer);
    }
    bool hasDetailsEnhancerLayer() const override {
        return carriesTool(LayerStateIdentifier::DetailsEnhancerAdjustmentLayer);
    }
    bool hasDenoiseLayer() const override {
        return carriesTool(LayerStateIdentifier::DenoiseLaplacianEffect);
    }
    bool hasMatteLookLayer() const override {
        return carriesTool(LayerStateIdentifier::MateLookAdjustmentLayer);
    }
    bool hasMysticalLayer() const override {
        return carriesTool(LayerStateIdentifier::MysticalEffectAdjustmentLayer);
    }
    bool hasDramaticLayer() const override {
        return carriesTool(LayerStateIdentifier::DramaticEffectAdjustmentLayer);
    }
    bool hasHighKeyLayer() const override {
        return carriesTool(LayerStateIdentifier::HighKeyAdjustmentLayer);
    }
    bool hasAdvancedContrastLayer() const override {
        return carriesTool(LayerStateIdentifier::AdvancedContrastAdjustmentLayer);
    }

private:
    virtual bool carriesTool(LayerStateIdentifier identifier) const = 0;
};

} // namespace quor
