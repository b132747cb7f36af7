#include "catalog-library/Catalogs/Model/CatalogAppPreferences.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "platform/PropertyList/PropertyList.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace quor::catalog_app_preferences {

namespace fs = std::filesystem;

PropertyValue read(std::string_view fileName, std::string_view application) {
    const std::string reason =
        "The " + std::string(application) + " preferences object could not be accessed.";
    std::optional<fs::path> file;
    for (const auto& root : CatalogAppSettings::preferencesRoots()) {
        std::error_code error;
        if (fs::is_regular_file(root / fileName, error)) {
            file = root / fileName;
            break;
        }
    }
    if (!file)
        throw CatalogError::cannotResolvePath(reason);
    try {
        return PropertyList::readFile(*file);
    } catch (const PropertyListError& error) {
        if (error.reason() == PropertyListError::Reason::unreadable ||
            error.reason() == PropertyListError::Reason::limitExceeded)
            throw CatalogError::cannotResolvePath(reason);
        throw;
    }
}

void logCurrentCatalogFailure(std::string_view application) {
    QUOR_CATALOG_LOG(LogLevel::debug, "currentCatalogPaths()",
                     "Cannot determine the current {} library because of an error: {}", application,
                     describe(std::current_exception()));
}

} // namespace quor::catalog_app_preferences
