#pragma once

// The registry rows of iView MediaPro and Phase One MediaPro catalogs: recognised and described; no reader
// yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> iViewRows();

} // namespace quor::catalog_families
