#pragma once

// The XMP sidecar written beside a master copied into a new Lightroom catalog's folders: the metadata
// of the master's own version (the master's when the source has none), as an indented packet. An
// existing regular file at the path is replaced; a symbolic link there is refused, so the write never
// lands outside the destination.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <optional>
#include <string>

namespace quor {

class LRMasterXmpFileCreationTask final : public FileBasedCoordinatorTask {
public:
    LRMasterXmpFileCreationTask(std::string masterUuid, std::optional<std::string> path)
        : masterUuid(std::move(masterUuid)), path(std::move(path)) {}

    const std::string masterUuid;
    const std::optional<std::string> path;

    std::string description() const override { return "LRMasterXmpFileCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Succeeds without writing for a master the coordinator does not know, one without metadata, or a
    // task without a path; throws CatalogCreatorError::failedToRunTask when the file cannot be written.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

} // namespace quor
