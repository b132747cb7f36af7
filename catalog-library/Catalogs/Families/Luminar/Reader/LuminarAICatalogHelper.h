#pragma once

// The reader of Luminar AI catalogs (".luminarai"): the Luminar reader, except that it copies the
// database only while Luminar AI runs with this catalog open (or cannot tell which one it has open),
// forceCopy included, and asks Luminar AI whether the catalog is open.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

namespace quor {

class LuminarAICatalogHelper : public LuminarCatalogHelper {
public:
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
};

} // namespace quor
