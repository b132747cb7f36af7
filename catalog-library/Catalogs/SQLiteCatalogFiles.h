#pragma once

// The files of an SQLite catalog database as the readers handle them, so that a source is never
// changed, not even by files left beside it:
//
// - A database in WAL mode creates "-wal" and "-shm" files beside itself as soon as any connection
//   opens it, a read-only one included. A database with a "-journal" beside it has a transaction of
//   its application under way (or a crashed one to roll back). Such a source is only ever read from
//   a private copy; any other can be opened strictly read-only in place.
// - A private copy is made with SQLite's online backup from a read-only connection when that
//   connection cannot create files beside the source, so a catalog its application is writing is
//   copied as one consistent state; otherwise (or when the backup fails) the files are copied as
//   they are (main, "-wal", "-shm", "-journal") and the copy is checked with "PRAGMA quick_check".

#include "database/Configuration.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

namespace sqlite_catalog_files {

// The companion file names SQLite uses beside a database.
inline constexpr std::string_view walSuffix = "-wal";
inline constexpr std::string_view shmSuffix = "-shm";
inline constexpr std::string_view journalSuffix = "-journal";

// `database` with `suffix` appended to its file name.
std::filesystem::path companion(const std::filesystem::path& database, std::string_view suffix);

// Whether the file's header marks it as a database in WAL mode (format versions 2 at bytes 18 and
// 19). False for a file that cannot be read or is not an SQLite database.
bool isInWALMode(const std::filesystem::path& database);

// Why a source cannot be opened read-only in place; nothing when it can. `walLocation` and
// `lockLocation` are the reader's own names for the write-ahead log and the application's lock file.
std::optional<std::string> reasonToReadFromCopy(const std::filesystem::path& database,
                                                const std::optional<std::filesystem::path>& walLocation,
                                                const std::optional<std::filesystem::path>& lockLocation);

// The bytes free for the user on the volume holding `path`; nothing when the volume does not tell.
// Throws std::filesystem::filesystem_error when the volume cannot be asked.
std::optional<std::int64_t> availableCapacityForImportantUsage(const std::filesystem::path& path);

// The settings of a strictly read-only opening of a source: SQLITE_OPEN_READONLY (never created,
// never written, journal mode unchanged) with SQLite's defensive settings.
Configuration readOnlySourceConfiguration(std::string label = {});

// How a copy was made.
enum class CopyMethod { onlineBackup, fileCopy };

struct CopyResult {
    CopyMethod method = CopyMethod::onlineBackup;
    // Every file written at the destination, main copy first.
    std::vector<std::filesystem::path> files;
    // Why the online backup was not used or failed (for the log); empty when it was used.
    std::string backupSkippedBecause;
};

// Copies the database `source` (with its WAL `walLocation`, when the reader names one) to
// `destination`, which must not exist. Files written are reported in `written` as they are made, so
// the caller can delete them even when the copy fails. A file copy is checked with
// "PRAGMA quick_check" on the copy; a damaged copy throws DatabaseError (SQLITE_CORRUPT). Other
// failures are thrown as they come (std::filesystem::filesystem_error, DatabaseError).
CopyResult copyDatabase(const std::filesystem::path& source, const std::optional<std::filesystem::path>& walLocation,
                        const std::filesystem::path& destination, std::vector<std::filesystem::path>& written);

} // namespace sqlite_catalog_files

} // namespace quor
