#pragma once

// The XMP sidecar written beside a master copied into a new Lightroom catalog's folders: the metadata
// of the master's own version (the master's when the source has none), as an indented packet, with the
// capture time the run writes for the photo. Its place was taken with the copy, under the stem the copy
// took (FileManagerCopyItemTask::companions: an empty file of the run's), and the sidecar is written
// into it through its own descriptor, on every disk; one that cannot be written is taken back (no empty
// sidecar is left) and fails the task. Nothing is ever written over a file the run did not make, nor
// through a link.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <optional>
#include <string>

namespace quor {

class WrittenPhoto;

class LRMasterXmpFileCreationTask final : public FileBasedCoordinatorTask {
public:
    LRMasterXmpFileCreationTask(std::string masterUuid, const WrittenPhoto* photo)
        : masterUuid(std::move(masterUuid)), photo(photo) {}

    const std::string masterUuid;
    // The photo whose copy the sidecar is beside (its copy's outcome names the sidecar's place).
    const WrittenPhoto* const photo;

    std::string description() const override { return "LRMasterXmpFileCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override;

    // Succeeds without writing for a master the coordinator does not know or whose copy the run did
    // not make (its copy's failure is the report's row); one without metadata takes its place back.
    // Throws CatalogCreatorError::failedToRunTask when the place cannot be written (it is not the
    // run's file as the run left it, or the disk fails).
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

} // namespace quor
