#pragma once

// The copy of an asset's original into the library's own store (media embedded): the file goes to
// "originals/<P>/<U>.<ext>", U the asset's new UUID, which is how Photos finds it, so the copy keeps
// that name or fails (a taken name is never exchanged for another), with the raw file of a kept
// RAW+JPEG pair beside it under the same stem, both or neither. Each asset of a master has an original
// of its own there: what the copy made is written down on the photo (WrittenPhotos::noteCopy) as its
// own copy for the asset of its master's own version (or a video's), as that version's copy of its
// own for any other; the asset's resource task reads it, and keeps the asset as a reference to its
// source's file when the copy failed.

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"

#include <string>

namespace quor {

class NewApplePhotosOriginalCopyTask final : public FileBasedCoordinatorTask {
public:
    // The original of `photo`'s asset for `version` (null: its own version's, or a video's), copied as
    // `name` into `folder` of the library's originals.
    NewApplePhotosOriginalCopyTask(std::string fromPath, DestinationFolder folder, std::string name,
                                   const WrittenPhoto& photo, const VersionDefinition* version = nullptr);

    // The copy itself: never renamed, its outcome written down on the photo.
    FileKitCopyItemTask copy;

    std::string description() const override { return copy.description(); }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override {
        return copy.subject(source);
    }
    std::string debugDescription() const override { return copy.debugDescription(); }
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override {
        return copy.run(context, coordinator);
    }
};

} // namespace quor
