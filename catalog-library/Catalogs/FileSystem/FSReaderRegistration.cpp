/*
 * Registers a maker for FileSystem locations that passes the path, as a string, and the caller's
 * configuration on to FinderCatalogHelper::make; the lambda captures nothing, so it depends on no
 * outside state.
 */
#include "catalog-library/Catalogs/FileSystem/FSReaderRegistration.h"

#include "catalog-library/Catalogs/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/FileSystem/Finder/FinderCatalogHelper.h"

namespace quor {

void registerFileSystemReader()
{
    CatalogHelperFactory::registerReader(
        CatalogType::FileSystem,
        [](const std::filesystem::path& location,
           const CatalogHelperConfiguration& configuration) -> std::shared_ptr<CatalogHelper> {
            return FinderCatalogHelper::make(location.string(), configuration);
        });
}

} // namespace quor
