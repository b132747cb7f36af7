/*
 * Tests that something exists at the path before constructing; a missing path gives nullopt.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureCatalogOpener.h"

namespace quor {

std::optional<ApertureCatalogOpener> ApertureCatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(ApertureCatalogOpener(path)) : std::nullopt;
}

} // namespace quor
