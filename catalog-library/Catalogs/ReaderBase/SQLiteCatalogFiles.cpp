#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"

#include "core/Base/FileDescriptor.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::sqlite_catalog_files {

namespace fs = std::filesystem;

namespace {

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A read-only connection on a catalog its application holds locked gives up after this long, and
// the copy falls back to copying the files.
constexpr std::chrono::milliseconds backupBusyTimeout{2000};

[[noreturn]] void throwSystemError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// What tells that a file changed: whether it exists, which file it is, its size and its
// modification time (in nanoseconds).
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileState&) const = default;
};

FileState stateOf(const fs::path& path) {
    struct stat info {};
    FileState state;
    if (::stat(path.c_str(), &info) != 0)
        return state;
    state.exists = true;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    state.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    state.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return state;
}

// Opens a source file for reading only, without updating its access time where the system allows
// it (only the file's owner may ask for that).
int openSourceForReading(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

// From this size on a file is copied by several threads at once.
constexpr off_t parallelCopySize = off_t{32} << 20;
constexpr unsigned parallelCopyThreads = 4;

// Copies the `size` first bytes of `in` into `out` at once, when the copy's file system can set
// their room aside first: several threads read parts of the source straight into mappings of the
// copy (writes to one file through write() take turns, faults on a mapping do not), each thread its
// own part's mapping, made and let go by itself (letting go of a mapping hands each of its pages to
// the file's writeback, a cost shared out as well). The source is only ever read with
// pread(), so a failing source disk is an error, never a signal; the copy's room is allocated
// before its mappings are touched. False, with nothing copied, when the copy's file system does
// not allow it; the bytes copied are the file's size then (the source may have shrunk: the
// caller's look at its state tells).
bool copyInParallel(int in, int out, off_t size, const fs::path& source, const fs::path& target) {
    // The system call itself: the C library's stand-in would write the whole file once more.
    if (::fallocate(out, 0, 0, size) != 0) {
        // Whatever part of the room it set aside goes again.
        if (::ftruncate(out, 0) != 0)
            throwSystemError("cannot write the copy of the catalog file", target, errno);
        return false;
    }
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, parallelCopyThreads);
    // Parts begin on a boundary a mapping may begin on.
    const off_t part = ((size / threads) + 0xFFFF) & ~off_t{0xFFFF};
    const auto beginOf = [&](unsigned t) { return std::min(size, part * static_cast<off_t>(t)); };
    const auto endOf = [&](unsigned t) {
        return t + 1 == threads ? size : std::min(size, beginOf(t) + part);
    };
    std::vector<int> errors(threads, 0);
    std::vector<off_t> ends(threads, 0);
    std::vector<char> unmapped(threads, 0);
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                const off_t begin = beginOf(t);
                const off_t end = endOf(t);
                ends[t] = begin;
                if (begin == end)
                    return;
                const auto length = static_cast<std::size_t>(end - begin);
                void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, out, begin);
                if (mapping == MAP_FAILED) {
                    unmapped[t] = 1;
                    return;
                }
                char* bytes = static_cast<char*>(mapping);
                off_t at = begin;
                while (at < end) {
                    const auto chunk = static_cast<std::size_t>(std::min<off_t>(end - at, off_t{1} << 20));
                    const ssize_t count = ::pread(in, bytes + (at - begin), chunk, at);
                    if (count < 0 && errno == EINTR)
                        continue;
                    if (count < 0) {
                        errors[t] = errno;
                        break;
                    }
                    if (count == 0)
                        break;
                    at += count;
                }
                ::munmap(mapping, length);
                ends[t] = at;
            });
    }
    if (std::find(unmapped.begin(), unmapped.end(), 1) != unmapped.end()) {
        if (::ftruncate(out, 0) != 0)
            throwSystemError("cannot write the copy of the catalog file", target, errno);
        return false;
    }
    for (const int error : errors)
        if (error != 0)
            throwSystemError("cannot read the catalog file", source, error);
    // A source that shrank meanwhile: the copy ends where the reading did (and is taken again).
    for (unsigned t = 0; t < threads; ++t) {
        if (ends[t] < endOf(t)) {
            if (::ftruncate(out, ends[t]) != 0)
                throwSystemError("cannot write the copy of the catalog file", target, errno);
            break;
        }
    }
    return true;
}

