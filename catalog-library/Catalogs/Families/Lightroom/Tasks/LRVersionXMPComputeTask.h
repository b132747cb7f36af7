#pragma once

// Just before the chunk of the database phase that may reach the version's database task, makes the
// version's metadata container and its compact XMP packet and leaves both in the coordinator's data
// store, where that task takes them. Up to five run at once; they read the version registry (not
// written while they run) and write the store only through its lock.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <string>

namespace quor {

class LRVersionXMPComputeTask final : public ConcurrentCoordinatorTask {
public:
    explicit LRVersionXMPComputeTask(std::string versionUuid) : versionUuid(std::move(versionUuid)) {}

    const std::string versionUuid;

    // "LRVersionXMPComputeTask".
    std::string description() const override;
    // "LRVersionXMPCompute for uuid '<uuid>'".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Stores the container (null when none can be made, logged) and, with a container, the packet.
    // Throws CatalogCreatorError::cannotCreateXMP for a version that is not registered, storing
    // nothing.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
    // The version's tasks are filed after it and release what it stored, so it runs with their chunk.
    bool feedsLaterTasksOnly() const override { return true; }
};

} // namespace quor
