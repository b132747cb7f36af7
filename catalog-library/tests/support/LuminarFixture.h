#pragma once

// Luminar catalogs for the tests of the Luminar family: no real Luminar catalog exists anywhere we
// can reach, so every Luminar test builds the catalogs it reads with this kit.
//
// A LuminarTestCatalog is a copy of the empty catalog of its generation (the template the writer
// copies, from the resources: Assets/<base>/<base>.<extension>.template) named <name>.<extension> in a
// folder of the test, with its History folder beside it and, when asked, the migration database. Rows
// go in through the records (so through the column tables the reader and the writer use); each add
// gives the row's `_id_int_64`, the next free one of its table unless the record names one. Edit-state
// files are written as the texts the test gives (the encoders fill them in later tests).
//
// Every connection of the kit has a no-op NotifyFilterRefUpdate, so that inserts into filters_images
// pass while the template's trigger is there; the readers and writers under test open their own
// connections, without it.
//
// For catalogs of another shape (columns in another order, more columns, fewer, a table dropped) the
// kit remakes a table from its column table (recreateTable), and createRecordTables makes all the
// record tables in a database of the test's own (an in-memory one for a fuzz target).

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarColumns.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "database/Database.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::luminar_fixture {

// Registers the no-op NotifyFilterRefUpdate (four arguments, innocuous) on a connection.
void registerNotifyFilterRefUpdate(Database& db);

// A read-write connection on an existing database file, with the no-op function registered.
std::unique_ptr<Database> open(const std::filesystem::path& path);

// The empty catalog and the empty migration database of a generation, as the build made them.
// Throws std::runtime_error when the resources do not hold them.
std::filesystem::path templateCatalogPath(LuminarAppVersion version);
std::filesystem::path templateMigrationDatabasePath(LuminarAppVersion version);

// A table made from a column table in another shape: `order` names the columns in the order wanted
// (the others follow in their own order), `omitted` leaves columns out, `extraColumns` adds column
// definitions (`"note" TEXT, "flag" INTEGER`), before the record's columns when `extraFirst`.
struct TableVariant {
    std::vector<std::string> order;
    std::vector<std::string> omitted;
    std::string extraColumns;
    bool extraFirst = false;
};
std::string createTableSQL(const luminar_columns::TableShape& table, const TableVariant& variant = {});
// Drops the table (with its indexes and triggers) and makes it again in the variant's shape.
void recreateTable(Database& db, const luminar_columns::TableShape& table, const TableVariant& variant = {});
// Every record table of the catalog (all but migrated_images, unless `withMigration`), as the
// templates declare them, in a database of the caller's.
void createRecordTables(Database& db, bool withMigration = false);

// Volume descriptions as Luminar writes them (keys left out when absent).
std::string volumeInfo(std::optional<std::string> mountPoint,
                       std::optional<std::string> volumeUUID = std::nullopt,
                       std::optional<std::string> bsdName = std::nullopt,
                       std::optional<bool> internalDrive = std::nullopt,
                       std::optional<bool> ejectableDrive = std::nullopt);

// One image with both attribute rows and, when it has a folder, its paths_images link. The
// identifiers left at 0 are filled by addImage (the image's own, and `_out_id_int_64` of both
// attribute rows).
struct LuminarTestImage {
    LuminarImages image;
    LuminarImageUserAttributes user;
    LuminarExifMetadata exif;
    std::optional<std::int64_t> pathId;
};
// A live, untrashed image named `fileName` with plausible values (6000 x 4000, dates in 2021, an
// ISO 200 exposure of a camera and lens, full attributes).
LuminarTestImage image(std::string guid, std::string fileName,
                       std::optional<std::int64_t> pathId = std::nullopt);

// One edit state of an image: its row, whether it is the image's current state, and the text of its
// file in the History folder (no file without one).
struct LuminarTestState {
    LuminarHistoryState state;
    bool current = true;
    std::optional<std::string> fileText;
};
LuminarTestState state(std::string guid, std::string name = "Edit", bool current = true,
                       std::optional<std::string> fileText = std::nullopt);

class LuminarTestCatalog {
public:
    LuminarTestCatalog(std::filesystem::path folder, LuminarAppVersion version, std::string name = "Catalog");
    ~LuminarTestCatalog();
    LuminarTestCatalog(const LuminarTestCatalog&) = delete;
    LuminarTestCatalog& operator=(const LuminarTestCatalog&) = delete;

    LuminarAppVersion version() const { return _version; }
    const std::filesystem::path& folder() const { return _folder; }
    const std::filesystem::path& catalogPath() const { return _catalogPath; }
    std::filesystem::path historyFolder() const { return _folder / "History"; }
    std::filesystem::path migrationDatabasePath() const { return _folder / "migration_db.db"; }
    // The file of an edit state: History/<guid>.state for Luminar 4 and AI, History/<guid> for Neo.
    std::filesystem::path stateFilePath(std::string_view guid) const;

    // The kit's connection on the catalog, opened on first use.
    Database& db();
    // Closes the kit's connections (the catalog keeps its rollback journal: nothing is left beside it).
    void close();

    std::int64_t addVolume(std::string info, std::optional<std::string> guid = std::nullopt);
    std::int64_t addPath(std::int64_t volumeId, std::string path);
    std::int64_t addRefFolder(std::int64_t pathId, std::optional<std::string> guid = std::nullopt);
    std::int64_t addImage(LuminarTestImage image);
    // The state's row, its link to the image and its file.
    std::int64_t addHistoryState(std::int64_t imageId, LuminarTestState state);
    // An album under the root album (filters row 1): its filters, filter_system, filter_attribute and
    // filters_images rows.
    std::int64_t addAlbum(std::optional<std::string> name, const std::vector<std::int64_t>& imageIds,
                          std::optional<double> libraryOrder = 1.0);
    // Replaces the settings row (none with nothing).
    void setSettings(std::optional<std::pair<std::int64_t, std::int64_t>> mainAppAndDatabaseVersion);
    // Adds a row to the migration database, made from its template first when missing.
    std::int64_t addMigratedImage(LuminarMigratedImage row);
    Database& migrationDatabase();

    // Files that readers must not be fooled by: a WAL under the name the reader looks for
    // ("<name>.luminar-wal"), SQLite's own "-wal" and "-journal" of the catalog, a symbolic link,
    // a FIFO. Relative paths are taken from the catalog's folder.
    void addLuminarWALDecoy(std::string_view bytes = "decoy");
    void addSQLiteWALDecoy(std::string_view bytes = "decoy");
    void addJournalDecoy(std::string_view bytes = "decoy");
    void addLink(const std::filesystem::path& relative, const std::filesystem::path& target);
    void addFifo(const std::filesystem::path& relative);
    void writeFile(const std::filesystem::path& relative, std::string_view text);

    // The next free `_id_int_64` of a table of the catalog.
    std::int64_t nextId(std::string_view table);

private:
    std::filesystem::path _folder;
    LuminarAppVersion _version;
    std::string _name;
    std::filesystem::path _catalogPath;
    std::unique_ptr<Database> _db;
    std::unique_ptr<Database> _migration;
};

} // namespace quor::luminar_fixture
