#pragma once

// One preview picture of a version inside the library being written (a derivative or an edit's
// render): the best stored preview of the source, else a picture made from the version's thumbnail
// or from its master file, whatever the master's size, dimmed under a short text, else the catalog
// library's placeholder picture. A file already at the path is never replaced, and a JPEG that
// cannot be written falls back to the placeholder. The placeholder of a photo whose master file is
// not on this machine (kept as a reference) is what the reference means: an information row of the
// report, not a failed step.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class ConversionCoordinator;
class VersionDefinition;

class NewApplePhotosCopyPreviewTask final : public FileBasedCoordinatorTask {
public:
    // The preview of `version` written at `place`, a folder the run's destination hands out and the
    // file's name there.
    NewApplePhotosCopyPreviewTask(std::shared_ptr<const VersionDefinition> version, DestinationPlace place,
                                  bool reportsPlaceholder = true)
        : version(std::move(version)), place(std::move(place)), reportsPlaceholder(reportsPlaceholder) {}

    // What the run needs, let go once the task ran (a task runs once): the coordinator keeps every
    // task until the conversion ends, and a library of many photos has one or two of these per photo.
    std::shared_ptr<const VersionDefinition> version;
    DestinationPlace place;
    // Whether a placeholder written here is reported: a version's second picture (its render) gets
    // the same picture as its derivative, whose task reports it, so that a photo is reported once.
    const bool reportsPlaceholder;

    std::string description() const override { return "New Apple photo Preview creation"; }
    std::string debugDescription() const override {
        return "New Apple photo preview creation at " + place.path().string();
    }
    // The photo whose preview it is, by its version's or its file's name: kept from its version when
    // the task fails, as the version is let go once it ran.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;

    // A stored preview written counts one preview; a picture made from the thumbnail or the master
    // is a success that counts none; the placeholder is a failure that names the file (a success
    // when it is not reported), and of a master whose file is not on this machine a success noting
    // the photo for the report. Nothing is done without a version.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

private:
    TaskResultPtr writePreview(ConversionCoordinator& coordinator) const;
    // The photo's name, kept only by a task that failed.
    std::string _failedPhotoName;
};

// The previews of the next preview tasks are made and written on workers while the runner's thread
// runs the tasks before them: after this no further one is begun, and those under way are waited for.
// The export calls it before it returns, whatever ended it, so that nothing is written once the run
// has ended (and, for a run that failed or was cancelled, taken back what it made).
void finishPreviewsAhead(ConversionCoordinator& coordinator);

} // namespace quor
