#pragma once

// How the conversion screen and its panes name the pictures of a catalog kind, and the bit of a kind
// that a settings pane's control carries in its tag (the source kinds it applies to). Every answer is
// read from the kind's registry row (CatalogFamily, its application's side).

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quor {

// The bit of a kind; MigratedAperture shares Aperture's, Unknown has none (0).
std::int64_t viewTagBit(CatalogType type);
// The bits of the kinds whose tagged controls the settings panes show (showsTaggedControls).
std::int64_t shownViewTagBits();

// The application image of a kind's colour icon ("LightroomIcon", …; "Icon" for kinds without one).
std::string_view applicationIconName(CatalogType type);

// Where a kind's black-and-white icon comes from: the catalog library's picture of the kind, or an
// application image.
struct BlackAndWhiteIconSource {
    bool fromCatalogLibrary = false;
    std::string_view name;
    // The application image used when `name` is missing (empty: none).
    std::string_view fallback;
};
// None when the kind has no black-and-white picture (MigratedAperture).
std::optional<BlackAndWhiteIconSource> blackAndWhiteIconSource(CatalogType type);

// Whether a destination kind has a conversion badge.
bool hasConversionDoneIcon(CatalogType type);

// The application image that falls back for every missing application image.
inline constexpr std::string_view applicationFallbackIconName = "Icon";
// The badge drawn over the lower right corner of a converted catalog's picture.
inline constexpr std::string_view conversionOkImageName = "conversion-ok";

} // namespace quor
