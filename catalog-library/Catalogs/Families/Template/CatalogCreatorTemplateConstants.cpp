/*
 * Lists the keys of the template writer's four localized names, built once on the first call and
 * shared by later callers.
 */
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateConstants.h"

namespace quor {

const std::vector<std::string_view>& CatalogCreator_TemplateConstants::localizedKeys() {
    static const std::vector<std::string_view> keys{
        BRONTAVEL_IMPORT_FOLDER.key, EXACT_CONVERSION_COLLECTION.key, APPROX_CONVERSION_COLLECTION.key,
        LOSSY_CONVERSION_COLLECTION.key};
    return keys;
}

} // namespace quor
