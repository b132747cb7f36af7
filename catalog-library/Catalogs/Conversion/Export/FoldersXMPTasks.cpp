#include "catalog-library/Catalogs/Conversion/Export/FoldersXMPTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view sidecarFailure = "FileSystem error [Failed to write the XMP sidecar]";

// The file name the copy of `fromPath` got: the recorded one when the copy took another name.
std::string copyFileName(const fs::path& fromPath, const ConversionCoordinator& coordinator) {
    if (const auto renamed = coordinator.collision(standardizedPath(fromPath.string())))
        return renamed->filename().string();
    return fs::absolute(fromPath).lexically_normal().filename().string();
}

TaskResultPtr writeSidecar(const fs::path& fromPath, const fs::path& toFolder, SidecarNaming naming,
                           const std::optional<fs::path>& confinedTo,
                           std::shared_ptr<ConfinedDestination> destination, const XMPPacketWriter& container,
                           const ConversionCoordinator& coordinator) {
    std::string copyName = copyFileName(fromPath, coordinator);
    // The run's destination knows which copies were made: no sidecar without its copy.
    if (destination) {
        const auto copy = destination->copyOf(standardizedPath(fromPath.string()));
        if (!copy) {
            QUOR_CATALOG_LOG(LogLevel::info, "run(with:coordinator:)",
                             "No sidecar for '{}': its copy is not there", copyName);
            return BasicTaskResult::defaultSuccess();
        }
        copyName = copy->filename().string();
    } else if (confinedTo) {
        destination = std::make_shared<ConfinedDestination>(*confinedTo, coordinator.destinationClaim());
    }
    std::shared_ptr<const FileDescriptor> folder;
    if (destination)
        folder = destination->folder(toFolder, false, sidecarFailure);

    const auto name = sidecarFileName(copyName, naming);
    if (!name) {
        QUOR_CATALOG_LOG(LogLevel::warning, "run(with:coordinator:)", "No sidecar name can be made for '{}'",
                         copyName);
        return BasicTaskResult::defaultSuccess();
    }
    const std::string packet = container.xmpPacket(false);
    FreeNameRegistry names;
    auto reserve = [&](const std::string& candidate) {
        return folder ? names.reserve(toFolder, folder->get(), candidate, false, sidecarFailure)
                      : names.reserve(toFolder, candidate, false, sidecarFailure);
    };
    ReservedFile reserved;
    try {
        reserved = reserve(*name);
    } catch (const FileTaskError&) {
        const auto second = sidecarFileName(copyName, SidecarNaming::fullFileName);
        struct stat status {};
        const bool taken = folder ? ::fstatat(folder->get(), name->c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                                  : ::lstat((toFolder / *name).c_str(), &status) == 0;
        if (naming != SidecarNaming::plain || !second || !taken)
            throw;
        QUOR_CATALOG_LOG(LogLevel::info, "run(with:coordinator:)",
                         "The sidecar name {} is taken; the sidecar of {} is written as {}", *name, copyName,
                         *second);
        reserved = reserve(*second);
    }
    const auto claim = coordinator.destinationClaim();
    reserved.madeFor = destination && destination->claim() ? destination->claim().get() : claim.get();
    writeIntoReservedFile(reserved, packet, sidecarFailure);
    return BasicTaskResult::defaultSuccess();
}

} // namespace

SidecarNaming sidecarNamingAfter(const std::vector<const WrittenPhoto*>& plainNameBefore,
                                 SidecarNaming planned) {
    if (planned == SidecarNaming::plain || plainNameBefore.empty())
        return planned;
    for (const WrittenPhoto* photo : plainNameBefore) {
        const PhotoCopy* copy = photo ? photo->copy() : nullptr;
        if (!copy || copy->made())
            return planned;
    }
    return SidecarNaming::plain;
}

