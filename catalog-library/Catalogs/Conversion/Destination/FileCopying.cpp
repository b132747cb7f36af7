#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/DiskFacts.h"
#include "platform/FileSystem/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

std::string systemMessage(int error) {
    return std::strerror(error);
}

enum class Side { source, destination };

[[noreturn]] void fail(std::string_view reason, const fs::path& about, const std::string& detail,
                       int error = 0, Side side = Side::source) {
    const std::string object = about.filename().string();
    throw FileTaskError(std::string(reason), object, detail,
                        std::string(reason) + " for '" + about.string() + "': " + detail, error,
                        side == Side::destination);
}

// A failure of the source with the system's errno.
[[noreturn]] void failReading(std::string_view reason, const fs::path& about, int error) {
    fail(reason, about, systemMessage(error), error, Side::source);
}

// A failure of the destination with the system's errno, in the words the user reads it in (the disk
// became read-only, the disk is full; with the run's claim, the disk named where it is the cause).
[[noreturn]] void failWriting(std::string_view reason, const fs::path& about, int error,
                              const DestinationClaim* claim = nullptr) {
    fail(reason, about,
         claim ? claim->reasonOf(error, about.filename().string()) : destination_files::reasonOf(error),
         error, Side::destination);
}

// A file made once the run's claim was over (a copy finished after a discard): no file of the run's,
// which nothing would take back later, so the copy fails.
[[noreturn]] void failAfterTheRun(std::string_view reason, const fs::path& about,
                                  const DestinationClaim* claim) {
    fail(reason, about, claim && claim->isOver() ? claim_texts::runEnded() : systemMessage(EPERM), EPERM,
         Side::destination);
}

// A copy made whole (open as `fileFd`) in the folder open as `folderFd`, to be named `name`: listed in
// that folder's list of copies where the run did not make the folder. A folder that holds another
// run's list ends the run.
std::uint64_t listWholeCopy(DestinationClaim& claim, int folderFd, int fileFd, const fs::path& folder,
                            const std::string& name, std::string_view reason) {
    try {
        return claim.listCopy(folderFd, fileFd, name);
    } catch (const DestinationClaimError& refusal) {
        failClaimRefusal(reason, folder / name, refusal);
    }
}

// A file to be made at `name` of that folder and filled there, listed by its name.
std::uint64_t listPlaceOf(DestinationClaim& claim, int folderFd, const fs::path& folder,
                          const std::string& name, std::string_view reason) {
    try {
        return claim.listPlace(folderFd, name);
    } catch (const DestinationClaimError& refusal) {
        failClaimRefusal(reason, folder / name, refusal);
    }
}

// Waits until the list's lines up to `line` are on the disk: nothing the run names there is unlisted.
void awaitListed(DestinationClaim& claim, int folderFd, std::uint64_t line, const fs::path& about,
                 std::string_view reason) {
    if (line == 0)
        return;
    if (const auto error = claim.awaitListed(folderFd, line))
        failWriting(reason, about, error.value(), &claim);
}

// Where the run lists copies by the names they take: `name` listed, and on the disk, before a copy
// made whole takes it.
void listNameBeforeNaming(DestinationClaim& claim, int folderFd, const fs::path& folder,
                          const std::string& name, std::string_view reason);

const char* kindOf(mode_t mode) {
    return S_ISDIR(mode)                      ? "a folder"
           : S_ISFIFO(mode)                   ? "a FIFO"
           : S_ISSOCK(mode)                   ? "a socket"
           : (S_ISCHR(mode) || S_ISBLK(mode)) ? "a device"
                                              : "not a regular file";
}

