#include "catalog-library/Catalogs/SQLiteCatalogFiles.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <fstream>
#include <limits>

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

} // namespace

fs::path companion(const fs::path& database, std::string_view suffix) {
    fs::path result = database;
    result += std::string(suffix);
    return result;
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

std::optional<std::string> reasonToReadFromCopy(const fs::path& database, const std::optional<fs::path>& walLocation,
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
                        const fs::path& destination, std::vector<fs::path>& written) {
    CopyResult result;
    const fs::path wal = walLocation.value_or(companion(source, walSuffix));
    const fs::path shm = companion(source, shmSuffix);

    // A read-only connection on a WAL database creates the "-wal" and "-shm" files it does not find;
    // only with both present (its application has it open) does reading it leave nothing behind.
    const bool backupLeavesNothing = !isInWALMode(source) || (fileExists(wal) && fileExists(shm));
    if (backupLeavesNothing) {
        try {
            Configuration configuration = readOnlySourceConfiguration();
            configuration.busyTimeout = backupBusyTimeout;
            Database database(source, configuration);
            database.backup(destination);
            written.push_back(destination);
            result.method = CopyMethod::onlineBackup;
            result.files.push_back(destination);
            return result;
        } catch (const DatabaseError& error) {
            result.backupSkippedBecause = error.what();
        }
    } else {
        result.backupSkippedBecause = "the database is in WAL mode without its -wal and -shm files beside it";
    }

    result.method = CopyMethod::fileCopy;
    // A file copy takes the source's permissions: a read-only catalog (from a backup disk, say) would
    // give a copy that cannot be opened for reading its WAL. The copies are the reader's own.
    const auto makePrivate = [](const fs::path& file) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    };
    fs::copy_file(source, destination, fs::copy_options::none);
    written.push_back(destination);
    makePrivate(destination);
    result.files.push_back(destination);
    const std::array<std::pair<fs::path, std::string_view>, 3> companions{
        {{wal, walSuffix}, {shm, shmSuffix}, {companion(source, journalSuffix), journalSuffix}}};
    for (const auto& [file, suffix] : companions) {
        if (!fileExists(file))
            continue;
        const fs::path target = companion(destination, suffix);
        fs::copy_file(file, target, fs::copy_options::none);
        written.push_back(target);
        makePrivate(target);
        result.files.push_back(target);
    }

    // Files copied while their application was writing may not agree with each other. Opening the
    // copy also replays its WAL or rolls back its journal.
    Configuration checkConfiguration;
    checkConfiguration.foreignKeysEnabled = false;
    Database copy(destination, checkConfiguration);
    const auto problems = copy.quickCheck();
    if (!problems.empty())
        throw DatabaseError(SQLITE_CORRUPT, fmt::format("the copy of the database is damaged: {}", problems.front()));
    return result;
}

} // namespace quor::sqlite_catalog_files
