#pragma once

// The registry rows of Lightroom Classic catalogs: read, written and opened.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> lightroomRows();

} // namespace quor::catalog_families
