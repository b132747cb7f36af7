#pragma once

// The registry rows of Capture One catalogs and sessions: recognised and described; no reader or writer yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> captureOneRows();

} // namespace quor::catalog_families
