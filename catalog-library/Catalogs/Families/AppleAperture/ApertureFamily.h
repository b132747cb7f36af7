#pragma once

// The registry rows of Aperture libraries (and those the Photos migration left behind): recognised and
// described, with the application's descriptor; no reader or writer in the rows yet.

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor::catalog_families {

std::vector<CatalogFamily> apertureRows();

} // namespace quor::catalog_families
