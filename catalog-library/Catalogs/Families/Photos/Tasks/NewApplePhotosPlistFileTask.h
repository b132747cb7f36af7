#pragma once

// The adjustment plist of one edited version, "resources/renders/<P>/<U>.plist": the version's
// neutral adjustments as a Photos adjustment document (JSON, raw DEFLATE under "adjustmentData")
// beside the five keys that name the editor, the format and the edit's time. The file is written to
// a new temporary file in its folder and renamed into place, so a reader sees the old file or the
// whole new one, and a link at the path is replaced, never followed. The task does not create
// folders.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class CatalogObject;
class VersionDefinition;

class NewApplePhotosPlistFileTask final : public TypedRunnableTask<NewApplePhotosTaskContext> {
public:
    // The plist written at `place`, a folder the run's destination hands out and the file's name there.
    NewApplePhotosPlistFileTask(std::shared_ptr<const CatalogObject> objectCatalog, DestinationPlace place,
                                std::optional<std::int64_t> originalOrientationValue)
        : objectCatalog(std::move(objectCatalog)), place(std::move(place)),
          originalOrientationValue(originalOrientationValue) {}

    // The version whose edit is written (anything else writes nothing).
    const std::shared_ptr<const CatalogObject> objectCatalog;
    const DestinationPlace place;
    // The EXIF orientation of the master's rotation; only logged.
    const std::optional<std::int64_t> originalOrientationValue;

    std::string description() const override { return "New Apple photo Plist creation"; }
    std::string debugDescription() const override;
    // The edits of the photo, by its version's or its file's name.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;

    // Success without counts, also for an object that is no version. Throws what the document builder
    // throws.
    TaskResultPtr runTask(NewApplePhotosTaskContext& context, ConversionCoordinator& coordinator) override;

    // The version's document as compact JSON.
    std::string getAdjustemtData(const NewApplePhotosTaskContext& context,
                                 const VersionDefinition& version) const;
    // The document itself: the fixed version record, the master's size and orientation, and one
    // operation per neutral group that carries over, in the order crop, white balance, tone, curves,
    // colour, black and white, sharpening, noise reduction. A group whose mapping model fails to
    // predict is left out (logged).
    static PHAdjustmentContainer adjustmentContainer(const NewApplePhotosTaskContext& context,
                                                     const VersionDefinition& version);
    // The EXIF orientation (1…8) of a version turned by `quarterTurns` clockwise after the flip: the
    // image is mirrored first, then turned, so a turn with a mirror gives 5 or 7.
    static std::int64_t orientation(int quarterTurns, FlipType flip);
};

} // namespace quor
