#include "app/src/UI/Conversion/CatalogCreatorTable.h"

namespace quor {

std::shared_ptr<CatalogCreator> makeCatalogCreator(CatalogType destination,
                                                   const CatalogCreatorOptions& options) {
    // The options belong to one destination kind; options of another kind make no writer.
    if (options.catalogType != destination)
        return nullptr;
    auto creator = quor::makeCatalogCreator(options);
    return creator ? *creator : nullptr;
}

} // namespace quor