// Copies `source` to the new file `target` (owner read and write only, never replacing anything)
// with plain reads of the source: at most `length(fd, size)` of its bytes when a length is given,
// the whole file otherwise. False, with nothing written, when the source no longer exists.
bool copyFileBytes(const fs::path& source, const fs::path& target,
                   const std::function<off_t(int, off_t)>& length = {}) {
    FileDescriptor in(openSourceForReading(source));
    if (!in.isOpen() && errno == ENOENT)
        return false;
    if (!in.isOpen())
        throwSystemError("cannot open the catalog file for reading", source, errno);
    FileDescriptor out(
        ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!out.isOpen())
        throwSystemError("cannot create the copy of the catalog file", target, errno);
    struct stat info {};
    const bool regular = ::fstat(in.get(), &info) == 0 && S_ISREG(info.st_mode);
    // Nothing is left out of a file that is no regular one, or whose size is unknown.
    const std::optional<off_t> limit =
        regular && length ? std::optional<off_t>(std::min(info.st_size, length(in.get(), info.st_size)))
                          : std::nullopt;
    const off_t size = limit.value_or(regular ? info.st_size : 0);
    if (regular && size >= parallelCopySize && copyInParallel(in.get(), out.get(), size, source, target)) {
        if (::close(out.release()) != 0)
            throwSystemError("cannot write the copy of the catalog file", target, errno);
        return true;
    }
    constexpr std::size_t bufferSize = 1 << 20;
    const auto buffer = std::make_unique<char[]>(bufferSize);
    off_t left = limit.value_or(std::numeric_limits<off_t>::max());
    while (left > 0) {
        const ssize_t count =
            ::read(in.get(), buffer.get(), static_cast<std::size_t>(std::min<off_t>(left, bufferSize)));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("cannot read the catalog file", source, errno);
        }
        if (count == 0)
            break;
        ssize_t done = 0;
        while (done < count) {
            const ssize_t written =
                ::write(out.get(), buffer.get() + done, static_cast<std::size_t>(count - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throwSystemError("cannot write the copy of the catalog file", target, errno);
            }
            done += written;
        }
        left -= count;
    }
    if (::close(out.release()) != 0)
        throwSystemError("cannot write the copy of the catalog file", target, errno);
    return true;
}

// The first bytes of a write-ahead log: its magic, format, page size, checkpoint sequence, salts and
// checksum. Its application writes them anew each time it starts the log over from its beginning;
// empty when the file is missing or shorter.
constexpr std::size_t walHeaderSize = 32;

std::string walHeaderOf(const fs::path& path) {
    FileDescriptor file(openSourceForReading(path));
    if (!file.isOpen())
        return {};
    std::string header(walHeaderSize, '\0');
    std::size_t done = 0;
    while (done < header.size()) {
        const ssize_t count =
            ::pread(file.get(), header.data() + done, header.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return {};
        done += static_cast<std::size_t>(count);
    }
    return header;
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Whether `count` bytes at `offset` of `fd` could be read whole into `bytes`.
bool readAt(int fd, unsigned char* bytes, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t read = ::pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        done += static_cast<std::size_t>(read);
    }
    return true;
}

} // namespace

