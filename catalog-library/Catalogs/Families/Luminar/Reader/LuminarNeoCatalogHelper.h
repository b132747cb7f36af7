#pragma once

// The reader of Luminar Neo catalogs (".luminarneo"): the Luminar reader, except that it copies the
// database only while Luminar Neo runs with this catalog open (or cannot tell which one it has open),
// forceCopy included, and asks Luminar Neo whether the catalog is open.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "core/Base/Error.h"

#include <string_view>

namespace quor {

// The Neo reader's own errors: none is raised yet.
class LuminarNeoError : public Error {
public:
    static std::string_view errorDomain() { return "QuorCatalogKit.LuminarNeoError"; }

private:
    LuminarNeoError() = delete;
};

class LuminarNeoCatalogHelper : public LuminarCatalogHelper {
public:
    bool shouldCopyDatabase(CatalogLoadingHint hint) override;
};

} // namespace quor
