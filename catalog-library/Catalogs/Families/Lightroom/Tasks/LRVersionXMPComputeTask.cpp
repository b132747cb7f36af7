#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVersionXMPComputeTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Metadata/MetaContainer.h"

namespace quor {

std::string LRVersionXMPComputeTask::description() const {
    return "LRVersionXMPComputeTask";
}

std::string LRVersionXMPComputeTask::debugDescription() const {
    return "LRVersionXMPCompute for uuid '" + versionUuid + "'";
}

TaskResultPtr LRVersionXMPComputeTask::run(CoordinatorTaskContext& /*context*/,
                                           ConversionCoordinator& coordinator) {
    const auto version = coordinator.source().version(versionUuid);
    if (!version)
        throw CatalogCreatorError::cannotCreateXMP("versionDefinition cannot be retrieved from " +
                                                   versionUuid);
    std::shared_ptr<const MetaContainer> container = makeMetaContainer(*version, false);
    coordinator.setValue(lr_version_rows::metaKey(versionUuid), container);
    if (!container) {
        QUOR_CATALOG_LOG(LogLevel::error, "run(with:coordinator:)",
                         "XMP String cannot be build from meta container");
        return BasicTaskResult::defaultSuccess();
    }
    coordinator.setValue(lr_version_rows::xmpKey(versionUuid), container->xmpPacket(true));
    return BasicTaskResult::defaultSuccess();
}

} // namespace quor