std::optional<std::string> sidecarFileName(const std::string& copyFileName, SidecarNaming naming) {
    if (copyFileName.empty())
        return std::nullopt;
    constexpr std::string_view suffix = ".xmp";
    const std::size_t room = maximumComponentBytes - suffix.size();
    if (naming == SidecarNaming::fullFileName) {
        // The copy's extension stays, so that the second name never meets the plain one.
        const auto [stem, extension] = splitFileName(copyFileName);
        if (extension.empty() || extension.size() + 2 > room)
            return appendingPathExtension(truncatedUTF8(copyFileName, room), "xmp");
        return appendingPathExtension(truncatedUTF8(stem, room - extension.size() - 1) + "." + extension,
                                      "xmp");
    }
    return appendingPathExtension(truncatedUTF8(deletingPathExtension(copyFileName), room), "xmp");
}

std::shared_ptr<const XMPPacketWriter> withWrittenTime(std::shared_ptr<const XMPPacketWriter> container,
                                                       const WrittenPhoto* photo) {
    if (!photo)
        return container;
    const auto held = std::dynamic_pointer_cast<const MetaContainer>(container);
    if (!held)
        return container;
    const WrittenTime& time = photo->time();
    const EXIF* own = held->exif ? &*held->exif : nullptr;
    // The record's own date of that very wall clock in that very zone says more (its fraction of a
    // second): kept.
    if (time.wallClock && own && own->datePrecision == time.precision)
        if (const auto date = own->originalDate())
            if (own->originalOffset() == time.zoneOffset &&
                std::fabs(date->timeIntervalSince1970() - time.wallClock->timeIntervalSince1970()) < 1)
                return container;
    if (!time.wallClock && (!own || !own->originalDate()))
        return container;
    auto dated = std::make_shared<MetaContainer>(*held);
    EXIF& exif = dated->exif ? *dated->exif : dated->exif.emplace();
    if (!time.wallClock) {
        exif._originalDate.reset();
        exif._digitizedDate.reset();
        exif._captureDate.reset();
        exif._originalOffset.reset();
        exif._digitizedOffset.reset();
        exif._captureOffset.reset();
        return dated;
    }
    // A record holds wall clocks with their offsets beside them (the packet writes the designator of
    // an offset, none without one), and one precision for all its dates: a record of another
    // precision has its date of that precision replaced too.
    if (exif.datePrecision != time.precision) {
        exif._captureDate = time.wallClock;
        exif._captureOffset = time.zoneOffset;
        exif.datePrecision = time.precision;
    }
    exif._originalDate = time.wallClock;
    exif._originalOffset = time.zoneOffset;
    exif._digitizedDate = time.wallClock;
    exif._digitizedOffset = time.zoneOffset;
    return dated;
}

TaskResultPtr FoldersMasterXMPCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const SourceCatalog& source = coordinator.source();
    const auto found = source.master(masterUuid);
    if (!found)
        return BasicTaskResult::defaultSuccess();
    const MasterDefinition& master = *found;
    const auto masterVersion = source.masterVersion(master);

    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container = withWrittenTime(masterVersion ? factory->metaContainer(*masterVersion)
                                                         : factory->metaContainer(master),
                                           coordinator.written().find(master));
    if (!container)
        return BasicTaskResult::defaultSuccess();
    return writeSidecar(fromPath, toFolder, sidecarNamingAfter(plainNameBefore, naming), confinedTo,
                        destination, *container, coordinator);
}

TaskResultPtr FoldersVideoXMPCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const auto video = coordinator.source().video(videoUuid);
    if (!video)
        return BasicTaskResult::defaultSuccess();
    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container =
        withWrittenTime(factory->metaContainer(*video), coordinator.written().find(*video));
    if (!container)
        return BasicTaskResult::defaultSuccess();
    return writeSidecar(fromPath, toFolder, sidecarNamingAfter(plainNameBefore, naming), confinedTo,
                        destination, *container, coordinator);
}

} // namespace quor
