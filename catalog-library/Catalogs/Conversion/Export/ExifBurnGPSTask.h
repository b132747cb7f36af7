#pragma once

// Burns a photo's GPS position into the EXIF data of a file a writer placed in the destination (a
// copied master or preview), so that the destination application finds it in the file itself. Filed
// right after the copy task of the same file, it runs after the copy in the file phase. The burnt
// file takes the copy's place whole or not at all: exiftool writes only a new file in the process's
// private temporary folder, whose bytes become a new file of the run's beside the copy, exchanged with
// the copy only once whole and only while the copy is the one the run made, as it left it. A burn that
// fails (a full disk, say) leaves the copy as it was, and its failed result names the photo.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Metadata/EXIF.h"

#include <optional>
#include <string>

namespace quor {

class DestinationClaim;

class ExifBurnGPSTask final : public FileBasedCoordinatorTask {
public:
    static constexpr std::string_view failureReason =
        "Metadata error [Failed to burn GPS data into image file]";

    ExifBurnGPSTask(EXIF::ExifGPS gps, std::string destinationPath)
        : gps(std::move(gps)), destinationPath(std::move(destinationPath)) {}

    EXIF::ExifGPS gps;
    std::string destinationPath;

    // "ExifBurnGPSTask of GPS data: <position> to path: <path>" (both forms).
    std::string description() const override;
    // The copy whose position it writes.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::position, destinationPath);
    }
    // The default success, also without latitude or longitude (nothing written). A missing file or a
    // failed write is logged at error level and answered as a failed result named by the description;
    // never throws.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

private:
    // Throws MetadataError (noSuchFileError, failedToWriteGPSData) or the claim's refusal.
    void burn(DestinationClaim* claim) const;
};

} // namespace quor
