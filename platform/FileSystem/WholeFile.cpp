#include "platform/FileSystem/WholeFile.h"

#include "core/Base/DurableWrite.h"
#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/DiskCalls.h"

#include <cerrno>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

constexpr std::size_t kMostComponentBytes = 255;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// `text` cut to at most `bytes` bytes, never inside a UTF-8 sequence.
std::string_view cutOnCharacter(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Removes the put's own temporary file, only while the name still holds it.
void dropTemporary(int folderFd, const std::string& temporary, const std::optional<FileIdentity>& made) {
    if (made && identityAt(folderFd, temporary) == made)
        ::unlinkat(folderFd, temporary.c_str(), 0);
}

// Gives the whole file at `temporary` the name `name` in place of the file there, only where
// `mayReplace` takes that file: the two are exchanged, and what came out of the name is checked and
// put back when it is another; where the file system exchanges nothing, what is at the name is moved
// aside first, checked, and moved back when it is another. Never replaces what nobody asked it to.
std::error_code replaceChecked(int folderFd, const std::string& temporary, const std::string& name,
                               const std::string& aside, const MayReplace& mayReplace, NameWithout naming) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (disk_calls::renameAt(folderFd, temporary.c_str(), folderFd, name.c_str(), RENAME_EXCHANGE) == 0) {
            const auto found = entryAt(folderFd, temporary);
            if (found && mayReplace(*found)) {
                ::unlinkat(folderFd, temporary.c_str(), 0);
                return {};
            }
            // Another file than the one meant: it goes back to its name.
            disk_calls::renameAt(folderFd, temporary.c_str(), folderFd, name.c_str(), RENAME_EXCHANGE);
            return std::make_error_code(std::errc::file_exists);
        }
        if (errno == ENOENT) {
            // Nothing at the name (any more): it is taken without replacing.
            const int failure = renameWithoutReplacingAt(folderFd, temporary, folderFd, name, naming);
            if (failure != EEXIST)
                return {failure, std::generic_category()};
            continue;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return lastError();
        // No exchange here: what is at the name moves aside first.
        const int moved = renameWithoutReplacingAt(folderFd, name, folderFd, aside, naming);
        if (moved == ENOENT)
            continue;
        if (moved != 0)
            return {moved, std::generic_category()};
        const auto found = entryAt(folderFd, aside);
        if (!found || !mayReplace(*found)) {
            renameWithoutReplacingAt(folderFd, aside, folderFd, name, naming);
            return std::make_error_code(std::errc::file_exists);
        }
        if (const int named = renameWithoutReplacingAt(folderFd, temporary, folderFd, name, naming)) {
            renameWithoutReplacingAt(folderFd, aside, folderFd, name, naming);
            return {named, std::generic_category()};
        }
        ::unlinkat(folderFd, aside.c_str(), 0);
        return {};
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace

std::string partialNameOf(std::string_view name, std::string_view tag) {
    const std::string suffix = "." + std::string(tag) + ".partial";
    const std::size_t room =
        kMostComponentBytes > suffix.size() + 1 ? kMostComponentBytes - suffix.size() - 1 : 0;
    return "." + std::string(cutOnCharacter(name, room)) + suffix;
}

std::error_code putWholeAt(int folderFd, const std::string& name, const WholePut& how, bool* temporaryTaken) {
    const std::string temporary = partialNameOf(name, how.tag);
    if (temporaryTaken)
        *temporaryTaken = false;
    // The put's own file, made new: whatever else holds the temporary name is left as it is.
    FileDescriptor file(::openat(folderFd, temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, how.mode));
    if (!file.isOpen()) {
        if (errno == EEXIST && temporaryTaken)
            *temporaryTaken = true;
        return lastError();
    }
    const std::optional<FileIdentity> made = identityOf(file.get());
    std::error_code error;
    if (!made)
        error = lastError();
    // A disk that keeps no rights (exFAT, FAT) refuses the change: the file has the disk's own then.
    else if (disk_calls::changeMode(file.get(), how.mode) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        error = lastError();
    try {
        if (!error)
            error = how.make(folderFd, temporary, file.get());
        if (::close(file.release()) != 0 && !error)
            error = lastError();
        // Still the put's own file under its temporary name: the make wrote into it, nobody replaced it.
        if (!error && identityAt(folderFd, temporary) != made)
            error = std::make_error_code(std::errc::file_exists);
        if (!error && how.beforeName)
            error = how.beforeName(folderFd, temporary);
    } catch (...) {
        file.reset();
        dropTemporary(folderFd, temporary, made);
        throw;
    }
    if (!error) {
        if (how.replace && how.mayReplace) {
            error = replaceChecked(folderFd, temporary, name, partialNameOf(name, how.tag + "-aside"),
                                   how.mayReplace, how.naming);
        } else if (how.replace) {
            if (disk_calls::renameAt(folderFd, temporary.c_str(), folderFd, name.c_str(), 0) != 0)
                error = lastError();
        } else if (const int failure =
                       renameWithoutReplacingAt(folderFd, temporary, folderFd, name, how.naming)) {
            error.assign(failure, std::generic_category());
        }
    }
    if (error)
        dropTemporary(folderFd, temporary, made);
    return error;
}

std::error_code writeWholeFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                 const WholeFileWrite& how) {
    std::random_device random;
    std::optional<FileIdentity> written;
    WholePut put;
    put.replace = how.replace;
    put.mode = how.mode;
    put.mayReplace = how.mayReplace;
    put.naming = how.naming;
    put.make = [&](int, const std::string&, int file) -> std::error_code {
        std::error_code error = durable::writeAll(file, bytes);
        if (!error)
            error = durable::syncFile(file);
        if (!error)
            written = identityOf(file);
        return error;
    };
    put.beforeName = [&](int, const std::string& temporary) -> std::error_code {
        if (how.beforeRename)
            how.beforeRename(temporary);
        return {};
    };
    std::error_code error;
    // A random tag: two writers of one name (two processes) never share a temporary file.
    for (int attempt = 0; attempt < 16; ++attempt) {
        put.tag = std::to_string(random());
        written.reset();
        bool temporaryTaken = false;
        error = putWholeAt(folderFd, name, put, &temporaryTaken);
        // A taken temporary name is tried again with another; a taken name itself is not.
        if (!temporaryTaken)
            break;
    }
    if (error)
        return error;
    if (how.made) {
        // The rename changed the file's change time: what it is now, while it is still the file written.
        const auto entry = entryAt(folderFd, name);
        *how.made = entry && written && entry->identity == *written ? entry : std::nullopt;
    }
    // The rename stands once the folder's entries are on the disk; a folder that cannot be flushed
    // keeps the file all the same.
    durable::syncFolder(folderFd);
    return {};
}

std::error_code writeWholeFile(const std::filesystem::path& path, std::string_view bytes,
                               const WholeFileWrite& how) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code error;
    const FolderHandle handle = FolderHandle::open(folder, error);
    if (error)
        return error;
    return writeWholeFileAt(handle.fd(), path.filename().string(), bytes, how);
}

} // namespace quor
