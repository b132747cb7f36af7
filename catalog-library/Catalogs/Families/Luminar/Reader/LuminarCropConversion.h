#pragma once

// The neutral crop of a Luminar edit state's crop description. Luminar stores the crop in the
// coordinates of the image as the file holds it, with the straightening angle beside it; the neutral
// crop is in the orientation the image is shown in, and a straightened crop's origin is carried into
// the frame of the straightened image.

#include <cstdint>

namespace quor {

struct CropAdjustment;
struct LuminarStateCropInfo;

// Sets `isEnabled`, `originalSize`, `newSize` and `origin` of `crop` from the description; the
// model, the synthetic flag and the constraint stay as given. `masterRotation` is in degrees: 90, 180
// and 270 turn the crop with the master, any other value counts as none. An angle above π is taken as
// the negative angle it stands for. A straightened crop's origin is rounded to whole pixels (halves
// away from zero); an unstraightened one keeps its fractions. Never fails.
void fillFromLuminarCrop(CropAdjustment& crop, const LuminarStateCropInfo& info, std::int64_t masterRotation);

} // namespace quor
