#pragma once

// The files of an SQLite catalog database as the readers handle them, so that a source is never
// changed, not even by files left beside it:
//
// - A database in WAL mode creates "-wal" and "-shm" files beside itself as soon as any connection
//   opens it, a read-only one included; and a connection that finds them rebuilds the shared-memory
//   index ("-shm") in place, also read-only. A database with a "-journal" beside it has a
//   transaction of its application under way (or a crashed one to roll back). Such a source is never
//   opened with SQLite at all: its files are copied byte for byte with plain reads, and only the
//   copy is opened. A rollback-journal database with nothing beside it may be opened strictly
//   read-only in place.
// - Companions are looked for beside the real file: a path reached through symbolic links (to the
//   file, or to a folder above it) is resolved first, as SQLite itself does.
// - A file copy is taken again when any source file changed while it was read (its application was
//   writing) or its write-ahead log was started over meanwhile (its header changed), a bounded number
//   of times; then it fails with SourceKeptChangingError. A large file is read by several threads at
//   once straight into its copy's pages (plain reads of the source, never a mapping of it); a small
//   one with plain reads and writes.
// - Of a write-ahead log only the part its opening replays is copied: a log is not shortened when
//   it is started over, and the frames left from before are never read again.
// - The copy is checked once, as much as its mode needs: a WAL database's main file is written only
//   by checkpoints, from frames the log copied after it still holds, so opening the copy (the log
//   replayed, every frame's checksum checked) and reading its schema is enough, and the copy keeps its
//   log beside it for the next opening; a database in another mode is written in place and its copy
//   gets "PRAGMA quick_check".
// - A rollback-journal database with nothing beside it may instead be copied with SQLite's online
//   backup from a read-only connection, which copies one consistent state.

#include "core/Base/Error.h"
#include "database/Configuration.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace quor {

namespace sqlite_catalog_files {

// The companion file names SQLite uses beside a database.
inline constexpr std::string_view walSuffix = "-wal";
inline constexpr std::string_view shmSuffix = "-shm";
inline constexpr std::string_view journalSuffix = "-journal";

// `database` with `suffix` appended to its file name.
std::filesystem::path companion(const std::filesystem::path& database, std::string_view suffix);

// The real file `path` leads to, every symbolic link on the way resolved; the path made absolute as
// given when it cannot be resolved (it does not exist, a link loops).
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// Whether the file's header marks it as a database in WAL mode (format versions 2 at bytes 18 and
// 19). False for a file that cannot be read or is not an SQLite database.
bool isInWALMode(const std::filesystem::path& database);

// Whether the file begins with SQLite's header text. False for an empty file, one that cannot be
// read, and any other file.
bool hasDatabaseHeader(const std::filesystem::path& database);

// Why a source cannot be opened read-only in place; nothing when it can. `database` is the real
// file (see resolvedPath); `walLocation` and `lockLocation` are the reader's own names for the
// write-ahead log and the application's lock file.
std::optional<std::string> reasonToReadFromCopy(const std::filesystem::path& database,
                                                const std::optional<std::filesystem::path>& walLocation,
                                                const std::optional<std::filesystem::path>& lockLocation);

// How many of the first bytes of the write-ahead log open as `fd` (`size` bytes long) its opening
// can replay: its header and its frames up to the first one left from before the log was last
// started over (whose salts are not the header's); what lies after is never read. `size` for a log
// whose header its opening would not take, or that cannot be read.
off_t walLengthInUse(int fd, off_t size);

// The bytes free for the user on the volume holding `path`; nothing when the volume does not tell.
// Throws std::filesystem::filesystem_error when the volume cannot be asked.
std::optional<std::int64_t> availableCapacityForImportantUsage(const std::filesystem::path& path);

// The settings of a strictly read-only opening of a source: SQLITE_OPEN_READONLY (never created,
// never written, journal mode unchanged) with SQLite's defensive settings.
Configuration readOnlySourceConfiguration(std::string label = {});

// The source kept changing while it was copied, every time it was tried.
class SourceKeptChangingError : public Error {
public:
    SourceKeptChangingError(std::filesystem::path database, int attempts);
    const std::filesystem::path& database() const { return _database; }
    int attempts() const { return _attempts; }

private:
    std::filesystem::path _database;
    int _attempts;
};

// How a copy was made.
enum class CopyMethod { onlineBackup, fileCopy };

struct CopyOptions {
    // How many times the files are copied before giving up on a source that keeps changing.
    int maximumAttempts = 5;
    // Called after each source file has been read whole, with that file and the attempt (from 1).
    // Tests change the source here; a real copy installs nothing.
    std::function<void(const std::filesystem::path& sourceFile, int attempt)> afterReadingFile;
};

struct CopyResult {
    CopyMethod method = CopyMethod::onlineBackup;
    // Every file written at the destination, main copy first.
    std::vector<std::filesystem::path> files;
    // Why the online backup was not used or failed (for the log); empty when it was used.
    std::string backupSkippedBecause;
    // How many times the files were copied (0 for an online backup).
    int attempts = 0;
};

// Copies the database `source` (the real file, see resolvedPath) with its "-wal", "-shm" and
// "-journal" files (the WAL at `walLocation` when the reader names one) to `destination`, which must
// not exist. Files written are reported in `written` as they are made, so the caller can delete them
// even when the copy fails. A file copy is checked as above; a damaged copy throws DatabaseError
// (SQLITE_CORRUPT or SQLITE_NOTADB), a source that kept changing SourceKeptChangingError.
// Other failures are thrown as they come (std::filesystem::filesystem_error, DatabaseError). The copy
// is a reader's private one, read and then removed: it is not synced (BackupKind::scratch).
CopyResult copyDatabase(const std::filesystem::path& source,
                        const std::optional<std::filesystem::path>& walLocation,
                        const std::filesystem::path& destination, std::vector<std::filesystem::path>& written,
                        const CopyOptions& options = {});

} // namespace sqlite_catalog_files

} // namespace quor
