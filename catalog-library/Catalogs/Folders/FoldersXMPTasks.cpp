/*
 * Writes XMP sidecars for copied masters and videos. Each task finds its object in the coordinator
 * by uuid, lets a factory build the metadata container and hands that to writeSidecar, which names
 * the sidecar after the copy, reserves the name and fills the file. The copy has to run first,
 * since the name it got is read from the collisions the coordinator recorded. A missing object,
 * factory or container ends as success without a sidecar.
 */
#include "catalog-library/Catalogs/Folders/FoldersXMPTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/FileCopying.h"
#include "catalog-library/QuorCatalogKit.h"
#include "catalog-library/Utils/XMPPacketWriter.h"
#include "core/Utils/Extensions/PathText.h"

#include <cerrno>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view sidecarFailure = "FileSystem error [Failed to write the XMP sidecar]";

// The file name the copy of `fromPath` got: the recorded one when the copy took another name.
std::string copyFileName(const fs::path& fromPath, const ConversionCoordinator& coordinator) {
    // The lookup uses the standardized source path, so a rename is found only if it was recorded
    // under that same form.
    if (const auto renamed = coordinator.collision(standardizedPath(fromPath.string())))
        return renamed->filename().string();
    return fs::absolute(fromPath).lexically_normal().filename().string();
}

TaskResultPtr writeSidecar(const fs::path& fromPath, const fs::path& toFolder, SidecarNaming naming,
                           const XMPPacketWriter& container, const ConversionCoordinator& coordinator) {
    const std::string copyName = copyFileName(fromPath, coordinator);
    const auto name = sidecarFileName(copyName, naming);
    // A copy without a usable sidecar name is logged and counted as success, so it does not fail
    // the task.
    if (!name) {
        QUOR_CATALOG_LOG(LogLevel::warning, "run(with:coordinator:)", "No sidecar name can be made for '{}'", copyName);
        return BasicTaskResult::defaultSuccess();
    }
    // Built before a name is reserved, so an exception here leaves no reservation behind.
    const std::string packet = container.xmpPacket(false);
    FreeNameRegistry names;
    ReservedFile reserved;
    try {
        reserved = names.reserve(toFolder, *name, false, sidecarFailure);
    } catch (const FileTaskError&) {
        // The longer name is tried only when the plain one exists in the folder: with IMG_1.CR2
        // and IMG_1.JPG both asking for IMG_1.xmp, the second gets IMG_1.JPG.xmp. Other failures
        // are rethrown, since a different name would not cure them.
        const auto second = sidecarFileName(copyName, SidecarNaming::fullFileName);
        if (naming != SidecarNaming::plain || !second || !fs::exists(toFolder / *name))
            throw;
        QUOR_CATALOG_LOG(LogLevel::info, "run(with:coordinator:)",
                         "The sidecar name {} is taken; the sidecar of {} is written as {}", *name, copyName, *second);
        // This call is outside the try block, so a failure to reserve the second name as well
        // leaves the function as an error.
        reserved = names.reserve(toFolder, *second, false, sidecarFailure);
    }
    writeIntoReservedFile(reserved, packet, sidecarFailure);
    return BasicTaskResult::defaultSuccess();
}

} // namespace

std::optional<std::string> sidecarFileName(const std::string& copyFileName, SidecarNaming naming) {
    if (copyFileName.empty())
        return std::nullopt;
    if (naming == SidecarNaming::fullFileName)
        return appendingPathExtension(copyFileName, "xmp");
    return appendingPathExtension(deletingPathExtension(copyFileName), "xmp");
}

TaskResultPtr FoldersMasterXMPCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const auto found = coordinator.masterPhotoUuids().find(masterUuid);
    if (found == coordinator.masterPhotoUuids().end() || !found->second)
        return BasicTaskResult::defaultSuccess();
    const MasterDefinition& master = *found->second;

    // Stays null when the reader has no versions or finds none for this master; the metadata is
    // then taken from the master itself.
    std::shared_ptr<VersionDefinition> masterVersion;
    if (auto versions = std::dynamic_pointer_cast<HasVersions>(coordinator.reader()))
        masterVersion = versions->masterVersion(master);

    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container = masterVersion ? factory->metaContainer(*masterVersion) : factory->metaContainer(master);
    if (!container)
        return BasicTaskResult::defaultSuccess();
    return writeSidecar(fromPath, toFolder, naming, *container, coordinator);
}

// Follows the same path as the master task but looks in the video map and has no version to
// prefer.
TaskResultPtr FoldersVideoXMPCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const auto found = coordinator.masterVideoUuids().find(videoUuid);
    if (found == coordinator.masterVideoUuids().end() || !found->second)
        return BasicTaskResult::defaultSuccess();
    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container = factory->metaContainer(*found->second);
    if (!container)
        return BasicTaskResult::defaultSuccess();
    return writeSidecar(fromPath, toFolder, naming, *container, coordinator);
}

} // namespace quor
