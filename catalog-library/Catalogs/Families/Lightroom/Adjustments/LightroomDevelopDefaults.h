#pragma once

// The fixed develop-settings texts a new Lightroom Classic catalog gets, by the catalog-format
// generation the writer targets: the default develop settings of a version without adjustments,
// the default before-settings of the generations v9 and v8, and the Camera Raw and process
// versions written into a composed text. The texts are Lightroom's own defaults byte for byte
// (keys in ascending order, entries joined by ",\n", no indentation).

#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRLibraryVersion.h"

#include <optional>
#include <string_view>

namespace quor {

namespace lightroom_develop {

// The texts themselves: before settings (2268 characters), develop settings of Camera Raw 12.2
// (1603) and 13.1 (1672).
extern const std::string_view defaultBeforeSettingsText_11_3;
extern const std::string_view defaultDevelopSettingsText_12_2;
extern const std::string_view defaultDevelopSettingsText_13_1;

// v10: the 13.1 text; v9 and v8: the 12.2 text.
std::string_view defaultDevelopSettingsText(LRLibraryVersion version);
// v10: none; v9 and v8: the before-settings text.
std::optional<std::string_view> defaultBeforeSettingsText(LRLibraryVersion version);
// "13.1", "12.2", "11.3" for v10, v9, v8.
std::string_view cameraRawVersion(LRLibraryVersion version);
// "11.0" for every generation.
std::string_view processVersion(LRLibraryVersion version);

} // namespace lightroom_develop
} // namespace quor
