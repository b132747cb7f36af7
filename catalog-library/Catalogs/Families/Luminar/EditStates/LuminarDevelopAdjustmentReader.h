#pragma once

// The neutral develop adjustment of a version from one Luminar edit state, of any generation: white
// balance, the tone sliders, saturation and vibrance, dehaze and clarity, sharpening, the tone curves
// and the black-and-white mix. The reading side of the develop layer we write: a value stored with a
// multiplier reads as their product.

namespace quor {

class LuminarStateProxy;
struct PhotoDevelopmentAdjustment;

// Writes only the groups' fields named for Luminar; every field whose source is absent keeps its
// value or takes the fallback of its group. Without a proxy the light group is switched on at 0 and
// the colour, effects, details and black-and-white groups are switched off. The effects group is on
// when a dehaze or a clarity was read, so that neither is dropped by a writer honouring the switch.
void updateFromLuminarState(PhotoDevelopmentAdjustment& adjustment, const LuminarStateProxy* proxy);

} // namespace quor
