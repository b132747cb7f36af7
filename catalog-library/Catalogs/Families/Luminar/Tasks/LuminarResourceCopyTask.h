#pragma once

// Copies one file an edit state names (a texture, a sky image) into the catalog's History/resources
// folder under the name the state uses. The flow files one task per distinct resource name in the
// file phase; a task copies only when an image history task that names the resource succeeded
// (luminar_resources::markWritten), and a name already present is not copied again.
//
// The source is outside input: it is copied only when it is a regular file (not reached through a
// link to a FIFO, a device or a socket), at most 256 MiB, and decodes as an image; otherwise a failed
// result names it and nothing is copied.

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

namespace luminar_resources {

// The largest resource file copied.
inline constexpr std::uintmax_t kMaxResourceBytes = 256ull * 1024 * 1024;

// Records in the coordinator's data store that a written history names the resource.
void markWritten(ConversionCoordinator& coordinator, const LuminarResourceToCopy& resource);
// Whether a written history names a resource of that name.
bool isWritten(const ConversionCoordinator& coordinator, const std::string& name);

} // namespace luminar_resources

class LuminarResourceCopyTask final : public TypedRunnableTask<LuminarTaskContext, FileBasedCoordinatorTask> {
public:
    // `resources`: the catalog's folder of resources, which the run's destination hands out.
    LuminarResourceCopyTask(LuminarResourceToCopy resource, DestinationFolder resources)
        : resource(std::move(resource)), resources(std::move(resources)) {}

    std::string description() const override { return "LuminarResourceCopyTask"; }
    // "LuminarResourceCopyTask for resource: Luminar resource '<name>' copied from: <path>".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        // By where it is: its name is the edit's own.
        return TaskSubject{TaskSubject::Kind::fileCopy, resource.originalPath};
    }
    // A failed result for a source that is refused; throws CatalogCreatorError::failedToRunTask when
    // the copy itself fails.
    TaskResultPtr runTask(LuminarTaskContext& context, ConversionCoordinator& coordinator) override;

    const LuminarResourceToCopy resource;
    const DestinationFolder resources;
};

} // namespace quor
