#pragma once

// What every task of one Luminar export receives: the source's kind, the Luminar version written,
// the shared identifier generator, the folder holding the destination catalog and whether the
// adjustments go through the regression models.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <memory>
#include <string>

namespace quor {

class GenericEntityGenerator;

class LuminarTaskContext : public CoordinatorTaskContext {
public:
    LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                       std::shared_ptr<GenericEntityGenerator> entityGenerator, std::string catalogRootPath,
                       bool adjustDevelopSettingsUsingML);

    // "LuminarTaskContext with catalogRootPath='<root>', history path='<root>/History'".
    std::string description() const override;

    CatalogType sourceCatalogType;
    LuminarAppVersion appVersion;
    std::shared_ptr<GenericEntityGenerator> entityGenerator;
    std::string catalogRootPath;
    bool adjustDevelopSettingsUsingML;
};

} // namespace quor
