/*
 * Copies, writes, fills, rewrites and removes files in a destination without following a link at
 * the target's own name, and turns errno values into reasons a user can act on. The functions that
 * work at a folder descriptor take an optional claim: with one, its records decide what is the
 * run's; without one, a file is recognised by its identity, in places also by size and time,
 * before it is removed or replaced. The path-based copies leave a partial result for the caller to
 * clear.
 */
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "core/Base/DurableWrite.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "platform/FileSystem/DiskCalls.h"
#include "platform/FileSystem/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quor::destination_files {

namespace fs = std::filesystem;

// The reason without knowledge of the disk's format: read-only and full get plain words with the
// system's text in brackets, and other numbers give the system's text alone.
std::string reasonOf(int error) {
    const std::string system = std::strerror(error);
    switch (error) {
    case EROFS:
        return localized("DestinationFiles.Reason.ReadOnly",
                         "Why the destination cannot be written: its disk turned read-only",
                         "the disk became read-only") +
               " (" + system + ")";
    case ENOSPC:
    case EDQUOT:
        return localized("DestinationFiles.Reason.Full",
                         "Why the destination cannot be written: its disk is full", "the disk is full") +
               " (" + system + ")";
    default:
        break;
    }
    return system;
}

// A write can fail under another number although room ran out, so the free space decides. `left`
// is the room needed, plus one unit as margin: with units of 4096 and 10000 bytes, 3 free units
// (12288) are below 14096 and give ENOSPC, while 4 (16384) keep `error`.
int fullDiskOr(int error, int fd, std::uint64_t left) {
    if (error == ENOSPC || error == EDQUOT)
        return error;
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0)
        return error;
    const std::uint64_t unit = disk.f_frsize ? disk.f_frsize : disk.f_bsize;
    return static_cast<std::uint64_t>(disk.f_bavail) * unit < left + unit ? ENOSPC : error;
}

// Judges one part of a path, in UTF-8, by the disk's rules without trying it. The length limits
// come first; the rules on characters and device names apply only where windowsNames is set.
bool refusesName(const DiskFacts& disk, std::string_view name) {
    if (name.size() > disk.longestNameBytes)
        return true;
    if (disk.longestNameUtf16 > 0) {
        // UTF-16 units: one for each character up to U+FFFF, two above it (four bytes of UTF-8).
        std::size_t units = 0;
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            // Skips the later bytes of a character (10xxxxxx) and counts at its first: é, two
            // bytes long, adds 1, and a character starting with 0xF0 adds 2.
            if ((byte & 0xC0) != 0x80)
                units += byte >= 0xF0 ? 2 : 1;
        }
        if (units > disk.longestNameUtf16)
            return true;
    }
    if (!disk.windowsNames || name.empty())
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("?:*\"<>|\\").find(c) != std::string_view::npos)
            return true;
    }
    if (name.back() == '.' || name.back() == ' ')
        return true;
    // The device names, with any extension, in any case.
    std::string stem(name.substr(0, name.find('.')));
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Spaces before the dot do not save a name: "con .txt" has the stem "CON ", which becomes
    // "CON".
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    // Exactly one digit from 1 to 9: "lpt1.txt" is refused, "COM0" and "COM10" are not.
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// Goes from the most exact reason to the plainest. The name test stands before the one for missing
// abilities because EPERM can mean either; an empty `name` skips it.
std::string reasonOf(int error, const DiskFacts& disk, const fs::path& folder, std::string_view name) {
    const std::string where = folder.string();
    if (error == EFBIG && disk.largestFileBytes) {
        // The limit is the last size that fits, so one is added before dividing: 4294967295 gives
        // 4, not 3.
        const std::uint64_t gigabytes = (*disk.largestFileBytes + 1) >> 30;
        return fillLocalizedFormat(
            localized("DestinationFiles.Reason.TooLargeForDisk",
                      "Why a file cannot be written: the disk holds no file that large (FAT32). Takes 3 "
                      "parameters: %@ the folder chosen, %@ the disk's format, %@ the largest size",
                      "the disk of '%@' (%@) holds no file larger than %@ GB: choose a folder on a disk "
                      "formatted as exFAT or NTFS"),
            {where, disk.formatName, std::to_string(gigabytes)});
    }
    // These numbers have other causes too, so the name is blamed only when refusesName agrees;
    // ENOENT with an acceptable name goes on to the tests below.
    if (!name.empty() &&
        (error == EINVAL || error == ENOENT || error == EPERM || error == EILSEQ || error == ENAMETOOLONG) &&
        refusesName(disk, name))
        return fillLocalizedFormat(
            localized("DestinationFiles.Reason.NameRefused",
                      "Why a file or folder cannot be written: the disk does not take its name. Takes 3 "
                      "parameters: %@ the folder chosen, %@ the disk's format, %@ the name",
                      "the disk of '%@' (%@) does not take the name '%@'"),
            {where, disk.formatName, std::string(name)});
    // What the disk lacks: it answers that it cannot, or, without links (exFAT, FAT), that it may not.
    const bool lacking = error == EOPNOTSUPP || error == ENOSYS || (error == EPERM && !disk.hardLinks) ||
                         (error == EXDEV && disk.lacksCallsAsCrossDevice);
    if (lacking)
        return fillLocalizedFormat(
            localized("DestinationFiles.Reason.DiskCannot",
                      "Why the destination cannot be written: its disk cannot do what the conversion needs "
                      "there. Takes 2 parameters: %@ the folder chosen, %@ the disk's format",
                      "the disk of '%@' (%@) cannot do what the conversion needs there: choose a folder on "
                      "another disk"),
            {where, disk.formatName});
    return reasonOf(error);
}

