#pragma once

// Whether a reader over one catalog database reads a copy of it instead of the file itself: the rule
// the readers of applications that keep their catalog open while they run share.

#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"

namespace quor::database_copy {

// A copy when the load forces one, never when the load is to fail rather than copy, otherwise while
// the catalog's application may be writing it (`applicationHasItOpen()`, asked only then).
template <class IsOpen>
bool readsCopy(CatalogLoadingHint hint, IsOpen&& applicationHasItOpen) {
    switch (hint) {
    case CatalogLoadingHint::forceCopy:
        return true;
    case CatalogLoadingHint::failable:
        return false;
    case CatalogLoadingHint::standard:
        break;
    }
    return applicationHasItOpen();
}

} // namespace quor::database_copy
