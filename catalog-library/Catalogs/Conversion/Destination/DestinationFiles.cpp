#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::destination_files {

namespace fs = std::filesystem;

bool isTaken(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

void copyToNewFile(const fs::path& from, const fs::path& to, std::error_code& error) {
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
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error.assign(errno, std::generic_category());
        ::close(in);
        return;
    }
    // Sized to the file, up to a megabyte, and not cleared: most files copied are a few kilobytes.
    const std::size_t size =
        std::clamp<std::size_t>(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), 4096, 1 << 20);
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
    if (::close(out) != 0 && !error)
        error.assign(errno, std::generic_category());
    ::close(in);
}

namespace {

// Copies the folder `from` into the new folder `to`, its folders and regular files only.
void copyFolder(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (::mkdir(to.c_str(), 0755) != 0) {
        error.assign(errno, std::generic_category());
        return;
    }
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const auto status = it->symlink_status(error);
        if (error)
            return;
        const fs::path target = to / it->path().filename();
        if (fs::is_directory(status))
            copyFolder(it->path(), target, error);
        else if (fs::is_regular_file(status))
            copyToNewFile(it->path(), target, error);
        if (error)
            return;
    }
}

} // namespace

MakeAt copyOf(const fs::path& from, bool folder) {
    return [from, folder](const fs::path& at, std::error_code& failure) {
        std::error_code ignored;
        if (!folder)
            copyToNewFile(from, at, failure);
        else if (fs::is_directory(fs::symlink_status(from, ignored)))
            copyFolder(from, at, failure);
        else
            failure = std::make_error_code(std::errc::invalid_argument);
    };
}

} // namespace quor::destination_files
