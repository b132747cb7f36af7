#pragma once

// The template family's own part of its option set. It has no field of its own: the part only says
// that the option set is the template writer's. A new family puts the fields only its writer reads
// here (see docs/adding-a-family.md).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <string>

namespace quor {

struct CatalogCreatorOptions;

struct TemplateCatalogCreatorOptions {
    // The template writer's option set; `type` is the kind the template stands in for in its test.
    static CatalogCreatorOptions make(CatalogType type, std::string outputName, std::string outputFolderPath);

    bool operator==(const TemplateCatalogCreatorOptions&) const = default;
};

} // namespace quor
