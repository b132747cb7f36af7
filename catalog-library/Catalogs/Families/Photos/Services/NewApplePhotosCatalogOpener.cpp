/*
 * Turns down each request for an opener, leaving an info-level log line as the only trace.
 */
#include "catalog-library/Catalogs/Families/Photos/Services/NewApplePhotosCatalogOpener.h"

#include "catalog-library/CatalogLog.h"

namespace quor {

std::optional<NewApplePhotosCatalogOpener> NewApplePhotosCatalogOpener::make(const std::string&) {
    QUOR_CATALOG_LOG(LogLevel::info, "init(forContentAtPath:)",
                     "The saved state of the Photos application cannot be read on this system");
    // Empty whatever the path, so callers must test the result before using it.
    return std::nullopt;
}

} // namespace quor
