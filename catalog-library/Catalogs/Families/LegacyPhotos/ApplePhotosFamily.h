#pragma once

// The registry rows of the legacy Photos library layout: recognised through a "photoslibrary" package's
// version; its reader lists masters, versions and import sessions.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> legacyPhotosRows();

} // namespace quor::catalog_families
