// expect: refused Record::versionName hides VideoVersionDefinition::versionName\(\)
// A record class nested in a reader that is no entity itself.
#pragma once

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <vector>

namespace quor {

class PlantedVideoReader {
public:
    struct Record : public VideoVersionDefinition {
        std::string _uuid;
        std::optional<std::string> versionName = std::nullopt;

        std::string uuid() const override { return _uuid; }
        bool isMasterVersion() const override { return false; }
    };

    std::vector<Record> records;
};

} // namespace quor
