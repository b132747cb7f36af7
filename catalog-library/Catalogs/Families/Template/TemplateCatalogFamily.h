#pragma once

// The template family's registry row: what a new family writes into its <Family>Family.cpp. The
// template has no catalog kind of its own, so its test
// puts the row in force for a kind that has neither reader nor writer (catalog_families::
// ScopedFamilies over builtInWithTemplate()).

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <vector>

namespace quor {

// The row, standing for `standIn`.
CatalogFamily templateCatalogFamily(CatalogType standIn);
// The built-in rows with the stand-in's row replaced by the template's.
std::vector<CatalogFamily> builtInWithTemplate(CatalogType standIn);

} // namespace quor
