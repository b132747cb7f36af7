#include "database/OwnSideFiles.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::own_side_files {

namespace {

constexpr const char* kName = "quor-own-side-files";

// A side file the layer made: held open while it is there, so that no other file can take its inode.
struct MadeFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

struct Registry {
    std::mutex mutex;
    // By the path SQLite names the file by.
    std::unordered_map<std::string, MadeFile> made;
};

Registry& registry() {
    static Registry* registry = new Registry; // used by SQLite until the process ends
    return *registry;
}

sqlite3_vfs* underlying() {
    static sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isSideName(std::string_view path) {
    return endsWith(path, "-journal") || endsWith(path, "-wal") || endsWith(path, "-shm");
}

// Whether `path` leads (without following a link) to the file `made` is.
bool leadsTo(const std::string& path, const MadeFile& made) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && status.st_dev == made.device && status.st_ino == made.inode;
}

// The rights SQLite gives the database's side files: the database's own.
mode_t modeBeside(const std::string& side) {
    const auto dash = side.rfind('-');
    struct stat status {};
    if (dash != std::string::npos && ::stat(side.substr(0, dash).c_str(), &status) == 0)
        return status.st_mode & 0777;
    return 0644;
}

// Makes `path` new as the layer's own (the registry locked); SQLITE_OK, SQLITE_CANTOPEN when
// something is there that the layer did not make, or it cannot be made.
int makeOwn(Registry& all, const std::string& path) {
    const auto found = all.made.find(path);
    if (found != all.made.end()) {
        if (leadsTo(path, found->second))
            return SQLITE_OK;
        // Someone else's file at the name now; the one the layer made is gone from it.
        ::close(found->second.fd);
        all.made.erase(found);
        return SQLITE_CANTOPEN;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeBeside(path));
    if (fd < 0)
        return SQLITE_CANTOPEN;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return SQLITE_CANTOPEN;
    }
    all.made.emplace(path, MadeFile{fd, status.st_dev, status.st_ino});
    return SQLITE_OK;
}

// Removes `path` only while it is the file the layer made there; anything else is left as it is.
void removeOwn(Registry& all, const std::string& path) {
    const auto found = all.made.find(path);
    if (found == all.made.end())
        return;
    const MadeFile made = found->second;
    all.made.erase(found);
    const bool own = leadsTo(path, made);
    // Closed before the name goes: a disk through FUSE would keep an open file under a hidden name.
    ::close(made.fd);
    if (own)
        ::unlink(path.c_str());
}

// A file opened through the layer: SQLite's own file follows it in the same allocation.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    // A main database's -shm, made on its first mapping.
    std::string shm;
    bool mapped;
    bool mainDatabase;
};

// The database's connection let go of it: SQLite removes none of its side files after this, and a side
// file of it that stays (a close that could not remove it) is let go of, so that nothing of the
// layer's holds the disk.
void letGoOfSides(const std::string& database) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const auto found = all.made.find(database + suffix);
        if (found == all.made.end())
            continue;
        ::close(found->second.fd);
        all.made.erase(found);
    }
}

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}

int fileClose(sqlite3_file* file) {
    File* own = reinterpret_cast<File*>(file);
    const int rc = own->real->pMethods ? own->real->pMethods->xClose(own->real) : SQLITE_OK;
    if (own->mainDatabase && own->shm.size() > 4)
        letGoOfSides(own->shm.substr(0, own->shm.size() - 4));
    own->shm.~basic_string();
    return rc;
}

int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(file)->pMethods->xRead(realOf(file), buffer, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(file)->pMethods->xWrite(realOf(file), buffer, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int fileSync(sqlite3_file* file, int flags) {
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}

int fileLock(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xLock(realOf(file), level);
}

int fileUnlock(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}

int fileCheckReservedLock(sqlite3_file* file, int* reserved) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), reserved);
}

int fileControl(sqlite3_file* file, int operation, void* argument) {
    return realOf(file)->pMethods->xFileControl(realOf(file), operation, argument);
}

int fileSectorSize(sqlite3_file* file) {
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}

int fileDeviceCharacteristics(sqlite3_file* file) {
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    File* own = reinterpret_cast<File*>(file);
    if (!own->mapped && !own->shm.empty()) {
        // The -shm is made new before SQLite opens it (it opens whatever is at the name, and empties
        // it): one at the name that the layer did not make is someone else's.
        Registry& all = registry();
        std::lock_guard lock(all.mutex);
        if (makeOwn(all, own->shm) != SQLITE_OK)
            return SQLITE_IOERR_SHMOPEN;
        own->mapped = true;
    }
    return own->real->pMethods->xShmMap(own->real, region, size, extend, mapped);
}

int fileShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, count, flags);
}

void fileShmBarrier(sqlite3_file* file) {
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}

int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    File* own = reinterpret_cast<File*>(file);
    // SQLite's layer would unlink the -shm by its name: the layer removes it, and only its own.
    const int rc = own->real->pMethods->xShmUnmap(own->real, 0);
    if (own->mapped) {
        own->mapped = false;
        if (deleteFlag) {
            Registry& all = registry();
            std::lock_guard lock(all.mutex);
            removeOwn(all, own->shm);
        }
    }
    return rc;
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, pointer);
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, pointer);
}

