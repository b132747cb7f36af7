#pragma once

// The registry rows of iView MediaPro and Phase One MediaPro catalogs: recognised, described and read.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> iViewRows();

} // namespace quor::catalog_families