// The first bytes of the photo and video files the writers carry (rendered images, the raw files,
// which are TIFF-like, ISO media or their own, and the video containers).
bool hasMediaSignature(const unsigned char* bytes, std::size_t size) {
    const auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return size >= at + magic.size() && std::memcmp(bytes + at, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    return starts("\xFF\xD8\xFF"sv) ||               // JPEG
           starts("\x89PNG\r\n\x1A\n"sv) ||          // PNG
           starts("II*\0"sv) || starts("MM\0*"sv) || // TIFF and the raws built on it
           starts("IIRO"sv) || starts("IIRS"sv) || starts("IIU\0"sv) || starts("MMOR"sv) || // raws
           starts("FUJIFILM"sv) || starts("FOVb"sv) || starts("\0MRM"sv) || starts("GIF87a"sv) ||
           starts("GIF89a"sv) || (starts("BM"sv) && starts("\0\0\0\0"sv, 6)) || starts("8BPS"sv) ||
           (starts("RIFF"sv) && (starts("WEBP"sv, 8) || starts("AVI "sv, 8))) ||
           starts("ftyp"sv, 4) ||                                               // HEIF, AVIF, CR3, MP4, MOV
           starts("moov"sv, 4) || starts("mdat"sv, 4) || starts("wide"sv, 4) || // older QuickTime
           starts("\x1A\x45\xDF\xA3"sv) ||                                      // Matroska, WebM
           starts("\0\0\x01\xBA"sv) || starts("\0\0\x01\xB3"sv) ||              // MPEG programs
           (size > 188 && bytes[0] == 0x47 && bytes[188] == 0x47) ||            // MPEG transport streams
           (size > 196 && bytes[4] == 0x47 && bytes[196] == 0x47);              // AVCHD (.mts) packets
}

bool isSidecarPath(const fs::path& path) {
    const std::string extension = file_kind::lowercased(file_kind::pathExtension(path.native()));
    return extension == "xmp" || extension == "aae" || extension == "thm";
}

// Only photos, videos and their sidecars leave the source: a catalog naming any other file (a
// system file such as /etc/shadow, say) does not get it copied, whatever rights the program has.
bool isMediaFile(const fs::path& path, int fd) {
    if (file_kind::isImageFile(path.native()) || file_kind::isVideoFile(path.native()) || isSidecarPath(path))
        return true;
    unsigned char bytes[200];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    return got > 0 && hasMediaSignature(bytes, static_cast<std::size_t>(got));
}

// The source, opened for reading once it passed the rules (regular file; a link only into its own
// folder or below).
FileDescriptor openSource(const fs::path& from, std::string_view failureReason, struct stat& status) {
    struct stat linkStatus {};
    if (::lstat(from.c_str(), &linkStatus) != 0)
        failReading(failureReason, from, errno);

    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK; // a FIFO must not block the open
    if (S_ISLNK(linkStatus.st_mode)) {
        std::error_code targetError;
        const fs::path target = fs::canonical(from, targetError);
        if (targetError)
            fail(failureReason, from, "the link cannot be resolved: " + targetError.message());
        std::error_code folderError;
        const fs::path folder =
            fs::canonical(from.parent_path().empty() ? fs::path(".") : from.parent_path(), folderError);
        if (folderError)
            fail(failureReason, from, "the link's folder cannot be resolved: " + folderError.message());
        if (!isPathInside(target, folder))
            fail(failureReason, from,
                 "the file is a link leading out of its folder, to '" + target.string() + "'");
    } else {
        flags |= O_NOFOLLOW;
        // Refused before it is opened: opening a device can act on it (a tape rewinds, a terminal
        // changes hands).
        if (!S_ISREG(linkStatus.st_mode))
            fail(failureReason, from,
                 std::string("the source is ") + kindOf(linkStatus.st_mode) + " and is not copied");
    }

    FileDescriptor fd(::open(from.c_str(), flags));
    if (!fd.isOpen())
        failReading(failureReason, from, errno);
    if (::fstat(fd.get(), &status) != 0)
        failReading(failureReason, from, errno);
    if (!S_ISREG(status.st_mode))
        fail(failureReason, from,
             std::string("the source is ") + kindOf(status.st_mode) + " and is not copied");
    if (!isMediaFile(from, fd.get()))
        fail(failureReason, from, "the source is no photo, video or sidecar and is not copied");
    // Back to blocking reads for the copy (one call: the other status flags were not set).
    if (::fcntl(fd.get(), F_SETFL, 0) != 0)
        fail(failureReason, from, systemMessage(errno));
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// How a copy of the bytes ended: whole, or failed reading the source or writing the copy (errno tells
// why), with the bytes that were written.
struct CopiedBytes {
    bool whole = false;
    bool writing = false;
    off_t copied = 0;
};

// Copies every byte.
CopiedBytes copyBytes(int in, int out, off_t size) {
    // The kernel copies (or shares extents) without a round trip through user space when it can. It is
    // asked for one byte more than fstat saw: an answer short of that once the size is reached is the
    // end of the file, found without a call of its own, and a file that grew meanwhile is copied whole.
    CopiedBytes result;
    off_t& copied = result.copied;
    for (;;) {
        const std::size_t wanted =
            copied < size ? static_cast<std::size_t>(size - copied) + 1 : std::size_t{1} << 20;
        const ssize_t got = ::copy_file_range(in, nullptr, out, nullptr, wanted, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)
                break; // read() goes on from where the kernel's copy stopped
            // Only a write runs out of room; any other failure may be either side's.
            result.writing = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
            return result;
        }
        if (got == 0 || (copied + got >= size && static_cast<std::size_t>(got) < wanted)) {
            copied += got;
            result.whole = true; // the end (the file may have got shorter)
            return result;
        }
        copied += got;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return result;
        }
        if (got == 0) {
            result.whole = true;
            return result;
        }
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            result.writing = true;
            return result;
        }
        copied += got;
    }
}

// The same for a folder that could not be made at `place` (fusefat answers ENOENT when it has no
// cluster left for it): the disk is looked at from the nearest folder above that is there.
int fullDiskOr(int error, const fs::path& place) {
    if (error == 0 || error == ENOSPC || error == EDQUOT)
        return error;
    struct statvfs disk {};
    for (fs::path above = place.parent_path(); !above.empty(); above = above.parent_path()) {
        if (::statvfs(above.c_str(), &disk) == 0) {
            const std::uint64_t unit = disk.f_frsize ? disk.f_frsize : disk.f_bsize;
            return static_cast<std::uint64_t>(disk.f_bavail) * unit < unit ? ENOSPC : error;
        }
        if (above == above.root_path())
            break;
    }
    return error;
}

