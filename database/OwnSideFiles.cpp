#include "database/OwnSideFiles.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::own_side_files {

namespace {

constexpr const char* kName = "quor-own-side-files";
constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};

// The bytes of the shared memory file SQLite's own layer locks (its UNIX_SHM_BASE and UNIX_SHM_DMS): the
// same, so that another program's SQLite that opens the database meanwhile shares the locks.
constexpr off_t kShmLockBase = (22 + SQLITE_SHM_NLOCK) * 4;
constexpr off_t kShmInUse = kShmLockBase + SQLITE_SHM_NLOCK;
// What SQLite's own layer writes one byte of at a time to make the shared memory's room on the disk: a
// file grown with a hole would fail its mapping with SIGBUS on a full disk, not with an error.
constexpr off_t kShmPage = 4096;

// A side file the layer made: held open while it is there, so that no other file can take its inode.
struct MadeFile {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// The shared memory of one database for the connections of this process: its -shm file, made by the
// layer and mapped through the descriptor it made, and the locks each connection holds of it.
struct SharedMemory {
    std::string path;
    int fd = -1;
    int regionSize = 0;
    std::vector<void*> regions;
    // The connections that map it (guarded by the registry's lock).
    int users = 0;
    // Of each lock: 0 free, above 0 how many connections hold it shared, -1 held exclusive.
    int locks[SQLITE_SHM_NLOCK] = {};
    std::mutex mutex;
};

// Whom to tell what a database holds as the layer's connections leave it, by its file.
struct Watcher {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    // Held while the hook is called: a hook removed is never called after watch() returned.
    std::mutex calling;
    LeftHook hook;
};

// What the layer knows of one database its connections have open: a descriptor of its own to read the
// main file's size and header by, and its -wal as the connections wrote it.
struct DatabaseState {
    std::mutex mutex;
    int mainFd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    LeftLog log;
    // What was last told of it: the same is not told again.
    std::optional<LeftDatabase> told;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<DatabaseState>> databases;
    std::vector<std::shared_ptr<Watcher>> watchers;
    // By the path SQLite names the file by.
    std::unordered_map<std::string, MadeFile> made;
    // The connections of this process that have each database open, by its path.
    std::unordered_map<std::string, int> connections;
    std::unordered_map<std::string, SharedMemory*> sharedMemories;
    std::function<void(ConnectionEvent, const std::string&)> hook;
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

// Whether the side file `made` the layer holds at `path` was removed (by the run's own take-back, or by
// hand) and nothing is at its name now (the registry locked): it is let go of, so that the name may be
// made new as the layer's, as SQLite's own layer would.
bool forgetRemoved(Registry& all, const std::string& path) {
    const auto found = all.made.find(path);
    if (found == all.made.end())
        return true;
    struct stat held {};
    struct stat there {};
    if (::fstat(found->second.fd, &held) != 0 || held.st_nlink != 0 || ::lstat(path.c_str(), &there) == 0 ||
        errno != ENOENT)
        return false;
    ::close(found->second.fd);
    all.made.erase(found);
    return true;
}

// The rights SQLite gives the database's side files: the database's own.
mode_t modeBeside(const std::string& side) {
    const auto dash = side.rfind('-');
    struct stat status {};
    if (dash != std::string::npos && ::stat(side.substr(0, dash).c_str(), &status) == 0)
        return status.st_mode & 0777;
    return 0644;
}

// Makes `path` new as the layer's own (the registry locked): its descriptor, -1 (errno set) when
// something is there or it cannot be made.
int makeOwn(Registry& all, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeBeside(path));
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
        return -1;
    }
    all.made.insert_or_assign(path, MadeFile{fd, status.st_dev, status.st_ino});
    return fd;
}

// Lets go of the side file at `path` (the registry locked), removing it (`remove`) only while the name
// still leads to the file the layer made; anything else is left as it is. SQLite's answer to the
// removal, SQLITE_OK where nothing was removed.
int dropOwn(Registry& all, const std::string& path, bool remove, int syncFolder = 0) {
    const auto found = all.made.find(path);
    if (found == all.made.end())
        return SQLITE_OK;
    const MadeFile made = found->second;
    all.made.erase(found);
    // A log the layer lets go of is no log of the database's any more: a new one begins with its header.
    if (endsWith(path, "-wal"))
        if (const auto state = all.databases.find(path.substr(0, path.size() - 4));
            state != all.databases.end()) {
            std::lock_guard lock(state->second->mutex);
            state->second->log = {};
        }
    const bool own = remove && leadsTo(path, made);
    // Closed before the name goes: a disk through FUSE would keep an open file under a hidden name.
    ::close(made.fd);
    if (!own)
        return SQLITE_OK;
    const int rc = underlying()->xDelete(underlying(), path.c_str(), syncFolder);
    return rc == SQLITE_IOERR_DELETE_NOENT ? SQLITE_OK : rc;
}