// The methods of a file, of the version SQLite's own file has.
const sqlite3_io_methods* methodsOf(int version) {
    static const auto make = [](int v) {
        sqlite3_io_methods methods{};
        methods.iVersion = v;
        methods.xClose = fileClose;
        methods.xRead = fileRead;
        methods.xWrite = fileWrite;
        methods.xTruncate = fileTruncate;
        methods.xSync = fileSync;
        methods.xFileSize = fileSize;
        methods.xLock = fileLock;
        methods.xUnlock = fileUnlock;
        methods.xCheckReservedLock = fileCheckReservedLock;
        methods.xFileControl = fileControl;
        methods.xSectorSize = fileSectorSize;
        methods.xDeviceCharacteristics = fileDeviceCharacteristics;
        if (v >= 2) {
            methods.xShmMap = fileShmMap;
            methods.xShmLock = fileShmLock;
            methods.xShmBarrier = fileShmBarrier;
            methods.xShmUnmap = fileShmUnmap;
        }
        if (v >= 3) {
            methods.xFetch = fileFetch;
            methods.xUnfetch = fileUnfetch;
        }
        return methods;
    };
    static const sqlite3_io_methods one = make(1), two = make(2), three = make(3);
    return version >= 3 ? &three : version == 2 ? &two : &one;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* own = reinterpret_cast<File*>(file);
    own->base.pMethods = nullptr;
    own->real = reinterpret_cast<sqlite3_file*>(own + 1);
    new (&own->shm) std::string();
    own->mapped = false;
    own->mainDatabase = false;
    const bool side = name != nullptr && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0;
    if (side) {
        // Made new as the layer's own, or opened again while it is the file the layer made.
        Registry& all = registry();
        std::lock_guard lock(all.mutex);
        const std::string path(name);
        if (!(flags & SQLITE_OPEN_CREATE) && all.made.find(path) == all.made.end()) {
            own->shm.~basic_string();
            return SQLITE_CANTOPEN;
        }
        if (const int rc = makeOwn(all, path); rc != SQLITE_OK) {
            own->shm.~basic_string();
            return rc;
        }
        flags &= ~SQLITE_OPEN_EXCLUSIVE;
    }
    if (name != nullptr && (flags & SQLITE_OPEN_MAIN_DB)) {
        own->shm = std::string(name) + "-shm";
        own->mainDatabase = true;
    }
    const int rc = underlying()->xOpen(underlying(), name, own->real, flags, outFlags);
    if (own->real->pMethods == nullptr) {
        own->shm.~basic_string();
        if (side) {
            Registry& all = registry();
            std::lock_guard lock(all.mutex);
            removeOwn(all, name);
        }
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    own->base.pMethods = methodsOf(own->real->pMethods->iVersion);
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    if (name == nullptr || !isSideName(name))
        return underlying()->xDelete(underlying(), name, syncFolder);
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    const std::string path(name);
    const auto found = all.made.find(path);
    if (found == all.made.end())
        return SQLITE_OK; // not the layer's: left as it is
    const MadeFile made = found->second;
    all.made.erase(found);
    const bool own = leadsTo(path, made);
    ::close(made.fd);
    if (!own)
        return SQLITE_OK;
    return underlying()->xDelete(underlying(), name, syncFolder);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return underlying()->xAccess(underlying(), name, flags, result);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return underlying()->xFullPathname(underlying(), name, size, out);
}

void* vfsDlOpen(sqlite3_vfs*, const char* name) {
    return underlying()->xDlOpen(underlying(), name);
}

void vfsDlError(sqlite3_vfs*, int size, char* out) {
    underlying()->xDlError(underlying(), size, out);
}

void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return underlying()->xDlSym(underlying(), handle, symbol);
}

void vfsDlClose(sqlite3_vfs*, void* handle) {
    underlying()->xDlClose(underlying(), handle);
}

int vfsRandomness(sqlite3_vfs*, int size, char* out) {
    return underlying()->xRandomness(underlying(), size, out);
}

int vfsSleep(sqlite3_vfs*, int microseconds) {
    return underlying()->xSleep(underlying(), microseconds);
}

int vfsCurrentTime(sqlite3_vfs*, double* now) {
    return underlying()->xCurrentTime(underlying(), now);
}

int vfsGetLastError(sqlite3_vfs*, int size, char* out) {
    return underlying()->xGetLastError ? underlying()->xGetLastError(underlying(), size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return underlying()->xCurrentTimeInt64(underlying(), now);
}

} // namespace

bool holds(const std::string& path) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return false;
    // By the file, not the name: SQLite names its files by their real paths, the caller perhaps
    // through a link.
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    for (const auto& [name, made] : all.made) {
        (void)name;
        struct stat held {};
        if (::fstat(made.fd, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return true;
    }
    return false;
}

const char* vfsName() {
    static const bool registered = [] {
        static sqlite3_vfs vfs{};
        sqlite3_vfs* real = underlying();
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = kName;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    // Unregistered, an opening through it fails ("no such vfs"): never SQLite's own layer instead.
    (void)registered;
    return kName;
}

} // namespace quor::own_side_files
