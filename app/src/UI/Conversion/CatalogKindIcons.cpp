/*
 * Looks up the registry row of a catalog kind and turns it into the names, bits and flags the
 * conversion screen draws with. Nothing is cached or kept here, so an answer changes only when its
 * row does.
 */
#include "app/src/UI/Conversion/CatalogKindIcons.h"

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

namespace quor {

std::int64_t viewTagBit(CatalogType type) {
    return catalog_families::of(type).viewTagBit;
}

std::int64_t shownViewTagBits() {
    std::int64_t bits = 0;
    // Or-ing keeps a bit that two kinds share, as Aperture and MigratedAperture do, set once;
    // adding could carry it into another kind's bit.
    for (const auto& row : catalog_families::all())
        if (row.showsTaggedControls)
            bits |= row.viewTagBit;
    return bits;
}

std::string_view applicationIconName(CatalogType type) {
    return catalog_families::of(type).applicationIconName.value_or(applicationFallbackIconName);
}

std::optional<BlackAndWhiteIconSource> blackAndWhiteIconSource(CatalogType type) {
    const auto& row = catalog_families::of(type);
    switch (row.blackAndWhiteIcon) {
    case CatalogBlackAndWhiteIcon::none:
        return std::nullopt;
    case CatalogBlackAndWhiteIcon::monochromeIcon:
        if (!row.monochromeIconName)
            return std::nullopt;
        return BlackAndWhiteIconSource{true, *row.monochromeIconName, {}};
    case CatalogBlackAndWhiteIcon::applicationImage:
        if (row.blackAndWhiteImageName)
            return BlackAndWhiteIconSource{false, *row.blackAndWhiteImageName, applicationFallbackIconName};
        // Without an image name the kind ends with the plain fallback icon below, whereas a
        // monochrome kind without a name gives no source.
        break;
    case CatalogBlackAndWhiteIcon::applicationIcon:
        break;
    }
    return BlackAndWhiteIconSource{false, applicationFallbackIconName, {}};
}

bool hasConversionDoneIcon(CatalogType type) {
    return catalog_families::of(type).hasConversionDoneIcon;
}

} // namespace quor