// ----------------------------------------------------------------------------- the files

enum class Kind { passedOn, side, database };

// A file opened through the layer. For a side file, the descriptor of the file the layer made; for a
// database (and any other file), SQLite's own file, which follows this one in the same allocation.
struct File {
    sqlite3_file base;
    Kind kind = Kind::passedOn;
    sqlite3_file* real = nullptr;
    // A side file: its own descriptor of the file the layer made, its path, and whether its first
    // flush takes its folder's entry to the disk too (as SQLite's own layer does for a file it made).
    int fd = -1;
    std::string path;
    bool syncFolder = false;
    // A database: its shared memory once mapped, and the locks of it this connection holds.
    SharedMemory* memory = nullptr;
    std::uint16_t sharedMask = 0;
    std::uint16_t exclusiveMask = 0;
    // A database's lock of its file (SQLITE_LOCK_*).
    int lockLevel = 0;
    // A database, and its -wal: what the layer knows of the database.
    std::shared_ptr<DatabaseState> state;
};

File* own(sqlite3_file* file) {
    return reinterpret_cast<File*>(file);
}

sqlite3_file* realOf(sqlite3_file* file) {
    return own(file)->real;
}

// ----- what a database holds as the layer's connections leave it

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[3]) << 24) | (std::uint32_t(bytes[2]) << 16) |
           (std::uint32_t(bytes[1]) << 8) | std::uint32_t(bytes[0]);
}

constexpr std::uint32_t kLogMagic = 0x377f0682; // the low bit set: checksums of big-endian words
constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kFrameHeader = 24;
constexpr std::size_t kDatabaseHeader = 100;

bool isLogMagic(std::uint32_t magic) {
    return (magic & 0xFFFFFFFEu) == kLogMagic;
}

// SQLite's log checksum over `size` bytes (a multiple of 8), continuing from `first`/`second`.
void logChecksum(bool bigEndian, const unsigned char* bytes, std::size_t size, std::uint32_t& first,
                 std::uint32_t& second) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint32_t a = bigEndian ? bigEndian32(bytes + i) : littleEndian32(bytes + i);
        const std::uint32_t b = bigEndian ? bigEndian32(bytes + i + 4) : littleEndian32(bytes + i + 4);
        first += a + second;
        second += b + first;
    }
}

