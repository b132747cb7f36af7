#pragma once

// Which writer the application creates for a destination kind. Lightroom, Apple Photos, Capture One
// and the three Luminar kinds have writers of their own; the folder tree has the folder writer. A
// kind whose writer is not built into this program, and every other kind (Capture One sessions and
// Luminar Neo included), gives no writer.

#include "catalog-library/Catalogs/CatalogType.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"

#include <memory>

namespace quor {

// The writer for `destination` made from `options`; null when the kind has no writer here or the
// writer refuses the options (they are not of its own type).
std::shared_ptr<CatalogCreator> makeCatalogCreator(CatalogType destination, const CatalogCreatorOptions& options);

} // namespace quor
