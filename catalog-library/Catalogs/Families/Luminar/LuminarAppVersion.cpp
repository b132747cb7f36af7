/*
 * Converts a LuminarAppVersion to and from its raw number and gives the fixed names of its catalog
 * files, without any state.
 */
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"

#include "catalog-library/Catalogs/Model/DenseEnumeration.h"

namespace quor::luminar_app_version {

std::optional<LuminarAppVersion> fromRawValue(std::int64_t rawValue) {
    // The 3 is the number of enumerators and has to change together with the enumeration.
    return dense_enumeration::fromRawValue<LuminarAppVersion, 3>(rawValue);
}

std::int64_t rawValue(LuminarAppVersion version) {
    // No range check: an out-of-range value passes through unchanged.
    return static_cast<std::int64_t>(version);
}

std::string_view catalogExtension(LuminarAppVersion version) {
    return perVersion<std::string_view>(version, "luminar", "luminarai", "luminarneo");
}

std::string_view templateBaseName(LuminarAppVersion version) {
    return perVersion<std::string_view>(version, "L4CatalogBase_v121", "LAICatalogBase_v124",
                                        "LNeoCatalogBase_v124");
}

std::string templateCatalogFileName(LuminarAppVersion version) {
    return std::string(templateBaseName(version)) + "." + std::string(catalogExtension(version));
}

} // namespace quor::luminar_app_version
