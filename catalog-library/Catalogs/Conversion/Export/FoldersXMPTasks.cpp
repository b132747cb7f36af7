/*
 * Builds the metadata container of a copied master or video, gives it the capture time the run
 * settled on and writes its XMP packet next to the copy. Both tasks take one path: look the object
 * up in the source, get a container from the factory, pass it through withWrittenTime, settle the
 * naming and hand over to writeSidecar. The copies have to run first, because writeSidecar and
 * sidecarNamingAfter read their outcome from the WrittenPhoto objects. An absent object, factory
 * or container ends in success with nothing written.
 */
#include "catalog-library/Catalogs/Conversion/Export/FoldersXMPTasks.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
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

TaskResultPtr writeSidecar(const WrittenPhoto* photo, SidecarNaming naming,
                           const XMPPacketWriter& container) {
    // The photo's copy says where it went: no sidecar without its copy.
    const PhotoCopy* copy = photo ? photo->copy() : nullptr;
    // A copy without a place counts as success here, so a failed copy does not bring a second
    // failure for its sidecar.
    if (!copy || !copy->place) {
        QUOR_CATALOG_LOG(LogLevel::info, "run(with:coordinator:)",
                         "No sidecar for '{}': its copy is not there",
                         photo ? photo->reportName() : std::string());
        return BasicTaskResult::defaultSuccess();
    }
    const DestinationPlace& place = *copy->place;
    const std::string& copyName = place.name;
    RunDestination& destination = place.folder.destination();
    const auto folder = destination.open(place.folder, false, sidecarFailure);
    const fs::path& toFolder = place.folder.path();

    const auto name = sidecarFileName(copyName, naming);
    if (!name) {
        QUOR_CATALOG_LOG(LogLevel::warning, "run(with:coordinator:)", "No sidecar name can be made for '{}'",
                         copyName);
        return BasicTaskResult::defaultSuccess();
    }
    // Built before a name is reserved, so that an exception while making the packet leaves no
    // reserved file behind.
    const std::string packet = container.xmpPacket(false);
    FreeNameRegistry names(destination.disk().hidesRemovedOpenFiles);
    auto reserve = [&](const std::string& candidate) {
        return names.reserve(toFolder, folder->get(), candidate, false, sidecarFailure);
    };
    ReservedFile reserved;
    try {
        reserved = reserve(*name);
    } catch (const FileTaskError&) {
        // The exception does not say here whether the name was taken, so the folder is asked.
        // AT_SYMLINK_NOFOLLOW makes a dangling link count as taken too. With the name free, the
        // failure had another cause and is rethrown; a sidecar already planned with the full file
        // name has no further name to try.
        const auto second = sidecarFileName(copyName, SidecarNaming::fullFileName);
        struct stat status {};
        const bool taken = ::fstatat(folder->get(), name->c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (naming != SidecarNaming::plain || !second || !taken)
            throw;
        QUOR_CATALOG_LOG(LogLevel::info, "run(with:coordinator:)",
                         "The sidecar name {} is taken; the sidecar of {} is written as {}", *name, copyName,
                         *second);
        reserved = reserve(*second);
    }
    // Set once the final reservation stands, since assigning the second one replaces the whole
    // object.
    reserved.madeFor = &destination;
    writeIntoReservedFile(reserved, packet, sidecarFailure);
    return BasicTaskResult::defaultSuccess();
}

} // namespace

SidecarNaming sidecarNamingAfter(const std::vector<const WrittenPhoto*>& plainNameBefore,
                                 SidecarNaming planned) {
    if (planned == SidecarNaming::plain || plainNameBefore.empty())
        return planned;
    for (const WrittenPhoto* photo : plainNameBefore) {
        // One photo that is null, has no copy yet or has its copy made is enough to keep the
        // planned name: with one failed copy and one made, the plain name is still in use.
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
    // With the limit of 255 bytes this leaves 251 for what stands before ".xmp".
    const std::size_t room = maximumComponentBytes - suffix.size();
    if (naming == SidecarNaming::fullFileName) {
        // The copy's extension stays, so that the second name never meets the plain one.
        const auto [stem, extension] = splitFileName(copyFileName);
        // The 2 stands for the dot and at least one byte of stem. An extension too long for that
        // is cut together with the name as one text.
        if (extension.empty() || extension.size() + 2 > room)
            return appendingPathExtension(truncatedUTF8(copyFileName, room), "xmp");
        // For a stem of 300 bytes and the extension "JPG", the stem is cut to at most 251 - 3 - 1
        // = 247 bytes; with ".JPG" and ".xmp" the name has at most 255.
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
    // The changes go into a copy, so whoever else holds the container passed in does not see them.
    auto dated = std::make_shared<MetaContainer>(*held);
    EXIF& exif = dated->exif ? *dated->exif : dated->exif.emplace();
    // No date is to be written: the offsets go with their dates, so that none is left without the
    // date it belongs to.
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
    // A null container from the factory comes back null, because the cast inside withWrittenTime
    // fails and returns its argument; the check below therefore covers it.
    const auto container = withWrittenTime(
        masterVersion ? factory->metaContainer(*masterVersion) : factory->metaContainer(master), photo);
    if (!container)
        return BasicTaskResult::defaultSuccess();
    // The naming is settled now and not when the task is made, since the outcome of the copies
    // ahead is known only once they ran.
    return writeSidecar(photo, sidecarNamingAfter(plainNameBefore, naming), *container);
}

TaskResultPtr FoldersVideoXMPCreationTask::run(CoordinatorTaskContext&, ConversionCoordinator& coordinator) {
    const auto video = coordinator.source().video(videoUuid);
    if (!video)
        return BasicTaskResult::defaultSuccess();
    const auto factory = metaContainerFactory();
    if (!factory)
        return BasicTaskResult::defaultSuccess();
    const auto container = withWrittenTime(factory->metaContainer(*video), photo);
    if (!container)
        return BasicTaskResult::defaultSuccess();
    return writeSidecar(photo, sidecarNamingAfter(plainNameBefore, naming), *container);
}

} // namespace quor
