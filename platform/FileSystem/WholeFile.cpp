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

std::error_code lastError() {
    return {errno, std::generic_category()};
}

} // namespace

std::error_code writeWholeFileAt(int folderFd, const std::string& name, std::string_view bytes,
                                 const WholeFileWrite& how) {
    std::random_device random;
    FileDescriptor file;
    std::string temporary;
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        temporary = "." + name + "." + std::to_string(random()) + ".tmp";
        file.reset(::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            how.mode));
        if (!file.isOpen() && errno != EEXIST)
            return lastError();
    }
    if (!file.isOpen())
        return std::make_error_code(std::errc::file_exists);
    const auto fail = [&](std::error_code error) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return error;
    };
    if (::fchmod(file.get(), how.mode) != 0)
        return fail(lastError());
    if (auto error = durable::writeAll(file.get(), bytes))
        return fail(error);
    if (auto error = durable::syncFile(file.get()))
        return fail(error);
    const auto identity = identityOf(file.get());
    if (::close(file.release()) != 0)
        return fail(lastError());
    if (how.beforeRename)
        how.beforeRename(temporary);
    if (how.replace) {
        if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
            return fail(lastError());
    } else if (const int error = renameWithoutReplacingAt(folderFd, temporary, folderFd, name); error != 0) {
        return fail({error, std::generic_category()});
    }
    if (how.made)
        *how.made = identity;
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
