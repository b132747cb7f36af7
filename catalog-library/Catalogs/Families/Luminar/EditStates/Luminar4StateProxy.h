#pragma once

// The proxy of one Luminar 4 edit state (an XML property list in the catalog's "History" folder).

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarLayeredStateProxy.h"

#include <memory>
#include <string>
#include <string_view>

namespace quor {

class Luminar4StateProxy final : public LuminarLayeredStateProxy<Luminar4State> {
public:
    // The proxy of the state file at `path`, its `stateId` the file's name without its extension.
    // Null when no file is there (silently), when the file cannot be read (a warning "Failed to open
    // the Luminar state info at: …") or does not decode as a Luminar 4 state (a warning "Failed to
    // decode the Luminar state info at: … because of error …").
    static std::unique_ptr<Luminar4StateProxy> make(const std::string& path);
    // The same from a state file's bytes already read.
    static std::unique_ptr<Luminar4StateProxy> fromBytes(std::string_view bytes, const std::string& path,
                                                         Date editDate);

    Luminar4StateProxy(Luminar4State state, Date editDate);

    LuminarAppVersion appVersion() const override { return LuminarAppVersion::luminar4; }
    // "GlowNewAdjustmentLayer".
    bool hasGlowEffectLayer() const override { return has(LayerStateIdentifier::GlowEffectAdjustmentLayer); }
    bool hasOrtonEffectLayer() const override {
        return has(LayerStateIdentifier::OrtonEffectAdjustmentLayer);
    }
};

} // namespace quor
