#pragma once

// One preview picture of a version inside the library being written (a derivative or an edit's
// render): the best stored preview of the source, else the version's thumbnail dimmed under a short
// text, else the catalog library's placeholder picture. A file already at the path is never
// replaced, and a JPEG that cannot be written falls back to the placeholder.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <memory>
#include <string>

namespace quor {

class VersionDefinition;

class NewApplePhotosCopyPreviewTask final : public FileBasedCoordinatorTask {
public:
    NewApplePhotosCopyPreviewTask(std::shared_ptr<const VersionDefinition> version,
                                  std::string destinationPath)
        : version(std::move(version)), destinationPath(std::move(destinationPath)) {}

    const std::shared_ptr<const VersionDefinition> version;
    const std::string destinationPath;

    std::string description() const override { return "New Apple photo Preview creation"; }
    std::string debugDescription() const override {
        return "New Apple photo preview creation at " + destinationPath;
    }

    // A stored preview written counts one preview; the dimmed thumbnail and the placeholder are
    // failures that name the file. Nothing is done without a version.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

} // namespace quor