off_t walLengthInUse(int fd, off_t size) {
    // The log's header: its magic, format, page size, checkpoint sequence, salts and checksum.
    std::array<unsigned char, walHeaderSize> header{};
    if (size < static_cast<off_t>(walHeaderSize) || !readAt(fd, header.data(), header.size(), 0))
        return size;
    const std::uint32_t magic = bigEndian32(header.data());
    const std::uint32_t pageSize = bigEndian32(header.data() + 8);
    // A log its opening would not take (it is then read as empty) is copied whole all the same.
    if ((magic & 0xFFFFFFFEu) != 0x377F0682u || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return size;
    // Each frame: page number, database size, the two salts, two checksums, then the page.
    constexpr off_t frameHeaderSize = 24;
    const off_t frameSize = frameHeaderSize + static_cast<off_t>(pageSize);
    const off_t frames = (size - static_cast<off_t>(walHeaderSize)) / frameSize;
    const auto frameAt = [&](off_t frame) { return static_cast<off_t>(walHeaderSize) + frame * frameSize; };
    // The log is written from its beginning, frame after frame, each with the salts of its header;
    // when it is started over, its header gets new salts and the frames after the last one written
    // since keep the old ones. Opening the log replays it up to the first frame whose salts (or
    // checksum) are not the header's, so nothing from that frame on is ever read. The first such
    // frame is looked for by halving: a frame found without the salts ends the part kept, whatever
    // lies before it (a damaged log stops its replay earlier, and the copy only holds more).
    off_t first = 0;
    off_t end = frames;
    while (first < end) {
        const off_t middle = first + (end - first) / 2;
        std::array<unsigned char, 8> salts{};
        if (!readAt(fd, salts.data(), salts.size(), frameAt(middle) + 8))
            return size;
        if (std::equal(salts.begin(), salts.end(), header.begin() + 16))
            first = middle + 1;
        else
            end = middle;
    }
    return end == frames ? size : frameAt(end);
}

namespace {

void remember(std::vector<fs::path>& written, const fs::path& file) {
    if (std::find(written.begin(), written.end(), file) == written.end())
        written.push_back(file);
}

} // namespace

SourceKeptChangingError::SourceKeptChangingError(fs::path database, int attempts)
    : Error(fmt::format("the database {} kept changing while it was copied ({} attempts)", database.string(),
                        attempts)),
      _database(std::move(database)), _attempts(attempts) {}

fs::path companion(const fs::path& database, std::string_view suffix) {
    fs::path result = database;
    result += std::string(suffix);
    return result;
}

fs::path resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    if (!error)
        return resolved;
    resolved = fs::absolute(path, error);
    return error ? path : resolved.lexically_normal();
}

bool hasDatabaseHeader(const fs::path& database) {
    static constexpr std::string_view magic{"SQLite format 3\0", 16};
    std::ifstream file(database, std::ios::binary);
    std::array<char, 16> header{};
    if (!file.read(header.data(), static_cast<std::streamsize>(header.size())))
        return false;
    return std::string_view(header.data(), header.size()) == magic;
}

bool isInWALMode(const fs::path& database) {
    static constexpr std::string_view magic{"SQLite format 3\0", 16};
    std::ifstream file(database, std::ios::binary);
    std::array<char, 20> header{};
    if (!file.read(header.data(), static_cast<std::streamsize>(header.size())))
        return false;
    if (std::string_view(header.data(), magic.size()) != magic)
        return false;
    return header[18] == 2 || header[19] == 2;
}

std::optional<std::string> reasonToReadFromCopy(const fs::path& database,
                                                const std::optional<fs::path>& walLocation,
                                                const std::optional<fs::path>& lockLocation) {
    if (isInWALMode(database))
        return std::string("the database is in WAL mode");
    if (walLocation && fileExists(*walLocation))
        return fmt::format("a write-ahead log exists at {}", walLocation->string());
    for (const std::string_view suffix : {walSuffix, shmSuffix, journalSuffix}) {
        const fs::path file = companion(database, suffix);
        if (fileExists(file))
            return fmt::format("a journal file exists at {}", file.string());
    }
    if (lockLocation && fileExists(*lockLocation))
        return fmt::format("a lock file exists at {}", lockLocation->string());
    return std::nullopt;
}

