#pragma once

// The proxy of one Luminar AI edit state. Only the path reaches it: orientation and raw-ness come
// from the state itself.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarLayeredStateProxy.h"

#include <memory>
#include <string>
#include <string_view>

namespace quor {

class LuminarAIStateProxy final : public LuminarLayeredStateProxy<LuminarAIState> {
public:
    // As Luminar4StateProxy::make, for a Luminar AI state.
    static std::unique_ptr<LuminarAIStateProxy> make(const std::string& path);
    static std::unique_ptr<LuminarAIStateProxy> fromBytes(std::string_view bytes, const std::string& path,
                                                          Date editDate);

    LuminarAIStateProxy(LuminarAIState state, Date editDate);

    LuminarAppVersion appVersion() const override { return LuminarAppVersion::luminarAI; }
    // Luminar AI's glow is "GlowOrtonAdjustmentLayer"; it has no Orton effect of its own, so an
    // "OrtonEffectAdjustmentLayer" in the state counts for nothing.
    bool hasGlowEffectLayer() const override {
        return has(LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer);
    }
    bool hasOrtonEffectLayer() const override { return false; }
};

} // namespace quor
