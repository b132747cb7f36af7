// expect: refused PlantedVersion::captureDate hides VersionDefinition::captureDate\(\)
// A version record keeping its capture date in a member named like the interface's query: callers of
// captureDate() through the interface get "nothing".
#pragma once

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

namespace quor {

class PlantedVersion final : public VersionDefinition {
public:
    std::string _uuid;
    std::optional<Date> captureDate;

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterPath() const override { return std::nullopt; }
    bool isMasterVersion() const override { return true; }
};

} // namespace quor
