#pragma once

// Burns a photo's GPS position into the EXIF data of a file a writer copies into the destination (a
// master or a preview), so that the destination application finds it in the file itself. The copy is
// written with its final bytes: filed right before the copy task of the same file, this task has
// exiftool write the burnt file from the source into the process's private temporary folder (never
// the source, never the destination), and the copy task copies that file into place, under the
// source's name, rights and times, whole as any copy is. No copy is rewritten afterwards, so no disk
// needs to exchange files for it. A burn that fails leaves the copy to be made of the source as it is,
// and its failed result names the photo.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Metadata/EXIF.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// The burnt file a copy is made of, shared by the burn and the copy task; removed with its last holder.
struct BurntSource {
    BurntSource() = default;
    BurntSource(const BurntSource&) = delete;
    BurntSource& operator=(const BurntSource&) = delete;
    ~BurntSource();
    // The burnt file goes (once its copy was made, or failed): a run of many photos would pile them up.
    void drop();

    // Empty until burnt (and when the burn failed or had nothing to write).
    std::filesystem::path path;
};

class ExifBurnGPSTask final : public FileBasedCoordinatorTask {
public:
    static constexpr std::string_view failureReason =
        "Metadata error [Failed to burn GPS data into image file]";

    // `planned` is where the copy is planned to go (the name the report gives the file); `burnt`
    // receives the burnt file for the copy task.
    ExifBurnGPSTask(EXIF::ExifGPS gps, std::string sourcePath, const DestinationPlace& planned,
                    std::shared_ptr<BurntSource> burnt)
        : gps(std::move(gps)), sourcePath(std::move(sourcePath)), destinationPath(planned.path().string()),
          burnt(std::move(burnt)) {}

    EXIF::ExifGPS gps;
    std::string sourcePath;
    // The planned place of the copy, as its path names it.
    std::string destinationPath;
    std::shared_ptr<BurntSource> burnt;

    // "ExifBurnGPSTask of GPS data: <position> to path: <path>" (both forms).
    std::string description() const override;
    // The copy whose position it writes.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::position, destinationPath);
    }
    // The default success, also without latitude or longitude (nothing burnt: the copy is the
    // source's). A missing source or a failed burn is logged at error level and answered as a failed
    // result named by the description; never throws.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

private:
    // Throws MetadataError (noSuchFileError, failedToWriteGPSData).
    void burn() const;
};

} // namespace quor
