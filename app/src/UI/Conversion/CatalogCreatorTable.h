#pragma once

// Which writer the application creates for a destination kind: the one the kind's family registry
// row makes. A kind whose writer is not built into this program gives no writer.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <memory>

namespace quor {

// The writer for `destination` made from `options`; null when the kind has no writer here or the
// writer refuses the options (they are not of its own type).
std::shared_ptr<CatalogCreator> makeCatalogCreator(CatalogType destination,
                                                   const CatalogCreatorOptions& options);

} // namespace quor
