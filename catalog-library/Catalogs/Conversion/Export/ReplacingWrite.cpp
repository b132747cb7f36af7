/*
 * Writes the contents to a temporary file and renames it over the target once writing and closing
 * succeeded.
 */
#include "catalog-library/Catalogs/Conversion/Export/ReplacingWrite.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quor {

void writeReplacing(const std::filesystem::path& path, const std::filesystem::path& temporary,
                    std::string_view contents, mode_t permissions) {
    // O_EXCL makes a leftover temporary file an error; it is thrown before the cleanup below, so
    // that file stays.
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (descriptor < 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot create \"" + temporary.string() + "\"");
    std::size_t done = 0;
    int failure = 0;
    while (done < contents.size()) {
        // A write may take fewer bytes than asked: the loop goes on from `done`.
        const ssize_t count = ::write(descriptor, contents.data() + done, contents.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            failure = errno;
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    // Closing can report a late write error; an earlier failure keeps its own code.
    if (::close(descriptor) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        throw std::system_error(failure, std::generic_category(), "cannot write \"" + path.string() + "\"");
    }
}

} // namespace quor
