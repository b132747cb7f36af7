/*
 * Reads whole files into memory and replaces files through a temporary file that is renamed over
 * the target. Writing runs in a fixed order: create the temporary, set its mode, write, sync,
 * close, rename. Any failure on the way unlinks the temporary and rethrows, so the old target
 * stays untouched. The two functions that create temporaries share one name template and also work
 * on their own for longer jobs.
 */
#include "core/Archive/ArchiveFiles.h"

#include "core/Base/DurableWrite.h"
#include "core/Base/FileDescriptor.h"

#include "core/Archive/ArchiveErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quor::archivefiles {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The 8 extra characters are the leading dot and ".XXXXXX": stem "a.txt" gives ".a.txt.XXXXXX".
// The six X must stay last, because mkostemp and mkdtemp overwrite them in place.
std::string templateFor(const std::filesystem::path& folder, std::string_view stem) {
    std::string name;
    name.reserve(stem.size() + 8);
    name.append(".").append(stem).append(".XXXXXX");
    return (folder / name).string();
}

} // namespace

Bytes readFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw ArchiveFileError("Cannot open", path, lastError());
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw ArchiveFileError("Cannot inspect", path, lastError());
    if (!S_ISREG(st.st_mode))
        throw ArchiveFileError("Cannot read", path, std::make_error_code(std::errc::invalid_argument));
    Bytes bytes;
    // The size is just a hint for the allocation. The loop reads until read() returns 0, so a file
    // that grows or shrinks meanwhile is still taken to its actual end.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ArchiveFileError("Cannot read", path, lastError());
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::filesystem::path makeTemporarySibling(const std::filesystem::path& folder, std::string_view stem,
                                           int& fd) {
    std::string name = templateFor(folder, stem);
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw ArchiveFileError("Cannot create a file in", folder, lastError());
    return name;
}

std::filesystem::path makeTemporaryFolder(const std::filesystem::path& folder, std::string_view stem) {
    std::string name = templateFor(folder, stem);
    if (!::mkdtemp(name.data()))
        throw ArchiveFileError("Cannot create a folder in", folder, lastError());
    return name;
}

void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode) {
    // A bare file name such as "a.txt" has no parent path, so the temporary goes into the current
    // folder. It must share the target's folder because rename() cannot cross file systems.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    int rawFd = -1;
    const std::filesystem::path temporary = makeTemporarySibling(folder, path.filename().string(), rawFd);
    FileDescriptor fd(rawFd);
    try {
        if (::fchmod(fd.get(), mode) != 0)
            throw ArchiveFileError("Cannot set the permissions of", temporary, lastError());
        if (const auto error = durable::writeAll(
                fd.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
            errno = error.value();
            throw ArchiveFileError("Cannot write", path, lastError());
        }
        if (const auto error = durable::syncFile(fd.get())) {
            errno = error.value();
            throw ArchiveFileError("Cannot write", path, lastError());
        }
        // Closed by hand, since a destructor could not report a late write error. release() comes
        // first so that the descriptor is not closed twice.
        if (::close(fd.release()) != 0)
            throw ArchiveFileError("Cannot write", path, lastError());
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw ArchiveFileError("Cannot replace", path, lastError());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace quor::archivefiles
