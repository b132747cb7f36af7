#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"

namespace quor::luminar_app_version {

std::optional<LuminarAppVersion> fromRawValue(std::int64_t rawValue) {
    switch (rawValue) {
    case 0:
        return LuminarAppVersion::luminar4;
    case 1:
        return LuminarAppVersion::luminarAI;
    case 2:
        return LuminarAppVersion::luminarNeo;
    default:
        return std::nullopt;
    }
}

std::int64_t rawValue(LuminarAppVersion version) {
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
