#pragma once

// XMP sidecars beside the copies a writer makes: the folder export files one task per copied master
// and per copied video, the Luminar export one per copied video, each right after the copy of the
// same file. The task finds the object in the coordinator's registries, builds
// its metadata container and writes the container's XMP packet beside the copy, named after the
// copy's final name (a copy that had to take another name gets a matching sidecar).
//
// A sidecar never overwrites anything: it is created exclusively. When two copies in one folder share
// a stem (a RAW+JPEG pair, a photo and its video), the export plans which of them keeps the plain name
// "<stem>.xmp" (a raw file first) and gives the others the second name "<file name>.xmp"
// ("IMG_0042.JPG.xmp"); a plain name found taken at run time falls back to the second name too. The
// plan names the photos whose copies keep the plain name ahead of a sidecar's (`plainNameBefore`): it
// takes the plain name after all when none of their copies could be made (sidecarNamingAfter), so that
// a JPEG whose RAW's copy failed keeps the plain name the RAW leaves.
//
// A sidecar goes beside the copy its photo's copy made (WrittenPhoto::copy()), into the folder the
// run's destination handed that copy, reached the same way (no folder on the way to it may lead out of
// the destination); when the copy failed, there is none.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class WrittenPhoto;
class XMPPacketWriter;

enum class SidecarNaming {
    plain,        // "<name without extension>.xmp"
    fullFileName, // "<name with extension>.xmp"
};

// The sidecar name of a copy named `copyFileName`; nothing for a name that takes no extension (an
// empty name). Like the copy's own name it stays within 255 bytes: the stem is cut on a character
// boundary, and the copy's extension (second name) and ".xmp" are kept.
std::optional<std::string> sidecarFileName(const std::string& copyFileName, SidecarNaming naming);

// The packet of `container` holding the capture time the run writes for `photo` (the folder it lies in
// and the report's rows say the same): the container's own date where it is that very wall clock in
// that very zone and of that precision (it may say more: a fraction of a second), else that time (the
// wall clock, with its zone's designator where the source records one, the day alone for a day-only
// date), and no date where none is written. Null `photo`, or a packet writer that is not the metadata
// container (a test's): `container` as it is.
std::shared_ptr<const XMPPacketWriter> withWrittenTime(std::shared_ptr<const XMPPacketWriter> container,
                                                       const WrittenPhoto* photo);

// The name a sidecar planned as `planned` takes once the copies of `plainNameBefore` ran: the plain
// one when every one of them could not be made (a copy not run yet keeps the name it was planned).
SidecarNaming sidecarNamingAfter(const std::vector<const WrittenPhoto*>& plainNameBefore,
                                 SidecarNaming planned);

class FoldersMasterXMPCreationTask final : public FileBasedCoordinatorTask {
public:
    FoldersMasterXMPCreationTask(std::filesystem::path fromPath, std::string masterUuid,
                                 const WrittenPhoto* photo, SidecarNaming naming = SidecarNaming::plain)
        : fromPath(std::move(fromPath)), masterUuid(std::move(masterUuid)), photo(photo), naming(naming) {}

    std::filesystem::path fromPath; // the master's file in the source
    std::string masterUuid;
    // The photo whose copy the sidecar goes beside.
    const WrittenPhoto* photo = nullptr;
    SidecarNaming naming = SidecarNaming::plain;
    // The photos whose copies keep the plain name ahead of this one (the second name's reason).
    std::vector<const WrittenPhoto*> plainNameBefore;

    std::string description() const override { return "FoldersMasterXMPCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::sidecar, fromPath.string());
    }
    // Writes the sidecar from the master version's metadata (the master's own when the reader lists no
    // master version). Nothing is written for an unknown master, one without metadata or one whose copy
    // was not made. Throws FileTaskError when the sidecar cannot be written.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

class FoldersVideoXMPCreationTask final : public FileBasedCoordinatorTask {
public:
    FoldersVideoXMPCreationTask(std::filesystem::path fromPath, std::string videoUuid,
                                const WrittenPhoto* photo, SidecarNaming naming = SidecarNaming::plain)
        : fromPath(std::move(fromPath)), videoUuid(std::move(videoUuid)), photo(photo), naming(naming) {}

    std::filesystem::path fromPath;
    std::string videoUuid;
    const WrittenPhoto* photo = nullptr;
    SidecarNaming naming = SidecarNaming::plain;
    std::vector<const WrittenPhoto*> plainNameBefore;

    std::string description() const override { return "FoldersVideoXMPCreationTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::file(TaskSubject::Kind::sidecar, fromPath.string());
    }
    // As the master task, from the video's own metadata.
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
};

} // namespace quor
