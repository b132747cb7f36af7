#pragma once

// A reader that knows the volumes its masters lie on, and how many masters each holds.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quor {

class HasVolumes : public virtual CatalogHelper {
public:
    // In the reader's order; each tells whether it was mounted here when the catalog was loaded.
    virtual std::vector<std::shared_ptr<FileVolume>> volumes() = 0;
    virtual std::int64_t masterCount(const FileVolume& volume) = 0;
};

} // namespace quor