bool readAll(int fd, unsigned char* into, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// What a connection writes into a database's -wal, as far as it tells what the log holds: its header
// (a new log, of new salts) and each commit frame's header, with the checksums of every frame up to it.
void noteLogWrite(DatabaseState& state, const unsigned char* bytes, int amount, sqlite3_int64 offset) {
    std::lock_guard lock(state.mutex);
    if (offset == 0 && amount >= static_cast<int>(kLogHeader)) {
        const std::uint32_t magic = bigEndian32(bytes);
        state.log = {};
        if (!isLogMagic(magic))
            return;
        state.log.magic = magic;
        state.log.pageSize = bigEndian32(bytes + 8);
        state.log.salt1 = bigEndian32(bytes + 16);
        state.log.salt2 = bigEndian32(bytes + 20);
        state.log.checksum1 = bigEndian32(bytes + 24);
        state.log.checksum2 = bigEndian32(bytes + 28);
        return;
    }
    const std::uint64_t frame = std::uint64_t(state.log.pageSize) + kFrameHeader;
    if (amount != static_cast<int>(kFrameHeader) || state.log.pageSize == 0 ||
        offset < static_cast<sqlite3_int64>(kLogHeader) ||
        (static_cast<std::uint64_t>(offset) - kLogHeader) % frame != 0)
        return;
    if (bigEndian32(bytes + 4) == 0 || bigEndian32(bytes + 8) != state.log.salt1 ||
        bigEndian32(bytes + 12) != state.log.salt2)
        return;
    state.log.commitOffset = static_cast<std::uint64_t>(offset);
    state.log.checksum1 = bigEndian32(bytes + 16);
    state.log.checksum2 = bigEndian32(bytes + 20);
}

// The state of the database `path` (the registry locked), made on first use.
std::shared_ptr<DatabaseState> stateOf(Registry& all, const std::string& path) {
    auto& state = all.databases[path];
    if (!state)
        state = std::make_shared<DatabaseState>();
    return state;
}

// Tells the database's watcher, if any, what it holds now (no lock of the layer's held).
void tell(const std::shared_ptr<DatabaseState>& state, const std::string& path) {
    if (!state)
        return;
    LeftDatabase left;
    std::shared_ptr<Watcher> watcher;
    bool logThere = false;
    {
        Registry& all = registry();
        std::lock_guard lock(all.mutex);
        for (const auto& candidate : all.watchers)
            if (candidate->device == state->device && candidate->inode == state->inode)
                watcher = candidate;
        if (!watcher)
            return;
        const auto made = all.made.find(path + "-wal");
        logThere = made != all.made.end() && leadsTo(made->first, made->second);
    }
    std::lock_guard lock(state->mutex);
    struct stat status {};
    if (state->mainFd < 0 || ::fstat(state->mainFd, &status) != 0)
        return;
    left.size = static_cast<std::uint64_t>(status.st_size);
    unsigned char header[kDatabaseHeader];
    const std::size_t length = std::min<std::size_t>(kDatabaseHeader, left.size);
    if (!readAll(state->mainFd, header, length, 0))
        return;
    left.header.assign(reinterpret_cast<const char*>(header), length);
    if (logThere)
        left.log = state->log;
    if (state->told == left)
        return;
    state->told = left;
    std::lock_guard calling(watcher->calling);
    if (watcher->hook)
        watcher->hook(left);
}

// ----- side files: every call on the descriptor the layer made

int sideClose(sqlite3_file* file) {
    File* side = own(file);
    if (side->fd >= 0)
        ::close(side->fd);
    side->~File();
    return SQLITE_OK;
}

int sideRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    auto* bytes = static_cast<char*>(buffer);
    int done = 0;
    while (done < amount) {
        const ssize_t got = ::pread(own(file)->fd, bytes + done, static_cast<std::size_t>(amount - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SQLITE_IOERR_READ;
        if (got == 0)
            break;
        done += static_cast<int>(got);
    }
    if (done < amount) {
        // What lies past the end reads as zeroes, as SQLite expects of a short read.
        std::memset(bytes + done, 0, static_cast<std::size_t>(amount - done));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

// Whether `bytes` written at `offset` of the -wal `state` knows is the header of a commit frame.
bool isCommitFrameHeader(DatabaseState& state, const unsigned char* bytes, int amount, sqlite3_int64 offset) {
    std::lock_guard lock(state.mutex);
    const std::uint64_t frame = std::uint64_t(state.log.pageSize) + kFrameHeader;
    return amount == static_cast<int>(kFrameHeader) && state.log.pageSize != 0 &&
           offset >= static_cast<sqlite3_int64>(kLogHeader) &&
           (static_cast<std::uint64_t>(offset) - kLogHeader) % frame == 0 && bigEndian32(bytes + 4) != 0 &&
           bigEndian32(bytes + 8) == state.log.salt1 && bigEndian32(bytes + 12) == state.log.salt2;
}

int sideWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    const auto* bytes = static_cast<const char*>(buffer);
    File* written = own(file);
    const auto* raw = static_cast<const unsigned char*>(buffer);
    // A commit is told before its frame reaches the log: a kill between the two leaves the log as the
    // line before said (the frame cut, or never written), never a commit no line names.
    const bool commit = written->state && isCommitFrameHeader(*written->state, raw, amount, offset);
    if (commit) {
        noteLogWrite(*written->state, raw, amount, offset);
        tell(written->state, written->path.substr(0, written->path.size() - 4));
    }
    int done = 0;
    while (done < amount) {
        const ssize_t put = ::pwrite(own(file)->fd, bytes + done, static_cast<std::size_t>(amount - done),
                                     static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return errno == ENOSPC || errno == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        done += static_cast<int>(put);
    }
    File* side = own(file);
    if (side->state && !commit) {
        noteLogWrite(*side->state, static_cast<const unsigned char*>(buffer), amount, offset);
        // A new log: what the database held before it is all in the main file now.
        if (offset == 0)
            tell(side->state, side->path.substr(0, side->path.size() - 4));
    }
    return SQLITE_OK;
}

int sideTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return ::ftruncate(own(file)->fd, static_cast<off_t>(size)) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}

int sideSync(sqlite3_file* file, int /*flags*/) {
    File* side = own(file);
    if (::fdatasync(side->fd) != 0)
        return SQLITE_IOERR_FSYNC;
    if (side->syncFolder) {
        // The entry of a file the layer made, so that a journal SQLite relies on is found after a power
        // cut; a folder that cannot be flushed is passed over, as SQLite's own layer does.
        side->syncFolder = false;
        const auto slash = side->path.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : side->path.substr(0, slash);
        const int saved = errno;
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        errno = saved;
    }
    return SQLITE_OK;
}

int sideFileSize(sqlite3_file* file, sqlite3_int64* size) {
    struct stat status {};
    if (::fstat(own(file)->fd, &status) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = status.st_size;
    return SQLITE_OK;
}

int sideLock(sqlite3_file*, int) {
    return SQLITE_OK;
}

int sideCheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}

int sideControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}

int sideSectorSize(sqlite3_file*) {
    return 4096;
}

int sideDeviceCharacteristics(sqlite3_file*) {
    return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

const sqlite3_io_methods* sideMethods() {
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m{};
        m.iVersion = 1;
        m.xClose = sideClose;
        m.xRead = sideRead;
        m.xWrite = sideWrite;
        m.xTruncate = sideTruncate;
        m.xSync = sideSync;
        m.xFileSize = sideFileSize;
        m.xLock = sideLock;
        m.xUnlock = sideLock;
        m.xCheckReservedLock = sideCheckReservedLock;
        m.xFileControl = sideControl;
        m.xSectorSize = sideSectorSize;
        m.xDeviceCharacteristics = sideDeviceCharacteristics;
        return m;
    }();
    return &methods;
}

// ----- the shared memory of a database: the -shm the layer made, mapped and locked through its
// descriptor

// Locks of the open file (not of the process): they conflict with SQLite's own layer's locks even in
// this process (a connection of it opened without the layer would otherwise take the shared memory for
// unused, and empty it under the layer's mapping), and no other descriptor of the file closed in this
// process lets go of them.
int systemLock(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Gone with the last connection that mapped it (the registry locked): its mappings, and its file where
// `remove` (SQLite's last connection removes it) and the name still leads to it. Else the file stays
// held, as the -wal it indexes does (a close that could not move the log into the database): known as
// the layer's until it is removed or let go of.
void dropSharedMemory(Registry& all, const std::string& database, SharedMemory* memory, bool remove) {
    all.sharedMemories.erase(database);
    for (void* region : memory->regions)
        ::munmap(region, static_cast<std::size_t>(memory->regionSize));
    if (remove)
        dropOwn(all, memory->path, true);
    delete memory;
}

// Lets go of the connection's hold on the lock slots [offset, offset + count) of its shared memory,
// the system's lock of a slot going with the last holder of this process. Called with the memory's
// mutex held.
void unlockSlots(File* database, SharedMemory* memory, int offset, int count) {
    for (int i = offset; i < offset + count; ++i) {
        const auto bit = static_cast<std::uint16_t>(1u << i);
        bool released = false;
        if (database->exclusiveMask & bit) {
            memory->locks[i] = 0;
            released = true;
        } else if (database->sharedMask & bit) {
            released = --memory->locks[i] == 0;
        }
        if (released)
            systemLock(memory->fd, F_UNLCK, kShmLockBase + i, 1);
    }
    const auto mask = static_cast<std::uint16_t>((1u << (offset + count)) - (1u << offset));
    database->sharedMask &= static_cast<std::uint16_t>(~mask);
    database->exclusiveMask &= static_cast<std::uint16_t>(~mask);
}

void unlockAll(File* database) {
    SharedMemory* memory = database->memory;
    std::lock_guard lock(memory->mutex);
    unlockSlots(database, memory, 0, SQLITE_SHM_NLOCK);
}

// The database's shared memory for this connection: the one another connection of this process maps,
// else made new (a -shm that is there and the layer did not make is someone else's).
int attachSharedMemory(File* database) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    if (const auto found = all.sharedMemories.find(database->path); found != all.sharedMemories.end()) {
        ++found->second->users;
        database->memory = found->second;
        return SQLITE_OK;
    }
    const std::string path = database->path + "-shm";
    int fd = -1;
    if (const auto made = all.made.find(path); made != all.made.end() && leadsTo(path, made->second))
        fd = made->second.fd;
    else if (made != all.made.end() && !forgetRemoved(all, path))
        return SQLITE_IOERR_SHMOPEN;
    else
        fd = makeOwn(all, path);
    if (fd < 0)
        return SQLITE_IOERR_SHMOPEN;
    // In use, as SQLite's own layer says so: another program's SQLite then never empties it.
    if (systemLock(fd, F_RDLCK, kShmInUse, 1) != 0) {
        dropOwn(all, path, true);
        return SQLITE_IOERR_SHMOPEN;
    }
    auto* memory = new SharedMemory;
    memory->path = path;
    memory->fd = fd;
    memory->users = 1;
    all.sharedMemories.emplace(database->path, memory);
    database->memory = memory;
    return SQLITE_OK;
}

int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    File* database = own(file);
    *mapped = nullptr;
    if (!database->memory)
        if (const int rc = attachSharedMemory(database); rc != SQLITE_OK)
            return rc;
    SharedMemory* memory = database->memory;
    std::lock_guard lock(memory->mutex);
    if (region < static_cast<int>(memory->regions.size())) {
        *mapped = memory->regions[static_cast<std::size_t>(region)];
        return SQLITE_OK;
    }
    if (memory->regionSize == 0)
        memory->regionSize = size;
    const off_t needed = static_cast<off_t>(region + 1) * memory->regionSize;
    struct stat status {};
    if (::fstat(memory->fd, &status) != 0)
        return SQLITE_IOERR_SHMSIZE;
    if (status.st_size < needed) {
        if (!extend)
            return SQLITE_OK;
        for (off_t page = status.st_size / kShmPage; page < needed / kShmPage; ++page) {
            ssize_t put = -1;
            do
                put = ::pwrite(memory->fd, "", 1, page * kShmPage + kShmPage - 1);
            while (put < 0 && errno == EINTR);
            if (put != 1)
                return SQLITE_IOERR_SHMSIZE;
        }
    }
    while (static_cast<int>(memory->regions.size()) <= region) {
        void* at =
            ::mmap(nullptr, static_cast<std::size_t>(memory->regionSize), PROT_READ | PROT_WRITE, MAP_SHARED,
                   memory->fd, static_cast<off_t>(memory->regions.size()) * memory->regionSize);
        if (at == MAP_FAILED)
            return SQLITE_IOERR_SHMMAP;
        memory->regions.push_back(at);
    }
    *mapped = memory->regions[static_cast<std::size_t>(region)];
    return SQLITE_OK;
}

int shmLock(sqlite3_file* file, int offset, int count, int flags) {
    File* database = own(file);
    SharedMemory* memory = database->memory;
    if (!memory)
        return SQLITE_IOERR_SHMLOCK;
    const auto mask = static_cast<std::uint16_t>((1u << (offset + count)) - (1u << offset));
    if (flags & SQLITE_SHM_UNLOCK) {
        // The log's write lock or its checkpointer's let go of: a transaction or a checkpoint ended.
        bool ended = false;
        {
            std::lock_guard lock(memory->mutex);
            ended = (database->exclusiveMask & mask & 0x3u) != 0;
            unlockSlots(database, memory, offset, count);
        }
        if (ended)
            tell(database->state, database->path);
        return SQLITE_OK;
    }
    std::lock_guard lock(memory->mutex);
    if (flags & SQLITE_SHM_SHARED) {
        if (database->sharedMask & mask)
            return SQLITE_OK;
        if (memory->locks[offset] < 0)
            return SQLITE_BUSY;
        if (memory->locks[offset] == 0 && systemLock(memory->fd, F_RDLCK, kShmLockBase + offset, 1) != 0)
            return SQLITE_BUSY;
        ++memory->locks[offset];
        database->sharedMask |= mask;
        return SQLITE_OK;
    }
    // Exclusive: none of this process's connections may hold any of them, nor another program.
    for (int i = offset; i < offset + count; ++i)
        if (memory->locks[i] != 0)
            return SQLITE_BUSY;
    if (systemLock(memory->fd, F_WRLCK, kShmLockBase + offset, count) != 0)
        return SQLITE_BUSY;
    for (int i = offset; i < offset + count; ++i)
        memory->locks[i] = -1;
    database->exclusiveMask |= mask;
    return SQLITE_OK;
}

void shmBarrier(sqlite3_file* file) {
    __sync_synchronize();
    if (SharedMemory* memory = own(file)->memory) {
        std::lock_guard lock(memory->mutex);
    }
}

int shmUnmap(sqlite3_file* file, int deleteFlag) {
    File* database = own(file);
    SharedMemory* memory = database->memory;
    if (!memory)
        return SQLITE_OK;
    unlockAll(database);
    database->memory = nullptr;
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    // SQLite's layer would unlink the -shm by its name: it goes with the last connection that maps it,
    // and only while it is the layer's.
    if (--memory->users == 0)
        dropSharedMemory(all, database->path, memory, deleteFlag != 0);
    return SQLITE_OK;
}

// ----- a database and any other file: SQLite's own, but for the shared memory

// The database's last connection of this process let go of it (the registry locked): a side file of it
// that stays (a close that could not take it away, a connection that failed) goes where it holds nothing
// (an empty file says nothing to anyone); one that holds something stays held, so that whoever holds the
// database's place can still tell it from anyone else's file, on any disk, and take it away
// (removeOwn()) or let go of it (letGo()).
void letGoOfSides(Registry& all, const std::string& database) {
    if (const auto memory = all.sharedMemories.find(database); memory != all.sharedMemories.end())
        dropSharedMemory(all, database, memory->second, false);
    for (const char* suffix : kSideSuffixes) {
        const std::string path = database + suffix;
        const auto found = all.made.find(path);
        struct stat status {};
        if (found != all.made.end() && ::fstat(found->second.fd, &status) == 0 && status.st_size == 0)
            dropOwn(all, path, true);
    }
}

// The entry of the registry (locked) whose file is the one at `path` now, by its descriptor.
std::unordered_map<std::string, MadeFile>::iterator heldAt(Registry& all, const std::string& path) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return all.made.end();
    // By the file, not the name: SQLite names its files by their real paths, the caller perhaps
    // through a link.
    for (auto it = all.made.begin(); it != all.made.end(); ++it) {
        struct stat held {};
        if (::fstat(it->second.fd, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return it;
    }
    return all.made.end();
}

int fileClose(sqlite3_file* file) {
    File* opened = own(file);
    if (opened->memory)
        shmUnmap(file, 0);
    const int rc = opened->real->pMethods ? opened->real->pMethods->xClose(opened->real) : SQLITE_OK;
    if (opened->kind == Kind::database) {
        bool last = false;
        {
            Registry& all = registry();
            std::lock_guard lock(all.mutex);
            if (const auto found = all.connections.find(opened->path);
                found != all.connections.end() && --found->second <= 0) {
                all.connections.erase(found);
                letGoOfSides(all, opened->path);
                last = true;
            }
        }
        if (last && opened->state) {
            // What the run's connections left it holding, once the last of them closed.
            tell(opened->state, opened->path);
            std::lock_guard lock(opened->state->mutex);
            if (opened->state->mainFd >= 0)
                ::close(opened->state->mainFd);
            opened->state->mainFd = -1;
            opened->state->told.reset();
        }
    }
    opened->~File();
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
    const int rc = realOf(file)->pMethods->xLock(realOf(file), level);
    if (rc == SQLITE_OK && level > own(file)->lockLevel)
        own(file)->lockLevel = level;
    return rc;
}

int fileUnlock(sqlite3_file* file, int level) {
    const int rc = realOf(file)->pMethods->xUnlock(realOf(file), level);
    File* opened = own(file);
    // A transaction that wrote through a rollback journal (or changed the journal's mode) ended.
    const bool ended = opened->lockLevel >= SQLITE_LOCK_RESERVED && level < SQLITE_LOCK_RESERVED;
    if (level < opened->lockLevel)
        opened->lockLevel = level;
    if (ended && opened->kind == Kind::database)
        tell(opened->state, opened->path);
    return rc;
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

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, pointer);
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return realOf(file)->pMethods->xUnfetch(realOf(file), offset, pointer);
}

// The methods of a file, of the version SQLite's own file has; the shared memory is the layer's.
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
            methods.xShmMap = shmMap;
            methods.xShmLock = shmLock;
            methods.xShmBarrier = shmBarrier;
            methods.xShmUnmap = shmUnmap;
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

// ----------------------------------------------------------------------------- the layer

struct FileDescriptorGuard {
    int fd = -1;
    ~FileDescriptorGuard() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens a side file: made new as the layer's own, or opened again (its descriptor duplicated) while it
// is the file the layer made. SQLite never opens the name itself.
int openSide(File* side, const std::string& path, int flags, int* outFlags) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    int made = -1;
    if (const auto found = all.made.find(path); found != all.made.end() && leadsTo(path, found->second)) {
        made = found->second.fd;
    } else if (found != all.made.end() && !forgetRemoved(all, path)) {
        // Someone else's file at the name now: the one the layer made is gone from it.
        return SQLITE_CANTOPEN;
    } else {
        if (!(flags & SQLITE_OPEN_CREATE))
            return SQLITE_CANTOPEN;
        made = makeOwn(all, path);
        if (made < 0)
            return SQLITE_CANTOPEN;
        side->syncFolder = true;
    }
    side->fd = ::fcntl(made, F_DUPFD_CLOEXEC, 0);
    if (side->fd < 0)
        return SQLITE_CANTOPEN;
    if (outFlags)
        *outFlags = flags;
    side->base.pMethods = sideMethods();
    return SQLITE_OK;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* opened = new (file) File;
    opened->base.pMethods = nullptr;
    opened->real = reinterpret_cast<sqlite3_file*>(opened + 1);
    opened->real->pMethods = nullptr;
    if (name != nullptr && (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0) {
        opened->kind = Kind::side;
        opened->path = name;
        const int rc = openSide(opened, opened->path, flags, outFlags);
        if (rc != SQLITE_OK) {
            opened->~File();
            return rc;
        }
        if ((flags & SQLITE_OPEN_WAL) != 0 && endsWith(opened->path, "-wal")) {
            Registry& all = registry();
            std::lock_guard lock(all.mutex);
            opened->state = stateOf(all, opened->path.substr(0, opened->path.size() - 4));
        }
        return SQLITE_OK;
    }
    const bool database = name != nullptr && (flags & SQLITE_OPEN_MAIN_DB);
    const int rc = underlying()->xOpen(underlying(), name, opened->real, flags, outFlags);
    if (opened->real->pMethods == nullptr) {
        opened->~File();
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    if (database) {
        opened->kind = Kind::database;
        opened->path = name;
        Registry& all = registry();
        std::lock_guard lock(all.mutex);
        ++all.connections[opened->path];
        opened->state = stateOf(all, opened->path);
        std::lock_guard stateLock(opened->state->mutex);
        if (opened->state->mainFd < 0) {
            // Its own descriptor of the file, to read what the connections leave in it by.
            opened->state->mainFd = ::open(name, O_RDONLY | O_CLOEXEC);
            struct stat status {};
            if (opened->state->mainFd >= 0 && ::fstat(opened->state->mainFd, &status) == 0) {
                opened->state->device = status.st_dev;
                opened->state->inode = status.st_ino;
            }
        }
    }
    opened->base.pMethods = methodsOf(opened->real->pMethods->iVersion);
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    if (name == nullptr || !isSideName(name))
        return underlying()->xDelete(underlying(), name, syncFolder);
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    // Not the layer's: left as it is.
    return dropOwn(all, name, true, syncFolder);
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
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    return heldAt(all, path) != all.made.end();
}

bool removeOwn(const std::string& path) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    const auto found = heldAt(all, path);
    if (found == all.made.end())
        return false;
    const std::string database = found->first.substr(0, found->first.rfind('-'));
    // Never while a connection uses it, nor the shared memory a connection maps.
    if (all.connections.count(database) || all.sharedMemories.count(database))
        return false;
    const MadeFile made = found->second;
    all.made.erase(found);
    ::close(made.fd);
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0 || now.st_dev != made.device || now.st_ino != made.inode)
        return false;
    return ::unlink(path.c_str()) == 0;
}

void letGo(const std::string& database) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    for (const char* suffix : kSideSuffixes) {
        const auto found = heldAt(all, database + suffix);
        if (found == all.made.end())
            continue;
        const std::string named = found->first.substr(0, found->first.rfind('-'));
        if (!all.connections.count(named) && !all.sharedMemories.count(named))
            dropOwn(all, std::string(found->first), false);
    }
}

