#pragma once

// What a state lacking a Glow parameter reads as. The Glow layer's effects are written elsewhere;
// only its neutral values live beside the other tools'.

namespace quor::luminar_tool_layers {

struct GlowEffectAdjustmentLayer {
    struct Neutral {
        static constexpr double amount = 0;
        static constexpr double brightness = 0;
        static constexpr double contrast = 15;
        static constexpr double softness = 15;
        static constexpr double glowType = 0;
        static constexpr double warmth = 0;
    };
};

} // namespace quor::luminar_tool_layers
