#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"

// The oldest catalogs the reader's statements fit: Lightroom 3's (database version "0300025"). An
// older catalog is refused at load with its version; one that names no version is read.

namespace quor {

void LightroomCatalogHelper::requireSupportedDatabaseVersion() {
    const auto value = variableValue("Adobe_DBVersion");
    if (!value)
        return;
    const auto* text = std::get_if<std::string>(&value->storage());
    if (!text)
        return;
    const auto version = appVersion(*text);
    if (!version || version->major >= minimumSupportedMajorVersion)
        return;
    QUOR_CATALOG_LOG(LogLevel::severe, "performLoad(withHint:)",
                     "The Lightroom catalog '{}' has the database version {}, older than the reader reads",
                     getCatalogName(), *text);
    throw CatalogError::unsupportedVersion(*text);
}

} // namespace quor
