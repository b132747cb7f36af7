/*
 * Declares the keys of the lens-correction parameters, their texts in Luminar's files and the two
 * functions that build the effect. The enumeration lets the code name a parameter with
 * compile-time checking, and the text table beside it supplies the string under which that
 * parameter is stored in the effect's map. Enumeration, table and the entry list in the
 * implementation have to be kept in step by hand.
 */
#pragma once

// The Optics sub-layer's one effect, "MIPLLensCorrectionEffect", that every Luminar AI state we write
// carries: 24 parameters, every value 0. Nothing of the source is carried into it.

#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"

#include <map>
#include <string>
#include <vector>

namespace quor {

// The order matters, because the texts below are listed in the same one. A new key needs its text
// at the matching place and an entry in lensCorrectionParameters(); the compiler does not report a
// forgotten entry.
enum class LensCorrectionParameterKey : std::uint8_t {
    Abdomen,
    AbdomenArea,
    Aspect,
    AutoCameraTransformCorrectionOn,
    AutoLensCorrectionOn,
    ChromaticAberrationB,
    ChromaticAberrationOn,
    ChromaticAberrationR,
    DefringeOn,
    Distortion,
    EnlargeEyes,
    Fisheye,
    Fisheye1,
    Fisheye2,
    Horizontal,
    OffsetX,
    OffsetY,
    Rotate,
    Scale,
    Shape,
    SlimFace,
    Vertical,
    Vignette,
    VignetteMidpoint
};

template <>
struct LuminarVocabularyTexts<LensCorrectionParameterKey> {
    // Four texts contain a space that the enumerator lacks, as in AbdomenArea and "Abdomen Area",
    // so a text cannot be derived from the enumerator's name. Too many texts fail to compile, but
    // one too few would compile and leave the last one empty.
    static constexpr std::array<std::string_view, 24> rawValues{"Abdomen",
                                                                "Abdomen Area",
                                                                "Aspect",
                                                                "AutoCameraTransformCorrectionOn",
                                                                "AutoLensCorrectionOn",
                                                                "ChromaticAberrationB",
                                                                "ChromaticAberrationOn",
                                                                "ChromaticAberrationR",
                                                                "DefringeOn",
                                                                "Distortion",
                                                                "Enlarge Eyes",
                                                                "Fisheye",
                                                                "Fisheye1",
                                                                "Fisheye2",
                                                                "Horizontal",
                                                                "OffsetX",
                                                                "OffsetY",
                                                                "Rotate",
                                                                "Scale",
                                                                "Shape",
                                                                "Slim Face",
                                                                "Vertical",
                                                                "Vignette",
                                                                "Vignette Midpoint"};
};

// Built anew on every call: callers may change their copy.
std::vector<LuminarEffect> lensCorrectionEffects();
// Keyed by the texts above, with one parameter for each enumerator.
std::map<std::string, LuminarEffectParameter> lensCorrectionParameters();

} // namespace quor
