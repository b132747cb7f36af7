/*
 * Reads a whole state file into memory together with its creation date, and derives a state's id
 * from its path. After opening, the type, size, content and date are all taken from the one
 * descriptor, so they describe the same file even if the path is replaced meanwhile.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateFile.h"

#include "catalog-library/CatalogLog.h"
#include "core/Base/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

// Fills `bytes` to the size it already has; an empty string succeeds without reading. If 10 bytes
// are wanted and 4 arrive, the next read asks for 6 at offset 4.
bool readWhole(int fd, std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) // an error, or the file shrank while we read it
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

Date birthTime(int fd) {
    struct statx attributes {};
    // The call can succeed without a birth time on file systems that keep none, hence the mask
    // test; the current time then stands in.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &attributes) == 0 &&
        (attributes.stx_mask & STATX_BTIME) != 0)
        return Date::since1970(static_cast<double>(attributes.stx_btime.tv_sec) +
                               static_cast<double>(attributes.stx_btime.tv_nsec) / 1e9);
    return Date::now();
}

} // namespace

std::optional<LuminarStateFile> readLuminarStateFile(const std::string& path, std::size_t maxSize,
                                                     LogLevel level, const char* operation) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // `errno` must be read before another call can change it.
    if (file.get() < 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    const auto fail = [&]() -> std::optional<LuminarStateFile> {
        QUOR_CATALOG_LOG(level, operation, "Failed to open the Luminar state info at: {}.", path);
        return std::nullopt;
    };
    if (file.get() < 0)
        return fail();
    struct stat status {};
    // The negative test comes before the unsigned cast, which would turn -1 into a huge size. A
    // file of exactly `maxSize` bytes is accepted.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uintmax_t>(status.st_size) > maxSize)
        return fail();
    LuminarStateFile contents;
    contents.bytes.resize(static_cast<std::size_t>(status.st_size));
    if (!readWhole(file.get(), contents.bytes))
        return fail();
    contents.creationDate = birthTime(file.get());
    return contents;
}

// Only the last extension is dropped: "/a/b.c.d" gives "b.c".
std::string luminarStateIdFromPath(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

} // namespace quor
