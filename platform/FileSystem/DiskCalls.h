#pragma once

// The calls a disk may lack or answer in its own way, in one place: renames with flags, links, files
// without a name, extended attributes, and the looks that give a file's identity (statx and the file
// system's handle). Everything the program writes into a destination asks these through here, so that
// a test can make a disk of this machine answer as a driver it does not have (the kernel's exFAT, vfat,
// ntfs3 or NFS): a step that still calls what that disk lacks then fails the test as it would fail a
// photographer.
//
// Each answers as the system call does: 0 (or a descriptor), else -1 with errno set.

#include <cstddef>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

struct file_handle;

namespace quor::disk_calls {

int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, unsigned flags);
int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags);
// A file without a name in the folder open as `folderFd` (O_TMPFILE with `flags`).
int openUnnamedAt(int folderFd, int flags, mode_t mode);
int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status);
int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId, int flags);
int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags);
// fchmod(): the rights of the file open as `fd`.
int changeMode(int fd, mode_t mode);

// Tests: answers the calls in place of the system while installed, for the disk it stands for (it
// passes the others on to the system itself). Nothing is installed in a real run.
class Seam {
public:
    virtual ~Seam() = default;
    virtual int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to,
                         unsigned flags) = 0;
    virtual int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags) = 0;
    virtual int openUnnamedAt(int folderFd, int flags, mode_t mode) = 0;
    virtual int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status) = 0;
    virtual int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId,
                               int flags) = 0;
    virtual int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags) = 0;
    virtual int changeMode(int fd, mode_t mode) = 0;
};

// Installs `seam` (none: the system answers again). Not while a call may be under way on another
// thread: tests install it before a run and take it away after.
void installSeam(std::shared_ptr<Seam> seam);

// The system's own answers, for a seam to pass a call on.
namespace system {
int renameAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, unsigned flags);
int linkAt(int fromFolderFd, const char* from, int toFolderFd, const char* to, int flags);
int openUnnamedAt(int folderFd, int flags, mode_t mode);
int statxAt(int folderFd, const char* name, int flags, unsigned mask, struct statx* status);
int nameToHandleAt(int folderFd, const char* name, struct file_handle* handle, int* mountId, int flags);
int setAttribute(int fd, const char* name, const void* value, std::size_t size, int flags);
int changeMode(int fd, mode_t mode);
} // namespace system

} // namespace quor::disk_calls
