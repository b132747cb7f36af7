#pragma once

// The registry rows of the Luminar catalogs: recognised and described; no reader or writer yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> luminarRows();

} // namespace quor::catalog_families
