#pragma once

// The XMP sidecar written beside a master copied into a new Lightroom catalog's folders: the metadata
// of the master's own version (the master's when the source has none), as an indented packet. It is a
// new file, made only beside the copy this run made of its master, never over anything at its name
// (a user's file, another master's sidecar) and never through a link.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <optional>
#include <string>

namespace quor {

class LRMasterXmpFileCreationTask final : public FileBasedCoordinatorTask {
public:
    LRMasterXmpFileCreationTask(std::string masterUuid, std::optional<std::string> path,
                                std::optional<std::string> copyName = std::nullopt)
        : masterUuid(std::move(masterUuid)), path(std::move(path)), copyName(std::move(copyName)) {}

    const std::string masterUuid;
    const std::optional<std::string> path;
    // The name of the master's copy in the sidecar's folder: under a run's claim the sidecar is written
    // only while that copy is the one the run made.
    const std::optional<std::string> copyName;

    std::string description() const override { return "LRMasterXmpFileCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Succeeds without writing for a master the coordinator does not know, one without metadata, a
    // task without a path, or a copy the run did not make (its copy's failure is the report's row);
    // throws CatalogCreatorError::failedToRunTask when the file cannot be written, a file or link at
    // its name included (kept as it is, and the reason says so).
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

} // namespace quor