// Looks at the entry itself and not where it leads, so a dangling symbolic link counts as taken.
bool isTaken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

namespace {

// Copies the regular file `from` into `to`, opened as `openTo` says.
void copyRegular(const fs::path& from, const fs::path& to, int openTo, std::error_code& error) {
    // Without blocking: a pipe at `from` would wait for a writer before it can be refused.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        error.assign(errno, std::generic_category());
        return;
    }
    struct stat status {};
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        ::close(in);
        return;
    }
    const int out = ::open(to.c_str(), openTo | O_CLOEXEC, 0644);
    if (out < 0) {
        error.assign(errno, std::generic_category());
        ::close(in);
        return;
    }
    struct stat written {};
    // Into the empty file it was handed, never into anything else at that name.
    if ((openTo & O_CREAT) == 0 &&
        (::fstat(out, &written) != 0 || !S_ISREG(written.st_mode) || written.st_size != 0)) {
        error = std::make_error_code(std::errc::file_exists);
        ::close(out);
        ::close(in);
        return;
    }
    // Sized to the file, up to a megabyte, and not cleared: most files copied are a few kilobytes.
    const std::size_t size =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), 4096, 1 << 20);
    // A file of 300 bytes gets a buffer of 4096 and one of 5 MB gets 1048576. The size only sets
    // the piece: reading goes on until read returns 0, even if the file grew after fstat.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    while (!error) {
        const ssize_t got = ::read(in, buffer.get(), size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error.assign(errno, std::generic_category());
        if (got <= 0)
            break;
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer.get() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                error.assign(errno, std::generic_category());
            else
                done += put;
        }
    }
    // A disk may report a failed write only at close, so its answer counts; an earlier error is
    // kept as the first cause.
    if (::close(out) != 0 && !error)
        error.assign(errno, std::generic_category());
    ::close(in);
}

} // namespace

// O_EXCL fails on anything already at `to`, a link included. `error` must come in clear, or the
// copying loop is skipped.
void copyToNewFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    copyRegular(from, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, error);
}

// Without O_CREAT the caller must have made the file already; copyRegular refuses it unless it is
// regular and of size 0.
void copyIntoEmptyFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    copyRegular(from, to, O_WRONLY | O_NOFOLLOW, error);
}

namespace {

// Copies what the folder `from` holds into the folder `to`, its folders and regular files only.
void copyFolderContents(const fs::path& from, const fs::path& to, std::error_code& error) {
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        // The entry's own type counts, so links, like pipes and devices, match neither branch and
        // are passed over.
        const auto status = it->symlink_status(error);
        if (error)
            return;
        const fs::path target = to / it->path().filename();
        if (fs::is_directory(status)) {
            if (::mkdir(target.c_str(), 0755) != 0) {
                error.assign(errno, std::generic_category());
                return;
            }
            copyFolderContents(it->path(), target, error);
        } else if (fs::is_regular_file(status)) {
            copyToNewFile(it->path(), target, error);
        }
        // Needed before the loop goes on: the increment writes to the same `error` and would clear
        // the failure if it succeeds.
        if (error)
            return;
    }
}

} // namespace

