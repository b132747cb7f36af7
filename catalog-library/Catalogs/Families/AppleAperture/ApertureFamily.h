#pragma once

// The registry rows of Aperture libraries (and those the Photos migration left behind): recognised and
// described; no reader or writer yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> apertureRows();

} // namespace quor::catalog_families
