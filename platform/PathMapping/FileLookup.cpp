/*
 * Answers questions about files from the file system, unless a ScopedFileLookup has put another
 * look-up into the process-wide pointer that current() reads.
 */
#include "platform/PathMapping/FileLookup.h"

#include <atomic>

namespace quor {

namespace fs = std::filesystem;

namespace {
const FileLookup& fileSystem() {
    static const FileLookup lookup;
    return lookup;
}

std::atomic<const FileLookup*> installed{nullptr};
} // namespace

bool FileLookup::isRegularFile(const fs::path& path) const {
    // With an error code the query does not throw on a file system error; a path that cannot be
    // examined counts as false.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool FileLookup::isFolder(const fs::path& path) const {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool FileLookup::isPresent(const fs::path& path) const {
    std::error_code error;
    return fs::exists(path, error);
}

std::optional<std::uintmax_t> FileLookup::fileSize(const fs::path& path) const {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // An error must not pass for a size; 0 remains the answer for an empty file.
    if (error)
        return std::nullopt;
    return size;
}

const FileLookup& FileLookup::current() {
    const FileLookup* lookup = installed.load(std::memory_order_acquire);
    return lookup ? *lookup : fileSystem();
}

bool FileLookup::isReplaced() {
    return installed.load(std::memory_order_acquire) != nullptr;
}

// Remembers what was in force so the destructor can put it back; nested scopes must therefore end
// in reverse order.
ScopedFileLookup::ScopedFileLookup(const FileLookup& lookup)
    : _previous(installed.exchange(&lookup, std::memory_order_acq_rel)) {}

ScopedFileLookup::~ScopedFileLookup() {
    installed.store(_previous, std::memory_order_release);
}

} // namespace quor