std::optional<LeftDatabase> watch(const std::string& path, LeftHook hook) {
    struct stat status {};
    const FileDescriptorGuard main{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    const bool there = main.fd >= 0 && ::fstat(main.fd, &status) == 0 && S_ISREG(status.st_mode);
    std::vector<std::shared_ptr<Watcher>> replaced;
    std::optional<LeftDatabase> now;
    {
        Registry& all = registry();
        std::lock_guard lock(all.mutex);
        // Set for that name, or for that file: one removed since is known by its name.
        for (auto it = all.watchers.begin(); it != all.watchers.end();) {
            if ((*it)->path == path ||
                (there && (*it)->device == status.st_dev && (*it)->inode == status.st_ino)) {
                replaced.push_back(*it);
                it = all.watchers.erase(it);
            } else {
                ++it;
            }
        }
        if (hook && there) {
            auto watcher = std::make_shared<Watcher>();
            watcher->path = path;
            watcher->device = status.st_dev;
            watcher->inode = status.st_ino;
            watcher->hook = std::move(hook);
            all.watchers.push_back(std::move(watcher));
        }
        // What its connections left, where one has it open: told again from now on.
        for (const auto& [database, state] : all.databases) {
            std::lock_guard stateLock(state->mutex);
            if (there && state->mainFd >= 0 && state->device == status.st_dev &&
                state->inode == status.st_ino) {
                state->told.reset();
                const auto made = all.made.find(database + "-wal");
                now = LeftDatabase{};
                if (made != all.made.end() && leadsTo(made->first, made->second))
                    now->log = state->log;
            }
        }
    }
    for (const auto& watcher : replaced) {
        // Once no call of it is under way.
        std::lock_guard calling(watcher->calling);
        watcher->hook = nullptr;
    }
    if (!there)
        return std::nullopt;
    if (!now)
        now = LeftDatabase{};
    now->size = static_cast<std::uint64_t>(status.st_size);
    unsigned char header[kDatabaseHeader];
    const std::size_t length = std::min<std::size_t>(kDatabaseHeader, now->size);
    if (!readAll(main.fd, header, length, 0))
        return std::nullopt;
    now->header.assign(reinterpret_cast<const char*>(header), length);
    return now;
}

bool logIsAsLeft(int logFd, const LeftLog& left) {
    struct stat status {};
    if (::fstat(logFd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    unsigned char header[kLogHeader];
    const bool headed = size >= kLogHeader && readAll(logFd, header, kLogHeader, 0);
    if (left.magic == 0) {
        // Left with no header: anything written since begins with one that SQLite would take.
        if (!headed || !isLogMagic(bigEndian32(header)))
            return size < kLogHeader || headed;
        std::uint32_t first = 0, second = 0;
        logChecksum(bigEndian32(header) & 1u, header, 24, first, second);
        return first != bigEndian32(header + 24) || second != bigEndian32(header + 28);
    }
    if (!headed || bigEndian32(header) != left.magic || bigEndian32(header + 8) != left.pageSize ||
        bigEndian32(header + 16) != left.salt1 || bigEndian32(header + 20) != left.salt2 ||
        left.pageSize == 0)
        return false;
    const std::uint64_t frame = std::uint64_t(left.pageSize) + kFrameHeader;
    std::uint64_t next = kLogHeader;
    if (left.commitOffset != 0) {
        unsigned char commit[kFrameHeader];
        if (left.commitOffset + frame > size ||
            !readAll(logFd, commit, kFrameHeader, static_cast<off_t>(left.commitOffset)) ||
            bigEndian32(commit + 4) == 0 || bigEndian32(commit + 8) != left.salt1 ||
            bigEndian32(commit + 12) != left.salt2 || bigEndian32(commit + 16) != left.checksum1 ||
            bigEndian32(commit + 20) != left.checksum2)
            return false;
        next = left.commitOffset + frame;
    } else if (bigEndian32(header + 24) != left.checksum1 || bigEndian32(header + 28) != left.checksum2) {
        return false;
    }
    // What follows: frames of a transaction the run never committed (a kill's), or one committed since.
    const bool bigEndian = left.magic & 1u;
    std::uint32_t first = left.checksum1, second = left.checksum2;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(frame));
    for (; next + frame <= size; next += frame) {
        if (!readAll(logFd, bytes.data(), bytes.size(), static_cast<off_t>(next)))
            return false;
        if (bigEndian32(bytes.data() + 8) != left.salt1 || bigEndian32(bytes.data() + 12) != left.salt2)
            break;
        logChecksum(bigEndian, bytes.data(), 8, first, second);
        logChecksum(bigEndian, bytes.data() + kFrameHeader, left.pageSize, first, second);
        if (first != bigEndian32(bytes.data() + 16) || second != bigEndian32(bytes.data() + 20))
            break;
        if (bigEndian32(bytes.data() + 4) != 0)
            return false;
    }
    return true;
}

void setConnectionHook(std::function<void(ConnectionEvent, const std::string&)> hook) {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    all.hook = std::move(hook);
}

void connectionEvent(ConnectionEvent event, const std::string& database) noexcept {
    std::function<void(ConnectionEvent, const std::string&)> hook;
    {
        Registry& all = registry();
        std::lock_guard lock(all.mutex);
        hook = all.hook;
    }
    if (!hook)
        return;
    try {
        hook(event, database);
    } catch (...) {
        // A test's hook stops nothing: a close cannot fail.
    }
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
