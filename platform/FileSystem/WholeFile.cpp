#include "platform/FileSystem/WholeFile.h"

#include "core/Base/DurableWrite.h"
#include "core/Base/FileDescriptor.h"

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

void dropTemporary(int folderFd, const std::string& temporary) {
    ::unlinkat(folderFd, temporary.c_str(), 0);
}

} // namespace

std::string partialNameOf(std::string_view name, std::string_view tag) {
    const std::string suffix = "." + std::string(tag) + ".partial";
    const std::size_t room =
        kMostComponentBytes > suffix.size() + 1 ? kMostComponentBytes - suffix.size() - 1 : 0;
    return "." + std::string(cutOnCharacter(name, room)) + suffix;
}

std::error_code putWholeAt(int folderFd, const std::string& name, const WholePut& how) {
    const std::string temporary = partialNameOf(name, how.tag);
    std::error_code error;
    try {
        error = how.make(folderFd, temporary);
        if (!error && how.beforeName)
            error = how.beforeName(folderFd, temporary);
    } catch (...) {
        dropTemporary(folderFd, temporary);
        throw;
    }
    if (!error) {
        if (how.replace) {
            if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
                error = lastError();
        } else if (const int failure = renameWithoutReplacingAt(folderFd, temporary, folderFd, name)) {
            error.assign(failure, std::generic_category());
        }
    }
    if (error)
        dropTemporary(folderFd, temporary);
    return error;
}

std::error_code writeWholeFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                 const WholeFileWrite& how) {
    std::random_device random;
    std::optional<FileIdentity> written;
    WholePut put;
    put.replace = how.replace;
    put.make = [&](int folder, const std::string& temporary) -> std::error_code {
        FileDescriptor file(::openat(folder, temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, how.mode));
        if (!file.isOpen())
            return lastError();
        std::error_code error;
        if (::fchmod(file.get(), how.mode) != 0)
            error = lastError();
        if (!error)
            error = durable::writeAll(file.get(), bytes);
        if (!error)
            error = durable::syncFile(file.get());
        if (!error)
            written = identityOf(file.get());
        if (::close(file.release()) != 0 && !error)
            error = lastError();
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
        error = putWholeAt(folderFd, name, put);
        // A taken temporary name is tried again with another; a taken name itself is not.
        if (error != std::errc::file_exists || written)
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
