#pragma once

// The colour profiles the image code converts between, made with lcms2 from their published
// primaries and tone curves (no profile file is read), and the description text of an ICC profile.

#include "core/Base/Bytes.h"

#include <optional>
#include <string>

namespace quor::imaging {

enum class NamedProfile { sRGB, displayP3, adobeRGB1998, genericGray };

// An lcms2 profile handle (cmsHPROFILE), made once and shared; never freed.
void* namedProfile(NamedProfile profile);

// The profile of ICC bytes, opened afresh (the caller closes it with closeProfile); nothing for bytes
// that are no valid profile.
void* openProfile(const Bytes& icc);
void closeProfile(void* profile);

// The English description of a profile ("sRGB IEC61966-2.1", "Display P3", …); nothing when the
// bytes are no profile or it has no description.
std::optional<std::string> profileDescription(const Bytes& icc);

} // namespace quor::imaging

namespace quor::imaging {

// A transform between two named profiles, made once and shared (safe to use from several threads at
// once: made without lcms2's one-pixel cache). `inputFormat` and `outputFormat` are lcms2 format words.
void* sharedTransform(NamedProfile from, NamedProfile to, unsigned inputFormat, unsigned outputFormat);
// Runs a transform made by sharedTransform or makeTransform over `pixels` pixels.
void runTransform(void* transform, const void* input, void* output, unsigned pixels);
// A transform from a profile opened with openProfile (made under the profiles' lock); freed with
// freeTransform.
void* makeTransform(void* from, NamedProfile to, unsigned inputFormat, unsigned outputFormat);
void freeTransform(void* transform);

} // namespace quor::imaging
