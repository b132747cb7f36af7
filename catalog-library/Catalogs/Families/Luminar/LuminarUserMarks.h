#pragma once

// The user's marks of an image as a Luminar catalog stores them (image_user_attributes): the flag in
// `marker` (1 picked, 2 rejected) and the colour label in `color` (1 red, 2 yellow, 3 green, 4 blue,
// 5 purple), 0 being none: one table each, a case standing at the index it is stored as. A stored
// value without a case reads as none.

#include "catalog-library/Catalogs/Model/CatalogCounts.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quor::luminar_user_marks {

inline constexpr std::array<PhotoStatusFlag, 3> flagsByMarker{PhotoStatusFlag::none, PhotoStatusFlag::picked,
                                                              PhotoStatusFlag::rejected};
inline constexpr std::array<PhotoColorTag, 6> tagsByColor{PhotoColorTag::unset,  PhotoColorTag::red,
                                                          PhotoColorTag::yellow, PhotoColorTag::green,
                                                          PhotoColorTag::blue,   PhotoColorTag::purple};

// The case a stored value names; the table's first (none) for a value without one.
template <class Case, std::size_t count>
constexpr Case caseOf(const std::array<Case, count>& cases, std::int64_t stored) {
    return stored >= 0 && stored < static_cast<std::int64_t>(count) ? cases[static_cast<std::size_t>(stored)]
                                                                    : cases[0];
}

} // namespace quor::luminar_user_marks
