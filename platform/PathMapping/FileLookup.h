#pragma once

// Whether a file that a catalog names lies on this machine. Every "is the master here?" of the
// catalog readers and writers asks this one look-up, after mapping the stored path (PathMapping), so
// that a test can decide what is there instead of whatever happens to lie at an absolute path of
// the machine it runs on. The file system answers unless a test installed a look-up of its own.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quor {

class FileLookup {
public:
    virtual ~FileLookup() = default;

    // Whether a regular file lies at `path` (a link followed to what it names).
    virtual bool isRegularFile(const std::filesystem::path& path) const;
    // Whether a folder lies at `path` (a link followed to what it names).
    virtual bool isFolder(const std::filesystem::path& path) const;
    // Whether anything lies at `path` (a link followed: a link to nothing is nothing).
    virtual bool isPresent(const std::filesystem::path& path) const;
    // The size of the regular file at `path` (a link followed); nothing when none lies there.
    virtual std::optional<std::uintmax_t> fileSize(const std::filesystem::path& path) const;

    // The look-up in force: the one a test installed, else the file system's.
    static const FileLookup& current();
    // Whether a test's look-up is in force, so that a caller that reads the file system by other
    // means (a folder held open) asks the look-up first only then.
    static bool isReplaced();
};

// Puts `lookup` in force for the whole process while it lives (tests only; one at a time). It must
// outlive every reader and writer that may ask it.
class ScopedFileLookup {
public:
    explicit ScopedFileLookup(const FileLookup& lookup);
    ~ScopedFileLookup();
    ScopedFileLookup(const ScopedFileLookup&) = delete;
    ScopedFileLookup& operator=(const ScopedFileLookup&) = delete;

private:
    const FileLookup* _previous;
};

} // namespace quor