std::optional<std::int64_t> availableCapacityForImportantUsage(const fs::path& path) {
    const fs::space_info space = fs::space(path);
    if (space.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    if (space.available > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(space.available);
}

Configuration readOnlySourceConfiguration(std::string label) {
    Configuration configuration;
    configuration.readonly = true;
    configuration.defensive = true;
    configuration.label = std::move(label);
    return configuration;
}

CopyResult copyDatabase(const fs::path& source, const std::optional<fs::path>& walLocation,
                        const fs::path& destination, std::vector<fs::path>& written,
                        const CopyOptions& options) {
    CopyResult result;
    const fs::path wal = walLocation.value_or(companion(source, walSuffix));
    const fs::path shm = companion(source, shmSuffix);
    const fs::path journal = companion(source, journalSuffix);

    // Only a rollback-journal database with nothing beside it is ever opened with SQLite: a
    // connection on a WAL database writes its shared-memory index (or creates the "-wal" and "-shm"
    // files), and one that finds a journal may have to roll it back.
    const bool walMode = isInWALMode(source);
    const bool alone = !walMode && !fileExists(wal) && !fileExists(shm) && !fileExists(journal);
    if (alone) {
        try {
            Configuration configuration = readOnlySourceConfiguration();
            configuration.busyTimeout = backupBusyTimeout;
            Database database(source, configuration);
            database.backup(destination, BackupKind::scratch);
            remember(written, destination);
            result.method = CopyMethod::onlineBackup;
            result.files.push_back(destination);
            return result;
        } catch (const DatabaseError& error) {
            result.backupSkippedBecause = error.what();
        }
    } else {
        result.backupSkippedBecause = "the database is in WAL mode or has a journal file beside it";
    }

    result.method = CopyMethod::fileCopy;
    // Main file first: its application writes the log before the main file (a checkpoint), so
    // whatever the main file holds is also in the log read after it.
    const std::array<std::pair<fs::path, fs::path>, 4> files{
        {{source, destination},
         {wal, companion(destination, walSuffix)},
         {shm, companion(destination, shmSuffix)},
         {journal, companion(destination, journalSuffix)}}};
    const int maximumAttempts = std::max(1, options.maximumAttempts);
    bool stable = false;
    for (int attempt = 1; attempt <= maximumAttempts && !stable; ++attempt) {
        result.attempts = attempt;
        result.files.clear();
        std::array<FileState, 4> before;
        for (std::size_t i = 0; i < files.size(); ++i)
            before[i] = stateOf(files[i].first);
        if (!before[0].exists)
            throwSystemError("cannot copy the catalog file", source, ENOENT);
        const std::string logHeader = walHeaderOf(files[1].first);
        bool vanished = false;
        for (std::size_t i = 0; i < files.size() && !vanished; ++i) {
            const auto& [from, to] = files[i];
            if (!before[i].exists)
                continue;
            remember(written, to);
            // A log its application deleted on closing since it was looked at: the source changed.
            // Of the log, only the part its opening replays.
            vanished = i == 1 ? !copyFileBytes(from, to, walLengthInUse) : !copyFileBytes(from, to);
            if (vanished)
                break;
            result.files.push_back(to);
            if (options.afterReadingFile)
                options.afterReadingFile(from, attempt);
        }
        stable = !vanished;
        for (std::size_t i = 0; i < files.size(); ++i)
            stable = stable && stateOf(files[i].first) == before[i];
        // A log started over while the main file was read would leave pages of the main file that
        // its checkpoint wrote meanwhile without their frames: a change its dates may not show.
        stable = stable && walHeaderOf(files[1].second) == logHeader;
        if (!stable) {
            for (const auto& file : result.files) {
                std::error_code ignored;
                fs::remove(file, ignored);
            }
        }
    }
    if (!stable)
        throw SourceKeptChangingError(source, result.attempts);

    // Opening the copy also replays its WAL (checking every frame's checksum, a torn end of the log
    // left out) or rolls back its journal, and reads its schema.
    Configuration checkConfiguration;
    checkConfiguration.foreignKeysEnabled = false;
    Database copy(destination, checkConfiguration);
    // The copy is ours and made again should the machine stop: closing this connection moves its log
    // into it without waiting for the disk.
    copy.execute("PRAGMA synchronous = OFF");
    // In WAL mode its application writes the main file only when it moves frames of the log into it,
    // and those frames are in the log copied after the main file (unless the log started over, which
    // was checked above): the copy is one consistent state, and reading its schema is check enough.
    // In the other modes the application writes the main file in place, and a copy read meanwhile may
    // mix two states: every page is checked.
    if (walMode && isInWALMode(destination)) {
        copy.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master");
        // The log stays beside the copy, replayed once more by the next opening (a sequential read),
        // rather than moved into it page by page now.
        sqlite3_db_config(copy.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        return result;
    }
    const auto problems = copy.quickCheck();
    if (!problems.empty())
        throw DatabaseError(SQLITE_CORRUPT,
                            fmt::format("the copy of the database is damaged: {}", problems.front()));
    return result;
}

} // namespace quor::sqlite_catalog_files