// Returns a step that keeps its own copy of the path and can run later. The place `at` must
// already exist, as an empty file or, for a folder, as the folder to fill. A source that is no
// folder itself, such as a link to one, gives invalid_argument.
MakeAt copyOf(const fs::path& from, bool folder) {
    return [from, folder](const fs::path& at, std::error_code& failure) {
        std::error_code ignored;
        if (!folder)
            copyIntoEmptyFile(from, at, failure);
        else if (fs::is_directory(fs::symlink_status(from, ignored)))
            copyFolderContents(from, at, failure);
        else
            failure = std::make_error_code(std::errc::invalid_argument);
    };
}

// Makes the file and records it with the claim, if there is one; a failed step takes it back.
// `claim` and `made` may be null, and `made` is set only on success.
std::error_code writeNewFileAt(int folderFd, const std::string& name, std::string_view bytes,
                               DestinationClaim* claim, std::optional<FileEntry>* made) {
    FileDescriptor file(
        ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file.isOpen())
        return {errno, std::generic_category()};
    std::error_code error = durable::writeAll(file.get(), bytes);
    if (error)
        error.assign(fullDiskOr(error.value(), file.get(), bytes.size()), std::generic_category());
    // Read after the write, so it holds the finished file's size and time, which takeBackFileAt
    // compares when there is no claim.
    const auto entry = entryOf(file.get());
    const bool recorded = !error && entry && claim && claim->madeFile(file.get(), folderFd, name);
    // A claim that is over holds nothing more: the file goes again.
    if (!error && claim && !recorded)
        error = std::make_error_code(std::errc::operation_not_permitted);
    if (::close(file.release()) != 0 && !error)
        error.assign(errno, std::generic_category());
    if (error) {
        // Nothing of it is left: it is the file just made, as long as the name still holds it.
        if (recorded) {
            // Only a failed close leads here, as `recorded` requires that all before it went well.
            claim->removeMadeFile(folderFd, name);
        } else if (const auto now = entryAt(folderFd, name);
                   now && entry && now->identity == entry->identity) {
            ::unlinkat(folderFd, name.c_str(), 0);
        }
        return error;
    }
    if (made)
        *made = entry;
    return {};
}

// Works from offset 0 of both files with explicit offsets, so neither descriptor's own position
// matters or moves. `to` is overwritten and not cleared first, so until the end it can hold new
// bytes followed by old ones.
std::error_code copyInPlace(int from, int to) {
    off_t done = 0;
    std::vector<char> buffer;
    for (;;) {
        loff_t in = done, out = done;
        ssize_t got = ::copy_file_range(from, &in, to, &out, std::size_t{1} << 20, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                        errno == EPERM || errno == EBADF)) {
            // Through memory where the kernel copies nothing itself between these files.
            buffer.resize(std::size_t{1} << 20);
            got = ::pread(from, buffer.data(), buffer.size(), done);
            if (got < 0 && errno == EINTR)
                continue;
            for (ssize_t put = 0; got > 0 && put < got;) {
                const ssize_t written =
                    ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put), done + put);
                if (written < 0 && errno == EINTR)
                    continue;
                // A write of 0 bytes is taken as a full disk; going on would repeat it without
                // end.
                if (written <= 0)
                    return {written < 0 ? errno : ENOSPC, std::generic_category()};
                put += written;
            }
        }
        if (got < 0)
            return {errno, std::generic_category()};
        if (got == 0)
            break;
        done += got;
    }
    struct stat written {};
    // Cuts the old tail: 10 new bytes over a file of 25 leave 15 to remove.
    if (::fstat(to, &written) == 0 && written.st_size > done && ::ftruncate(to, done) != 0)
        return {errno, std::generic_category()};
    return {};
}

