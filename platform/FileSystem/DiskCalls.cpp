/*
 * Routes a handful of file-system calls either to the system or to an installed Seam object. Each
 * public function asks for the current seam on every call and falls back to its namesake in
 * `system`, which makes the real call. An atomic flag keeps the usual case, with no seam, free of
 * locking; a mutex guards the shared pointer behind it.
 */
#include "platform/FileSystem/DiskCalls.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quor::disk_calls {

namespace {

// Read on every call: a plain pointer behind a flag, so that a real run pays one load per call.
std::atomic<bool>& installed() {
    // A function-local static is built on first use, so calls made during another file's static
    // initialization find it ready.
    static std::atomic<bool> flag{false};
    return flag;
}

std::shared_ptr<Seam>& seamSlot() {
    static std::shared_ptr<Seam> seam;
    return seam;
}

std::mutex& seamMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns a share, so a seam replaced by another thread lives until the calls already using it are
// done. If it is removed between the flag test and the lock, the result is null and the caller
// goes to the system.
std::shared_ptr<Seam> currentSeam() {
    if (!installed().load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard lock(seamMutex());
    return seamSlot();
}

} // namespace

namespace system {

// Plain renameat serves the case without flags, so renameat2 is needed just for callers that pass
// some.
int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, unsigned flags) {
    return flags == 0 ? ::renameat(fromFolderFd, from, toFolderFd, to)
                      : ::renameat2(fromFolderFd, from, toFolderFd, to, flags);
}

int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags) {
    return ::linkat(fromFolderFd, from, toFolderFd, to, flags);
}

// Creates a file without a name in the folder. `flags` must ask for write access, or the kernel
// refuses O_TMPFILE.
int openUnnamedAt(int folderFd, int flags, mode_t mode) {
    return ::openat(folderFd, ".", O_TMPFILE | flags, mode);
}

int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status) {
    return ::statx(folderFd, name, flags, mask, status);
}

int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId, int flags) {
    return ::name_to_handle_at(folderFd, name, handle, mountId, flags);
}

int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
}

int changeMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

} // namespace system

// Null removes the seam. The old one may be destroyed here while the mutex is held, so a Seam's
// destructor must not call the functions below.
void installSeam(std::shared_ptr<Seam> seam) {
    std::lock_guard lock(seamMutex());
    seamSlot() = std::move(seam);
    // Stored after the slot is filled; the release order pairs with the acquire load in
    // currentSeam().
    installed().store(seamSlot() != nullptr, std::memory_order_release);
}

// A seam that wants the real effect calls system::renameAt; calling this function would lead back
// to the seam.
int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, unsigned flags) {
    if (const auto seam = currentSeam())
        return seam->renameAt(fromFolderFd, from, toFolderFd, to, flags);
    return system::renameAt(fromFolderFd, from, toFolderFd, to, flags);
}

int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags) {
    if (const auto seam = currentSeam())
        return seam->linkAt(fromFolderFd, from, toFolderFd, to, flags);
    return system::linkAt(fromFolderFd, from, toFolderFd, to, flags);
}

int openUnnamedAt(int folderFd, int flags, mode_t mode) {
    if (const auto seam = currentSeam())
        return seam->openUnnamedAt(folderFd, flags, mode);
    return system::openUnnamedAt(folderFd, flags, mode);
}

int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status) {
    if (const auto seam = currentSeam())
        return seam->statxAt(folderFd, name, flags, mask, status);
    return system::statxAt(folderFd, name, flags, mask, status);
}

int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId, int flags) {
    if (const auto seam = currentSeam())
        return seam->nameToHandleAt(folderFd, name, handle, mountId, flags);
    return system::nameToHandleAt(folderFd, name, handle, mountId, flags);
}

int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) {
    if (const auto seam = currentSeam())
        return seam->setAttribute(fd, name, value, size, flags);
    return system::setAttribute(fd, name, value, size, flags);
}

// Without a seam, the system's result and errno reach the caller unchanged.
int changeMode(int fd, mode_t mode) {
    if (const auto seam = currentSeam())
        return seam->changeMode(fd, mode);
    return system::changeMode(fd, mode);
}

} // namespace quor::disk_calls
