// expect: refused PlantedTemplateMaster::thumbnailPath hides MasterDefinition::thumbnailPath\(\)
// A class template deriving from an interface.
#pragma once

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

namespace quor {

template <class Row>
class PlantedTemplateMaster : public MasterDefinition {
public:
    Row row;
    std::optional<std::string> thumbnailPath;

    std::string uuid() const override { return row.uuid; }
    std::optional<std::string> fileName() const override { return row.name; }
    std::optional<std::string> masterPath() const override { return row.path; }
    bool isTrulyRaw() const override { return false; }
};

} // namespace quor
