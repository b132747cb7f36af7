#pragma once

// The copy of an asset's original into the library's own store (media embedded): the file goes to
// "originals/<P>/<U>.<ext>", U the asset's new UUID, which is how Photos finds it, so the copy keeps
// that name or fails (a taken name is never exchanged for another), with the raw file of a kept
// RAW+JPEG pair beside it under the same stem, both or neither. Each asset of a master has an original
// of its own there, so what the copy made is written down (CopiedFiles) under the asset's reference
// (the version's or video's uuid), not the photo's: the asset's resource task reads it and keeps the
// asset as a reference to its source's file when the copy failed.

#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"

#include <string>

namespace quor {

class NewApplePhotosOriginalCopyTask final : public FileBasedCoordinatorTask {
public:
    NewApplePhotosOriginalCopyTask(std::string fromPath, std::string toPath, std::string assetReference);

    // The copy itself: never renamed, no photo of its own (its outcome is this task's to write down).
    FileManagerCopyItemTask copy;
    // The uuid of the version or video whose asset the original is.
    std::string assetReference;

    std::string description() const override { return copy.description(); }
    std::optional<TaskSubject> subject(const SourceCatalog& source) const override {
        return copy.subject(source);
    }
    std::string debugDescription() const override { return copy.debugDescription(); }
    // The copy's result; what it made (or that it failed) is written down under the asset's
    // reference, also when it throws.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

} // namespace quor