// Copies the opened source into `target` and gives it the source's permission bits (where its disk
// keeps rights) and times; the target's status as it was before the times were set. Throws
// FileTaskError; the caller takes the target back. A write that fails is the destination's failure,
// and one for want of room is said so.
struct stat fillCopy(const fs::path& from, int source, const struct stat& status, int target,
                     std::string_view failureReason, bool keepsRights) {
    if (const CopiedBytes copy = copyBytes(source, target, status.st_size); !copy.whole) {
        const int error = errno;
        if (!copy.writing)
            fail(failureReason, from, systemMessage(error), error);
        const int why = destination_files::fullDiskOr(
            error, target, static_cast<std::uint64_t>(std::max<off_t>(status.st_size - copy.copied, 0)));
        // Said of the copy's place, never of the photo it copies: the source is not what is full.
        const fs::path at = ClaimedFolder::kernelPathOf(target);
        fail(failureReason,
             at.is_absolute() && at.has_parent_path() ? at.parent_path() / from.filename() : from,
             destination_files::reasonOf(why), why, Side::destination);
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (::futimens(target, times) != 0) {
        const int error = errno;
        fail(failureReason, from, "the modification time cannot be kept: " + systemMessage(error), error,
             Side::destination);
    }
    // Looked at once its times are set: a FUSE disk answers the setting with the file's status, which
    // the kernel keeps, while a look just after the write would be a round trip to its process. The
    // permissions are changed only when the creation did not already give them (a change of the new
    // file's inode costs more than looking at it), and not where the disk keeps none (each change would
    // be a round trip for nothing); a change of rights leaves the times as they are.
    struct stat created {};
    if (::fstat(target, &created) != 0 ||
        (keepsRights && (created.st_mode & 07777) != (status.st_mode & 0777)))
        disk_calls::changeMode(target, status.st_mode & 0777);
    return created;
}

// Whether this process can always give a file made without a name its name: by linkat() of the
// descriptor's /proc/self/fd link, which needs no privilege. Looked at once.
bool canNameUnnamedFiles() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// Links the file without a name open as `fd` to `name` in the folder open as `folderFd`; 0, else the
// errno (EEXIST: the name is taken). The descriptor itself is linked (AT_EMPTY_PATH) where the kernel
// lets its opener do that (Linux 6.10 on; before, only with CAP_DAC_READ_SEARCH, answering ENOENT
// otherwise, which is then remembered), sparing the walk through /proc.
int linkUnnamed(int fd, const char* procLink, int folderFd, const char* name) {
    static std::atomic<bool> emptyPathRefused{false};
    if (!emptyPathRefused.load(std::memory_order_relaxed)) {
        if (disk_calls::linkAt(fd, "", folderFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
        emptyPathRefused.store(true, std::memory_order_relaxed);
    }
    return disk_calls::linkAt(AT_FDCWD, procLink, folderFd, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The errors by which a file system (or a kernel before O_TMPFILE) says it makes no file without a
// name in a folder.
bool refusesUnnamed(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Removes `name` from the folder open as `folderFd` only while that name holds the file the run made,
// `made` being its status: the look and the removal both go through the one held folder, so nothing on
// the way to it can be swapped in between, and a name that holds someone else's file meanwhile stays.
void removeMadeFileIn(int folderFd, const char* name, const struct stat& made) {
    struct stat now {};
    if (::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino)
        ::unlinkat(folderFd, name, 0);
}

// Removes a reserved file the run gives up, `made` being its status: through the run's claim once it
// holds the file (which removes it only while it is as the run left it, and forgets it), else through
// the folder the caller holds open, only while the name still holds that very file.
void removeMadeFile(const ReservedFile& target, const struct stat& made, bool claimHoldsIt = false) {
    if (target.folderFd < 0 || target.name.empty())
        return;
    if (claimHoldsIt && target.madeFor) {
        target.madeFor->claim().removeMadeFile(target.folderFd, target.name);
        return;
    }
    removeMadeFileIn(target.folderFd, target.name.c_str(), made);
}

void discard(ReservedFile& target) {
    struct stat made {};
    const bool known = ::fstat(target.fd.get(), &made) == 0;
    // Removed while still open, where the disk removes it then: its inode cannot be freed and handed to
    // another file meanwhile. A disk that would hide it instead has it closed first.
    if (known && target.hidesRemovedOpenFiles)
        target.fd = FileDescriptor();
    if (known)
        removeMadeFile(target, made);
    target.fd = FileDescriptor();
}

// Whether anything is at `name` of the folder open as `folderFd` (no link followed).
bool isTakenAt(int folderFd, const std::string& name) {
    struct stat status {};
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether a file about to be made at `name` of the folder open as `folderFd` (`folder`) and filled
// there must be listed first: not in a folder of the run's that `destination` holds, whose stamp refuses
// it already (a run that ended makes nothing there either).
bool needsListing(const RunDestination* destination, int folderFd, const fs::path& folder,
                  const std::string& name, std::string_view reason) {
    if (!destination)
        return false;
    if (!destination->holdsOwnFolder(folderFd))
        return true;
    if (destination->claim().isOver())
        failAfterTheRun(reason, folder / name, &destination->claim());
    return false;
}

// The text of `folder` / `name`, as std::filesystem would join them.
void listNameBeforeNaming(DestinationClaim& claim, int folderFd, const fs::path& folder,
                          const std::string& name, std::string_view reason) {
    if (!claim.listsCopiesByName() || isTakenAt(folderFd, name))
        return;
    awaitListed(claim, folderFd, listPlaceOf(claim, folderFd, folder, name, reason), folder / name, reason);
}

std::string pathInFolder(const fs::path& folder, const std::string& name) {
    const std::string& text = folder.native();
    if (text.empty() || name.starts_with('/'))
        return name;
    return concatenatedPath(text, name);
}

std::string folderKey(const fs::path& folder, const std::string& stem, const std::string& extension) {
    std::string key = folder.lexically_normal().string();
    key += '\0';
    key += stem;
    key += '\0';
    key += extension;
    return key;
}

} // namespace

void failClaimRefusal(std::string_view reason, const fs::path& place, const DestinationClaimError& refusal) {
    switch (refusal.kind()) {
    case DestinationClaimError::Kind::cannotMake:
        // A folder refused for want of room is said so, whatever the disk's driver answered.
        if (const int full = fullDiskOr(refusal.systemError(), place); full != refusal.systemError())
            fail(reason, place, destination_files::reasonOf(full), full, Side::destination);
        fail(reason, place, refusal.what(), refusal.systemError(), Side::destination);
    case DestinationClaimError::Kind::refused:
    case DestinationClaimError::Kind::cancelled:
        throw RunEndingFailure(refusal.what());
    case DestinationClaimError::Kind::link:
    case DestinationClaimError::Kind::taken:
        break;
    }
    fail(leavesDestinationReason, place, refusal.what());
}

FileTaskError::FileTaskError(std::string reason, std::string object, std::string detail, std::string message,
                             int systemError, bool onDestination)
    : Error(message), _reason(std::move(reason)), _object(std::move(object)), _detail(std::move(detail)),
      _systemError(systemError), _onDestination(onDestination) {}

std::pair<std::string, std::string> splitFileName(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size())
        return {std::string(fileName), std::string()};
    return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot + 1))};
}

std::string numberedFileName(std::string_view stem, std::string_view extension, std::uint64_t number) {
    const std::string suffix =
        std::to_string(number) + (extension.empty() ? "" : "." + std::string(extension));
    const std::size_t room =
        suffix.size() < maximumComponentBytes ? maximumComponentBytes - suffix.size() : 0;
    return truncatedUTF8(stem, room) + suffix;
}

void FreeNameRegistry::keep(const fs::path& folder, const std::string& name,
                            const std::vector<std::string>& companionExtensions) {
    std::string_view folderText = folder.native();
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.remove_suffix(1);
    std::vector<std::string> folded{foldedName(name)};
    const std::string stem = splitFileName(name).first;
    for (const auto& extension : companionExtensions)
        folded.push_back(foldedName(stem + "." + extension));
    std::lock_guard lock(_mutex);
    auto& kept = _keptFolded[std::string(folderText)];
    kept.insert(folded.begin(), folded.end());
}

ReservedFile FreeNameRegistry::reserve(const fs::path& folder, int folderFd, const std::string& name,
                                       bool renameWhenTaken, std::string_view reason,
                                       const RunDestination* inPlaceFor, bool own) {
    FileDescriptor fd;
    std::string taken;
    auto path = takeFreeName(
        folder, folderFd, name, renameWhenTaken, reason,
        [&](const std::string& candidate) {
            constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
            // Listed before it is made where it is filled at its final name: a kill's cut file stays
            // refused.
            if (needsListing(inPlaceFor, folderFd, folder, candidate, reason) &&
                !isTakenAt(folderFd, candidate))
                if (const auto error = inPlaceFor->claim().awaitListed(
                        folderFd, listPlaceOf(inPlaceFor->claim(), folderFd, folder, candidate, reason)))
                    return error.value();
            fd.reset(::openat(folderFd, candidate.c_str(), flags, 0644));
            if (!fd.isOpen())
                return errno;
            taken = candidate;
            return 0;
        },
        own);
    return {std::move(fd), std::move(path),       folderFd, std::move(taken), inPlaceFor,
            std::nullopt,  _hidesRemovedOpenFiles};
}

std::vector<ReservedFile>
FreeNameRegistry::reserveTogether(const fs::path& folder, int folderFd, const std::string& name,
                                  const std::vector<std::string>& companionExtensions, bool renameWhenTaken,
                                  std::string_view reason, const RunDestination* inPlaceFor, bool own) {
    std::vector<ReservedFile> taken;
    const auto giveBack = [&] {
        for (auto& made : taken)
            discard(made);
        taken.clear();
    };
    const auto attempt = [&](const std::string& candidate) {
        giveBack();
        const std::string stem = splitFileName(candidate).first;
        std::vector<std::string> wanted{candidate};
        for (const auto& extension : companionExtensions) {
            std::string companion = stem + "." + extension;
            if (companion != candidate)
                wanted.push_back(std::move(companion));
        }
        // Every name listed first, one flush for them all.
        if (needsListing(inPlaceFor, folderFd, folder, candidate, reason)) {
            std::uint64_t line = 0;
            for (const auto& each : wanted)
                if (!isTakenAt(folderFd, each))
                    line = std::max(line, listPlaceOf(inPlaceFor->claim(), folderFd, folder, each, reason));
            if (const auto error = inPlaceFor->claim().awaitListed(folderFd, line))
                return error.value();
        }
        for (const auto& each : wanted) {
            constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
            FileDescriptor fd(::openat(folderFd, each.c_str(), flags, 0644));
            if (!fd.isOpen()) {
                const int error = errno;
                giveBack();
                return error;
            }
            taken.push_back({std::move(fd), pathInFolder(folder, each), folderFd, each, inPlaceFor,
                             std::nullopt, _hidesRemovedOpenFiles});
        }
        return 0;
    };
    takeFreeName(folder, folderFd, name, renameWhenTaken, reason, attempt, own, companionExtensions);
    return taken;
}

fs::path FreeNameRegistry::renameIntoFreeName(const fs::path& folder, int folderFd, const std::string& from,
                                              const std::string& name, bool renameWhenTaken,
                                              std::string_view reason, NameWithout way, bool own) {
    return takeFreeName(
        folder, folderFd, name, renameWhenTaken, reason,
        [&](const std::string& candidate) {
            return renameWithoutReplacingAt(folderFd, from, folderFd, candidate, way);
        },
        own);
}

fs::path FreeNameRegistry::takeName(const fs::path& folder, int folderFd, const std::string& name,
                                    bool renameWhenTaken, std::string_view reason,
                                    const std::function<int(const std::string&)>& attempt, bool own,
                                    const std::vector<std::string>& companionExtensions) {
    return takeFreeName(folder, folderFd, name, renameWhenTaken, reason, attempt, own, companionExtensions);
}

std::string FreeNameRegistry::takeFreeName(const fs::path& folder, int folderFd, const std::string& name,
                                           bool renameWhenTaken, std::string_view reason,
                                           const std::function<int(const std::string&)>& attempt, bool own,
                                           const std::vector<std::string>& companionExtensions) {
    // The folder as the run names it (each folder the same way every time), without a trailing "/".
    std::string_view folderText = folder.native();
    while (folderText.size() > 1 && folderText.back() == '/')
        folderText.remove_suffix(1);
    // The folded names a candidate takes: its own first, then its companions' under its stem.
    const auto foldedNamesOf = [&](const std::string& candidate) {
        std::vector<std::string> folded{foldedName(candidate)};
        if (!companionExtensions.empty()) {
            const std::string stem = splitFileName(candidate).first;
            for (const auto& extension : companionExtensions) {
                std::string companion = foldedName(stem + "." + extension);
                if (std::find(folded.begin(), folded.end(), companion) == folded.end())
                    folded.push_back(std::move(companion));
            }
        }
        return folded;
    };
    // A candidate one of whose names is one with a name given or found taken in the folder is taken,
    // without an attempt, and so is one kept for another copy's own name unless it is this copy's own;
    // the names of one being tried are held meanwhile, so that two callers never take twins at once.
    const auto counted = [&](const std::string& candidate, bool itsOwn) {
        const std::vector<std::string> folded = foldedNamesOf(candidate);
        {
            std::lock_guard lock(_mutex);
            ++_attempts;
            auto& taken = _takenFolded[std::string(folderText)];
            for (const auto& each : folded)
                if (taken.count(each))
                    return EEXIST;
            if (!itsOwn) {
                if (const auto kept = _keptFolded.find(std::string(folderText)); kept != _keptFolded.end())
                    for (const auto& each : folded)
                        if (kept->second.count(each))
                            return EEXIST;
            }
            taken.insert(folded.begin(), folded.end());
        }
        const int error = attempt(candidate);
        if (error != 0) {
            // A name found taken keeps its twins taken; what the attempt did not get is free again.
            std::lock_guard lock(_mutex);
            auto& taken = _takenFolded[std::string(folderText)];
            for (std::size_t i = error == EEXIST ? 1 : 0; i < folded.size(); ++i)
                taken.erase(folded[i]);
        }
        return error;
    };
    // A name the disk does not take fails its own file, never the run: exFAT through FUSE answers
    // ENOENT for it (which says the destination went away where the folder is gone).
    const auto failAt = [&](const std::string& candidate, int failure) {
        struct stat status {};
        if (failure == ENOENT && ::fstat(folderFd, &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_nlink > 0)
            fail(reason, folder / candidate, "the disk does not take this name", EINVAL, Side::destination);
        failWriting(reason, folder / candidate, failure);
    };
    int error = counted(name, own);
    if (error == 0)
        return pathInFolder(folder, name);
    if (error != EEXIST)
        failAt(name, error);
    if (!renameWhenTaken)
        fail(reason, folder / name, "a file of that name already exists");

    const auto [stem, extension] = splitFileName(name);
    // Twins share their numbers, as they share their names.
    const std::string key = folderKey(folder, foldedName(stem), foldedName(extension));
    std::uint64_t number = 1;
    {
        std::lock_guard lock(_mutex);
        auto& next = _nextNumber[key];
        if (next == 0)
            next = 1;
        number = next;
        // Claim the number now so that a concurrent caller starts past it.
        ++next;
    }
    for (;; ++number) {
        const std::string candidate = numberedFileName(stem, extension, number);
        error = counted(candidate, false);
        if (error == 0) {
            std::lock_guard lock(_mutex);
            auto& next = _nextNumber[key];
            next = std::max(next, number + 1);
            return pathInFolder(folder, candidate);
        }
        if (error != EEXIST)
            failAt(candidate, error);
        std::lock_guard lock(_mutex);
        auto& next = _nextNumber[key];
        next = std::max(next, number + 1);
        number = next - 1; // another caller may have moved past us
    }
}

std::uint64_t FreeNameRegistry::attempts() const {
    std::lock_guard lock(_mutex);
    return _attempts;
}

namespace {

// The opened source copied into a file without a name of the folder open as `folderFd`; nothing when
// the disk makes no such files (`refused` set then). `folder` and `name` name the copy in a failure.
std::optional<UnnamedCopy> unnamedCopyOf(const fs::path& from, int source, const struct stat& status,
                                         int folderFd, const fs::path& folder, const std::string& name,
                                         std::string_view failureReason, DestinationClaim& claim,
                                         bool& refused) {
    refused = false;
    if (!canNameUnnamedFiles())
        return std::nullopt;
    UnnamedCopy copy;
    copy.fd.reset(disk_calls::openUnnamedAt(folderFd, O_WRONLY | O_CLOEXEC, status.st_mode & 0777));
    if (!copy.fd.isOpen()) {
        const int error = errno;
        if (!refusesUnnamed(error))
            failWriting(failureReason, folder / name, error, &claim);
        refused = true;
        return std::nullopt;
    }
    // Until it is linked, nothing of the copy is anywhere but in this descriptor: a failure only has to
    // close it. Listed before its bytes are copied: the line goes to the disk meanwhile.
    copy.listed = listWholeCopy(claim, folderFd, copy.fd.get(), folder, name, failureReason);
    copy.created = fillCopy(from, source, status, copy.fd.get(), failureReason, claim.disk().keepsRights);
    return copy;
}

// The same in a folder of the run's destination, which remembers a refusal, so that its later copies
// do not ask again.
std::optional<UnnamedCopy> copyUnnamed(const fs::path& from, int source, const struct stat& status,
                                       RunDestination& destination, int folderFd, const fs::path& folder,
                                       const std::string& name, std::string_view failureReason) {
    if (destination.refusesUnnamedFiles())
        return std::nullopt;
    bool refused = false;
    auto copy = unnamedCopyOf(from, source, status, folderFd, folder, name, failureReason,
                              destination.claim(), refused);
    if (refused)
        destination.noteUnnamedFilesRefused();
    return copy;
}

std::string nameUnnamed(UnnamedCopy& copy, int folderFd, const fs::path& from,
                        const DestinationFolder& folder, const PlannedName& name, bool renameWhenTaken,
                        std::string_view failureReason) {
    RunDestination& destination = folder.destination();
    DestinationClaim& claim = destination.claim();
    awaitListed(claim, folderFd, copy.listed, folder.path() / name.name(), failureReason);
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", copy.fd.get());
    const fs::path copied = destination.freeNames().takeName(
        folder.path(), folderFd, name.name(), renameWhenTaken, failureReason,
        [&](const std::string& candidate) {
            listNameBeforeNaming(claim, folderFd, folder.path(), candidate, failureReason);
            return linkUnnamed(copy.fd.get(), link, folderFd, candidate.c_str());
        },
        name.isOwn());
    std::string copiedName = copied.filename().string();
    if (!destination.madeFile(copy.fd.get(), folderFd, copiedName)) {
        // Removed while still open: its inode cannot go to another file meanwhile.
        removeMadeFileIn(folderFd, copiedName.c_str(), copy.created);
        copy.fd.reset();
        failAfterTheRun(failureReason, copied, &claim);
    }
    if (::close(copy.fd.release()) != 0) {
        // The file system failed the copy at its close: its name goes again, unless what holds the
        // name by now is not this copy.
        const int error = errno;
        claim.removeMadeFile(folderFd, copiedName);
        failWriting(failureReason, from, error, &claim);
    }
    return copiedName;
}

} // namespace

std::optional<UnnamedCopy> copyIntoUnnamedFile(const fs::path& from, const DestinationFolder& folder,
                                               std::shared_ptr<const FileDescriptor> folderFd,
                                               const std::string& name, std::uint64_t largestBytes,
                                               std::string_view failureReason) {
    struct stat status {};
    const FileDescriptor source = openSource(from, failureReason, status);
    if (static_cast<std::uint64_t>(status.st_size) > largestBytes)
        return std::nullopt;
    auto copy = copyUnnamed(from, source.get(), status, folder.destination(), folderFd->get(), folder.path(),
                            name, failureReason);
    if (copy)
        copy->folder = std::move(folderFd);
    return copy;
}

std::string nameUnnamedCopy(UnnamedCopy& copy, const fs::path& from, const DestinationFolder& folder,
                            const PlannedName& name, bool renameWhenTaken, std::string_view failureReason) {
    return nameUnnamed(copy, copy.folder->get(), from, folder, name, renameWhenTaken, failureReason);
}

namespace {

// The bytes a copy is made of: the source's own, or (`bytesFrom`) a file made of it in the process's
// private temporary folder, whose size the copy takes; `status` keeps the source's rights and times.
FileDescriptor openBytes(const fs::path& from, const fs::path& bytesFrom, std::string_view failureReason,
                         struct stat& status) {
    FileDescriptor source = openSource(from, failureReason, status);
    if (bytesFrom.empty())
        return source;
    FileDescriptor bytes(::open(bytesFrom.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat burnt {};
    if (!bytes.isOpen() || ::fstat(bytes.get(), &burnt) != 0 || !S_ISREG(burnt.st_mode))
        failReading(failureReason, from, bytes.isOpen() ? EINVAL : errno);
    status.st_size = burnt.st_size;
    return bytes;
}

// One whole file of a copy on its way to its name: unnamed (O_TMPFILE, linked to its name), or under a
// hidden temporary name of the run's (renamed, or linked and unlinked, to its name).
struct WholeCopy {
    FileDescriptor fd;
    struct stat created {};
    bool unnamed = false;
    // Its name in the folder now: the temporary one, then the one it took.
    std::string name;
    // The source it is a copy of, for a failure's text.
    fs::path from;
    // Its line in the list of copies of a folder the run did not make (0: none).
    std::uint64_t listed = 0;
};

std::atomic<std::uint64_t>& temporarySequence() {
    static std::atomic<std::uint64_t> sequence{0};
    return sequence;
}

std::string temporaryName(const std::string& name, std::string_view tag) {
    return partialNameOf(name, std::string(tag) + "-" + std::to_string(temporarySequence().fetch_add(1)));
}

// The opened `source` copied whole into a new file of the folder open as `folderFd`: unnamed where the
// destination makes such files (a refusal remembered there), else at a temporary name of the run's.
// Throws FileTaskError, nothing of it left.
WholeCopy wholeCopyOf(const fs::path& from, int source, const struct stat& status,
                      RunDestination& destination, int folderFd, const fs::path& folder,
                      const std::string& name, std::string_view failureReason) {
    DestinationClaim& claim = destination.claim();
    WholeCopy copy;
    copy.from = from;
    if (auto made = copyUnnamed(from, source, status, destination, folderFd, folder, name, failureReason)) {
        copy.fd = std::move(made->fd);
        copy.created = made->created;
        copy.listed = made->listed;
        copy.unnamed = true;
        return copy;
    }
    copy.name = temporaryName(name, destination.tag());
    copy.fd.reset(::openat(folderFd, copy.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           status.st_mode & 0777));
    if (!copy.fd.isOpen())
        failWriting(failureReason, folder / name, errno, &claim);
    try {
        copy.listed = listWholeCopy(claim, folderFd, copy.fd.get(), folder, name, failureReason);
        copy.created =
            fillCopy(from, source, status, copy.fd.get(), failureReason, destination.disk().keepsRights);
    } catch (...) {
        copy.fd.reset();
        ::unlinkat(folderFd, copy.name.c_str(), 0);
        throw;
    }
    return copy;
}

// Gives the whole copy `copy` the name `name`, never over anything: 0, else the errno (EEXIST: taken).
int nameWhole(WholeCopy& copy, int folderFd, const std::string& name, NameWithout way) {
    int error = 0;
    if (copy.unnamed) {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", copy.fd.get());
        error = linkUnnamed(copy.fd.get(), link, folderFd, name.c_str());
    } else {
        error = renameWithoutReplacingAt(folderFd, copy.name, folderFd, name, way);
    }
    if (error == 0) {
        copy.unnamed = false;
        copy.name = name;
    }
    return error;
}

// Takes a name an attempt gave the copy back to a temporary one, for the next attempt.
void unnameWhole(WholeCopy& copy, int folderFd, std::string_view tag, NameWithout way) {
    const std::string back = temporaryName(copy.name, tag);
    if (renameWithoutReplacingAt(folderFd, copy.name, folderFd, back, way) == 0)
        copy.name = back;
}

// Removes what is left of a whole copy that is given up: closed first where the disk hides open files.
void dropWhole(WholeCopy& copy, int folderFd, const DiskFacts& disk) {
    if (!copy.fd.isOpen() || copy.unnamed) {
        copy.fd.reset();
        return;
    }
    if (disk.hidesRemovedOpenFiles)
        copy.fd.reset();
    removeMadeFileIn(folderFd, copy.name.c_str(), copy.created);
    copy.fd.reset();
}

NameWithout nameWithoutOf(const DestinationClaim& claim) {
    return claim.naming() == WholeNaming::link ? NameWithout::linking : NameWithout::renaming;
}

// Written down as the run's once named (its name changed its change time), while it is still open,
// then closed; a failure takes it back. `about` names the source in a failure.
void settleWhole(WholeCopy& copy, int folderFd, const fs::path& about, const fs::path& copied,
                 RunDestination& destination, std::string_view failureReason) {
    DestinationClaim& claim = destination.claim();
    if (!destination.madeFile(copy.fd.get(), folderFd, copied.filename().string())) {
        dropWhole(copy, folderFd, destination.disk());
        failAfterTheRun(failureReason, copied, &claim);
    }
    if (::close(copy.fd.release()) != 0) {
        // The file system failed the copy at its close: its name goes again, unless what holds the
        // name by now is not this copy.
        const int error = errno;
        claim.removeMadeFile(folderFd, copy.name);
        failWriting(failureReason, about, error, &claim);
    }
}

// Copies the opened source into the reserved file, as copyIntoReservedFile() does with the source's.
void fillReserved(const fs::path& from, const fs::path& bytesFrom, ReservedFile& target,
                  std::string_view failureReason) {
    struct stat made {};
    try {
        struct stat status {};
        const FileDescriptor source = openBytes(from, bytesFrom, failureReason, status);
        made = fillCopy(from, source.get(), status, target.fd.get(), failureReason,
                        !target.madeFor || target.madeFor->disk().keepsRights);
    } catch (...) {
        discard(target);
        throw;
    }
    if (target.madeFor && !target.madeFor->madeFile(target.fd.get(), target.folderFd, target.name)) {
        const fs::path path = target.path;
        discard(target);
        failAfterTheRun(failureReason, path, &target.madeFor->claim());
    }
    target.made = entryOf(target.fd.get());
    if (::close(target.fd.release()) != 0) {
        const int error = errno;
        removeMadeFile(target, made, true);
        failWriting(failureReason, from, error, target.madeFor ? &target.madeFor->claim() : nullptr);
    }
}

// copyIntoFreeNameWith() on a disk that names no file only once it is whole: every name made at one
// moment, marked where needed, and each file filled where it is.
CopiedTogether copyInPlaceWith(const fs::path& from, const DestinationFolder& folder, int folderFd,
                               const PlannedName& name, const std::vector<CopyCompanion>& companions,
                               bool renameWhenTaken, std::string_view failureReason,
                               const fs::path& bytesFrom) {
    RunDestination& destination = folder.destination();
    std::vector<std::string> extensions;
    extensions.reserve(companions.size());
    for (const auto& companion : companions)
        extensions.push_back(companion.extension);
    std::vector<ReservedFile> reserved =
        destination.freeNames().reserveTogether(folder.path(), folderFd, name.name(), extensions,
                                                renameWhenTaken, failureReason, &destination, name.isOwn());
    // What each file is once made, for its take-back before the claim holds it.
    std::vector<struct stat> made(reserved.size());
    for (std::size_t i = 0; i < reserved.size(); ++i)
        ::fstat(reserved[i].fd.get(), &made[i]);
    std::size_t done = 0;
    const auto takeBack = [&] {
        for (std::size_t i = 0; i < reserved.size(); ++i) {
            if (i < done)
                removeMadeFile(reserved[i], made[i], true);
            else if (reserved[i].fd.isOpen())
                discard(reserved[i]);
        }
    };
    CopiedTogether copied;
    try {
        fillReserved(from, bytesFrom, reserved[0], failureReason);
        done = 1;
        copied.name = reserved[0].name;
        // The companions kept their order; one equal to the copy's own name was not made again.
        std::size_t next = 1;
        for (const auto& companion : companions) {
            if (next >= reserved.size() ||
                reserved[next].name != splitFileName(reserved[0].name).first + "." + companion.extension) {
                copied.companions.push_back(copied.name);
                continue;
            }
            if (companion.from)
                copyIntoReservedFile(*companion.from, reserved[next], failureReason);
            else
                writeIntoReservedFile(reserved[next], {}, failureReason);
            copied.companions.push_back(reserved[next].name);
            done = ++next;
        }
    } catch (...) {
        takeBack();
        throw;
    }
    return copied;
}

} // namespace

void copyIntoReservedFile(const fs::path& from, ReservedFile& target, std::string_view failureReason) {
    fillReserved(from, {}, target, failureReason);
}

std::string copyWholeIntoFreeName(const fs::path& from, const DestinationFolder& folder, int folderFd,
                                  const PlannedName& name, bool renameWhenTaken,
                                  std::string_view failureReason, const fs::path& bytesFrom) {
    RunDestination& destination = folder.destination();
    DestinationClaim& claim = destination.claim();
    // The source first: a refused one leaves nothing in the destination, and its permission bits
    // are the new file's from the start.
    struct stat status {};
    const FileDescriptor source = openBytes(from, bytesFrom, failureReason, status);
    const bool own = name.isOwn();

    if (claim.naming() == WholeNaming::inPlace) {
        // A disk that names no file only once it is whole: made at its free final name, marked, filled.
        ReservedFile reserved = destination.freeNames().reserve(
            folder.path(), folderFd, name.name(), renameWhenTaken, failureReason, &destination, own);
        struct stat made {};
        try {
            made = fillCopy(from, source.get(), status, reserved.fd.get(), failureReason,
                            destination.disk().keepsRights);
        } catch (...) {
            discard(reserved);
            throw;
        }
        if (!destination.madeFile(reserved.fd.get(), folderFd, reserved.name)) {
            const fs::path path = reserved.path;
            discard(reserved);
            failAfterTheRun(failureReason, path, &claim);
        }
        if (::close(reserved.fd.release()) != 0) {
            const int error = errno;
            removeMadeFile(reserved, made, true);
            failWriting(failureReason, from, error, &claim);
        }
        return reserved.name;
    }

    if (auto unnamed = copyUnnamed(from, source.get(), status, destination, folderFd, folder.path(),
                                   name.name(), failureReason))
        return nameUnnamed(*unnamed, folderFd, from, folder, name, renameWhenTaken, failureReason);

    // Hidden and named with the run: nobody else's file, and no reader takes it for a photo.
    WholeCopy copy = wholeCopyOf(from, source.get(), status, destination, folderFd, folder.path(),
                                 name.name(), failureReason);
    fs::path copied;
    try {
        awaitListed(claim, folderFd, copy.listed, folder.path() / name.name(), failureReason);
        const NameWithout way = nameWithoutOf(claim);
        copied = destination.freeNames().takeName(
            folder.path(), folderFd, name.name(), renameWhenTaken, failureReason,
            [&](const std::string& candidate) {
                listNameBeforeNaming(claim, folderFd, folder.path(), candidate, failureReason);
                return renameWithoutReplacingAt(folderFd, copy.name, folderFd, candidate, way);
            },
            own);
    } catch (...) {
        dropWhole(copy, folderFd, destination.disk());
        throw;
    }
    copy.name = copied.filename().string();
    settleWhole(copy, folderFd, from, copied, destination, failureReason);
    return copy.name;
}

CopiedTogether copyIntoFreeNameWith(const fs::path& from, const DestinationFolder& folder, int folderFd,
                                    const PlannedName& name, const std::vector<CopyCompanion>& companions,
                                    bool renameWhenTaken, std::string_view failureReason,
                                    const fs::path& bytesFrom) {
    RunDestination& destination = folder.destination();
    DestinationClaim& claim = destination.claim();
    if (claim.naming() == WholeNaming::inPlace)
        return copyInPlaceWith(from, folder, folderFd, name, companions, renameWhenTaken, failureReason,
                               bytesFrom);

    // Every file with bytes whole first, sources refused before anything is made.
    struct stat status {};
    const FileDescriptor source = openBytes(from, bytesFrom, failureReason, status);
    const fs::path& folderPath = folder.path();
    const std::string& tag = destination.tag();
    const NameWithout way = nameWithoutOf(claim);
    std::vector<WholeCopy> whole;
    std::vector<std::size_t> wholeOf(companions.size(), SIZE_MAX);
    const auto dropAll = [&] {
        for (auto& copy : whole)
            dropWhole(copy, folderFd, destination.disk());
    };
    try {
        whole.push_back(wholeCopyOf(from, source.get(), status, destination, folderFd, folderPath,
                                    name.name(), failureReason));
        for (std::size_t i = 0; i < companions.size(); ++i) {
            if (!companions[i].from)
                continue;
            struct stat companionStatus {};
            const FileDescriptor companionSource =
                openSource(*companions[i].from, failureReason, companionStatus);
            wholeOf[i] = whole.size();
            whole.push_back(wholeCopyOf(*companions[i].from, companionSource.get(), companionStatus,
                                        destination, folderFd, folderPath,
                                        name.name() + "." + companions[i].extension, failureReason));
        }
    } catch (...) {
        dropAll();
        throw;
    }

    // The names at one moment: the sidecars' places made and the companions named, the copy last; a
    // name taken on the way gives back what this attempt took, and the next number is tried.
    std::vector<ReservedFile> places;
    std::vector<std::string> companionNames(companions.size());
    std::vector<std::string> extensions;
    for (const auto& companion : companions)
        extensions.push_back(companion.extension);
    fs::path copied;
    try {
        copied = destination.freeNames().takeName(
            folderPath, folderFd, name.name(), renameWhenTaken, failureReason,
            [&](const std::string& candidate) {
                const std::string stem = splitFileName(candidate).first;
                // Nothing is named or made here before its line in a list of copies is on the disk: the
                // sidecars' places listed by their names, one flush for them and the whole copies.
                std::uint64_t line = 0;
                for (const auto& copy : whole)
                    line = std::max(line, copy.listed);
                const bool byName = claim.listsCopiesByName();
                for (const auto& companion : companions) {
                    const std::string companionName = stem + "." + companion.extension;
                    if ((!companion.from || byName) && companionName != candidate &&
                        !isTakenAt(folderFd, companionName))
                        line = std::max(
                            line, listPlaceOf(claim, folderFd, folderPath, companionName, failureReason));
                }
                if (byName && !isTakenAt(folderFd, candidate))
                    line = std::max(line, listPlaceOf(claim, folderFd, folderPath, candidate, failureReason));
                awaitListed(claim, folderFd, line, pathInFolder(folderPath, candidate), failureReason);
                std::vector<std::size_t> named;
                const auto giveBack = [&](int error) {
                    for (auto& place : places)
                        discard(place);
                    places.clear();
                    for (const std::size_t index : named)
                        unnameWhole(whole[index], folderFd, tag, way);
                    return error;
                };
                for (std::size_t i = 0; i < companions.size(); ++i) {
                    companionNames[i] = stem + "." + companions[i].extension;
                    // One equal to the copy's own name is not made again.
                    if (companionNames[i] == candidate) {
                        companionNames[i].clear();
                        continue;
                    }
                    if (companions[i].from) {
                        if (const int error = nameWhole(whole[wholeOf[i]], folderFd, companionNames[i], way))
                            return giveBack(error);
                        named.push_back(wholeOf[i]);
                        continue;
                    }
                    FileDescriptor fd(::openat(folderFd, companionNames[i].c_str(),
                                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
                    if (!fd.isOpen())
                        return giveBack(errno);
                    places.push_back({std::move(fd), pathInFolder(folderPath, companionNames[i]), folderFd,
                                      companionNames[i], &destination, std::nullopt,
                                      destination.disk().hidesRemovedOpenFiles});
                }
                if (const int error = nameWhole(whole[0], folderFd, candidate, way))
                    return giveBack(error);
                return 0;
            },
            name.isOwn(), extensions);
    } catch (...) {
        dropAll();
        throw;
    }

    CopiedTogether result;
    result.name = copied.filename().string();
    // Each written down as the run's, the copy first: what follows a failure is taken back with it.
    std::vector<std::function<void()>> takeBacks;
    const auto takeBackAll = [&] {
        for (auto it = takeBacks.rbegin(); it != takeBacks.rend(); ++it)
            (*it)();
    };
    try {
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const std::string taken = whole[i].name;
            settleWhole(whole[i], folderFd, whole[i].from, pathInFolder(folderPath, taken), destination,
                        failureReason);
            takeBacks.push_back([&claim, folderFd, taken] { claim.removeMadeFile(folderFd, taken); });
        }
        for (auto& place : places) {
            writeIntoReservedFile(place, {}, failureReason);
            const std::string taken = place.name;
            takeBacks.push_back([&claim, folderFd, taken, made = place.made] {
                destination_files::takeBackFileAt(folderFd, taken, &claim, made);
            });
        }
    } catch (...) {
        for (std::size_t i = 0; i < whole.size(); ++i)
            dropWhole(whole[i], folderFd, destination.disk());
        for (auto& place : places)
            if (place.fd.isOpen())
                discard(place);
        takeBackAll();
        throw;
    }
    for (std::size_t i = 0; i < companions.size(); ++i)
        result.companions.push_back(companionNames[i].empty() ? result.name : companionNames[i]);
    return result;
}
void writeIntoReservedFile(ReservedFile& target, std::string_view contents, std::string_view failureReason) {
    if (!writeAll(target.fd.get(), contents.data(), contents.size())) {
        const int error = errno;
        const fs::path path = target.path;
        discard(target);
        failWriting(failureReason, path, error);
    }
    // The file's identity, for a removal after a failed close: the name may hold another file by then.
    struct stat made {};
    const bool known = ::fstat(target.fd.get(), &made) == 0;
    if (target.madeFor && !target.madeFor->madeFile(target.fd.get(), target.folderFd, target.name)) {
        const fs::path path = target.path;
        discard(target);
        failAfterTheRun(failureReason, path, &target.madeFor->claim());
    }
    target.made = entryOf(target.fd.get());
    const int fd = target.fd.release();
    if (::close(fd) != 0) {
        const int error = errno;
        if (known)
            removeMadeFile(target, made, true);
        failWriting(failureReason, target.path, error, target.madeFor ? &target.madeFor->claim() : nullptr);
    }
}

} // namespace quor