// With a claim, the claim does the work. Without one, the new content is complete under another
// name before the exchange, so a failed copy leaves the file at `name` untouched.
std::error_code rewriteFileAt(int folderFd, const std::string& name, int fromFd, DestinationClaim* claim) {
    if (claim)
        return claim->rewriteMadeFile(folderFd, name, fromFd);
    // Without a claim: whole beside the file, then exchanged with it while it is the regular file found.
    const auto found = entryAt(folderFd, name);
    if (!found || !found->isRegular)
        return std::make_error_code(std::errc::operation_not_permitted);
    static std::atomic<std::uint64_t> sequence{0};
    const std::string beside = partialNameOf(name, "rewrite-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(sequence.fetch_add(1)));
    FileDescriptor file(::openat(folderFd, beside.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 found->state.mode & 0777));
    if (!file.isOpen())
        return {errno, std::generic_category()};
    const auto made = identityOf(file.get());
    std::error_code error = copyInPlace(fromFd, file.get());
    if (::close(file.release()) != 0 && !error)
        error.assign(errno, std::generic_category());
    // The exchange swaps both names in one step, so `name` is at no moment empty, and the old file
    // remains under `beside` for the check that follows.
    if (!error &&
        disk_calls::renameAt(folderFd, beside.c_str(), folderFd, name.c_str(), RENAME_EXCHANGE) != 0)
        error = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP
                    ? std::make_error_code(std::errc::not_supported)
                    : std::error_code(errno, std::generic_category());
    if (!error) {
        const auto out = entryAt(folderFd, beside);
        // Something else may have come to `name` since it was looked at. Only if the file swapped
        // out is the one found, with the same size and time, is it deleted; otherwise the names
        // are exchanged back.
        if (out && out->identity == found->identity && out->state.size == found->state.size &&
            out->state.modificationNanoseconds == found->state.modificationNanoseconds) {
            ::unlinkat(folderFd, beside.c_str(), 0);
            return {};
        }
        disk_calls::renameAt(folderFd, beside.c_str(), folderFd, name.c_str(), RENAME_EXCHANGE);
        error = std::make_error_code(std::errc::operation_not_permitted);
    }
    // Removes only the file made here. If the exchange back failed, `beside` holds the other file,
    // which must stay.
    if (identityAt(folderFd, beside) == made)
        ::unlinkat(folderFd, beside.c_str(), 0);
    return error;
}

// Writes into an empty file made earlier to hold the name. Without a claim, `reserved` must match
// in identity and state if it is given; if not, being empty and regular is enough.
std::error_code fillReservedFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                   DestinationClaim* claim, const std::optional<FileEntry>& reserved) {
    FileDescriptor file(::openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    // A link at the name gets this code, which cannotWrite in claim_texts turns into the refusal
    // for links.
    if (!file.isOpen())
        return errno == ELOOP ? std::make_error_code(std::errc::too_many_symbolic_link_levels)
                              : std::error_code(errno, std::generic_category());
    const auto opened = entryOf(file.get());
    const auto atName = entryAt(folderFd, name);
    // The file opened is the one at the name, empty as the run reserved it and still the run's.
    const bool reservedHere =
        opened && atName && opened->identity == atName->identity && opened->isRegular &&
        opened->state.size == 0 &&
        (claim ? claim->isOwnFileAt(folderFd, name)
               : !reserved || (reserved->identity == opened->identity && reserved->state == opened->state));
    if (!reservedHere)
        return std::make_error_code(std::errc::operation_not_permitted);
    std::error_code error = durable::writeAll(file.get(), bytes);
    if (error)
        error.assign(fullDiskOr(error.value(), file.get(), bytes.size()), std::generic_category());
    // Written down by its folder and name: the claim need not find its folder again by the file's path.
    const bool recorded = claim && claim->madeFile(file.get(), folderFd, name);
    // The claim was asked to record the file even after a failed write, so that the take-back
    // below can go through removeMadeFile.
    if (!error && claim && !recorded)
        error = std::make_error_code(std::errc::operation_not_permitted);
    // Closed before a take-back: a disk that hides a file still open when it goes would keep it.
    const int closed = ::close(file.release());
    if (closed != 0 && !error)
        error.assign(errno, std::generic_category());
    if (error) {
        // Nothing cut is left at the name: the run's file goes, as it left it.
        if (recorded)
            claim->removeMadeFile(folderFd, name);
        else if (const auto now = entryAt(folderFd, name); now && now->identity == opened->identity && !claim)
            ::unlinkat(folderFd, name.c_str(), 0);
        return error;
    }
    return {};
}

// True means the name no longer holds the file, also when nothing was there. Without a claim, a
// missing `made` or a file changed since gives false, and the file stays.
bool takeBackFileAt(int folderFd, const std::string& name, DestinationClaim* claim,
                    const std::optional<FileEntry>& made) {
    if (claim)
        return claim->removeMadeFile(folderFd, name);
    const auto now = entryAt(folderFd, name);
    if (!now)
        return true;
    if (!made || now->identity != made->identity || now->state != made->state)
        return false;
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
}

} // namespace quor::destination_files
