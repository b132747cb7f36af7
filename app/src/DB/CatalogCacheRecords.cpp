/*
 * Holds the cache's table layout as data, creates or migrates the SQLite schema from it, and reads
 * and writes the record rows. `prepareSchema` has to succeed on a file before the fetch, save and
 * count functions are used, because they name tables and columns directly. The definitions in
 * `tables()` drive both creation and migration, while `fetchCatalog` and the catalog's `save`
 * spell their columns out by hand, so a new column has to be added in all three places. The fetch
 * and save functions open no transaction; a caller that needs several statements to take effect
 * together has to open one around them.
 */
#include "app/src/DB/CatalogCacheRecords.h"

#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>

namespace quor::catalog_cache {

namespace {

// The last two fields are pieces of SQL, not values: a text default carries its own quotes, as in
// `'unknow'`, and the word NULL marks a column that may stay empty. The migration compares
// `defaultValue` with "NULL" as text, so the spelling matters.
struct ColumnDefinition {
    std::string_view name;
    // The column's type and default as written after its name; PRIMARY KEY is added for `uuid` of
    // the types keyed by it when the table is created.
    std::string_view definition;
    // The value a row gets when the column is new to it.
    std::string_view defaultValue;
};

struct TableDefinition {
    std::string_view name;
    // When false, `uuid` is an ordinary column in which SQLite accepts duplicates, and an upsert
    // on it is not possible.
    bool primaryKeyUUID;
    std::vector<ColumnDefinition> columns;
};

// The views in the definitions point to string literals, so they stay valid for the whole run. The
// static is built once even when threads race for it. The order here is the order
// `recordTypeNames` reports.
const std::vector<TableDefinition>& tables() {
    // An edit here reaches an existing file only through `migrate`, which runs when the stored
    // version is below `schemaVersion`. A changed definition therefore needs a higher
    // `schemaVersion`, or files already stamped with the current number keep their old columns.
    static const std::vector<TableDefinition> definitions = {
        {"Metadata",
         false,
         {{"uuid", "TEXT NOT NULL DEFAULT ''", "''"},
          {"width", "REAL NOT NULL DEFAULT 0", "0"},
          {"height", "REAL NOT NULL DEFAULT 0", "0"},
          {"aspectRatio", "REAL NOT NULL DEFAULT 0", "0"}}},
        {"Master",
         true,
         {{"uuid", "TEXT NOT NULL", "''"}, {"volume", "TEXT", "NULL"}, {"metadata", "TEXT", "NULL"}}},
        {"Photo",
         true,
         {{"uuid", "TEXT NOT NULL", "''"},
          {"version", "TEXT", "NULL"},
          {"owner", "TEXT NOT NULL DEFAULT 'unknow'", "'unknow'"},
          {"timestamp", "REAL NOT NULL DEFAULT 0", "0"}}},
        {"Software", true, {{"uuid", "TEXT NOT NULL", "''"}, {"name", "TEXT NOT NULL DEFAULT ''", "''"}}},
        {"Version",
         true,
         {{"uuid", "TEXT NOT NULL", "''"},
          {"catalog", "TEXT", "NULL"},
          {"master", "TEXT", "NULL"},
          {"urlPath", "TEXT NOT NULL DEFAULT ''", "''"},
          {"internalId", "TEXT NOT NULL DEFAULT ''", "''"},
          {"metadata", "TEXT", "NULL"},
          {"timestamp", "REAL NOT NULL DEFAULT 0", "0"}}},
        {"Volume",
         true,
         {{"uuid", "TEXT NOT NULL", "''"},
          {"name", "TEXT NOT NULL DEFAULT ''", "''"},
          {"volumeUUID", "TEXT NOT NULL DEFAULT ''", "''"}}},
        {"CountGoupedByDate",
         false,
         {{"uuid", "TEXT NOT NULL DEFAULT ''", "''"},
          {"date", "REAL NOT NULL DEFAULT 0", "0"},
          {"count", "INTEGER NOT NULL DEFAULT 0", "0"}}},
        {"Catalog",
         true,
         {{"uuid", "TEXT NOT NULL", "''"},
          {"volume", "TEXT", "NULL"},
          {"software", "TEXT", "NULL"},
          {"name", "TEXT NOT NULL DEFAULT ''", "''"},
          {"url", "TEXT NOT NULL DEFAULT ''", "''"},
          {"fileUUID", "TEXT NOT NULL DEFAULT ''", "''"},
          {"catalogType", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"rawMasterCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"jpegMasterCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"otherMasterCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"dualFormatMasterCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"sizeOnDisk", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"versionCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"supportedVideoCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"unsupportedVideoCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"otherVideoCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"videoVersionCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"albumCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"faceCount", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"startDate", "REAL NOT NULL DEFAULT 0", "0"},
          {"endDate", "REAL NOT NULL DEFAULT 0", "0"},
          {"lastEditDate", "REAL NOT NULL DEFAULT 0", "0"},
          {"signature", "TEXT NOT NULL DEFAULT ''", "''"},
          {"hasActiveCloudSynchronization", "INTEGER NOT NULL DEFAULT 0", "0"},
          {"masterFileSize", "INTEGER", "NULL"}}},
    };
    return definitions;
}

// Kept out of `tables()`, so it is not one of the record types; `count` accepts it by a test of
// its own.
constexpr std::string_view listTable = "Catalog_CountGoupedByDate";
// The primary key allows one entry per position in a catalog and stores the rows in the order the
// list is read. IF NOT EXISTS matters because the migration runs this too, on files that may
// already have the table.
constexpr std::string_view listTableSQL =
    "CREATE TABLE IF NOT EXISTS Catalog_CountGoupedByDate (catalog TEXT NOT NULL, position INTEGER NOT NULL, "
    "entry TEXT NOT NULL, PRIMARY KEY (catalog, position)) WITHOUT ROWID";
// Neither index is unique, so several rows may share a `fileUUID`; `fetchCatalog` settles that by
// rowid. The second index serves the join from links to entries, since `CountGoupedByDate` has no
// primary key to search by.
constexpr std::string_view indexesSQL =
    "CREATE INDEX IF NOT EXISTS Catalog_fileUUID ON Catalog (fileUUID);"
    "CREATE INDEX IF NOT EXISTS CountGoupedByDate_uuid ON CountGoupedByDate (uuid);";

// Table and column names below come from the fixed definitions above, never from a file or a
// caller, and are quoted all the same.
std::string quoted(std::string_view identifier) {
    // A double quote inside the name is not doubled, so only names from the fixed definitions may
    // be passed in. `count` checks its argument against them before it comes here.
    return fmt::format("\"{}\"", identifier);
}

// The name is separate from the definition so that the migration can build the `Catalog` columns
// under a temporary name. `Software`, for example, gives CREATE TABLE "Software" ("uuid" TEXT NOT
// NULL PRIMARY KEY, "name" TEXT NOT NULL DEFAULT ''). A table of that name must not exist yet.
std::string createTableSQL(const TableDefinition& table, std::string_view name) {
    std::string sql = fmt::format("CREATE TABLE {} (", quoted(name));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const auto& column = table.columns[i];
        sql += fmt::format("{}{} {}", i ? ", " : "", quoted(column.name), column.definition);
        if (column.name == "uuid" && table.primaryKeyUUID)
            sql += " PRIMARY KEY";
    }
    return sql + ")";
}

// Ignores case because SQLite does so for column names: a column that differs only in case counts
// as present, and adding it again would fail as a duplicate.
bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        // The form with both end iterators also compares lengths, so a name that is only a prefix
        // of the other does not match. The casts are needed because `std::tolower` is undefined
        // for negative char values.
        return std::equal(n.begin(), n.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    });
}

// The indexes come last because they refer to tables created before them. The version number is
// not set here; `prepareSchema` does that in the same transaction.
void createSchema(Database& db) {
    for (const auto& table : tables())
        db.execute(createTableSQL(table, table.name));
    db.execute(listTableSQL);
    db.executeScript(indexesSQL);
}

// The steps of the migration for a file of schema version `oldVersion` (0 to 4).
void migrate(Database& db, int oldVersion) {
    // Record types the old file lacks are added; columns an old type lacks get their defaults.
    for (const auto& table : tables()) {
        // `Catalog` is rebuilt further down instead, since some of its values depend on the old
        // version or come from a column with another name.
        if (table.name == "Catalog")
            continue;
        if (!db.tableExists(table.name)) {
            db.execute(createTableSQL(table, table.name));
            continue;
        }
        const auto present = db.columnNames(table.name);
        for (const auto& column : table.columns) {
            if (contains(present, column.name))
                continue;
            // SQLite refuses to add a NOT NULL column without a non-null default, so one is always
            // written for such columns, using only the first word of the definition as the type. A
            // missing `uuid`, defined as TEXT NOT NULL, is thus added as TEXT NOT NULL DEFAULT ''.
            // Columns that may be NULL use their definition unchanged.
            const std::string definition =
                column.defaultValue == "NULL"
                    ? std::string(column.definition)
                    : fmt::format("{} NOT NULL DEFAULT {}",
                                  column.definition.substr(0, column.definition.find(' ')),
                                  column.defaultValue);
            db.execute(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", quoted(table.name), quoted(column.name),
                                   definition));
        }
    }
    // Lists already stored survive the rebuild below, because links name the catalog by its `uuid`
    // and that value is copied over.
    db.execute(listTableSQL);

    // `Catalog` is rebuilt with the current columns, each filled from the old row by the steps:
    // 1 (version 0): supportedVideoCount from the old videoCount; 2 (0, 1): signature empty;
    // 3 (0-2): facesCount renamed faceCount; 4 (0-3): hasActiveCloudSynchronization false;
    // 5 (0-4): dualFormatMasterCount 0 and the signature empty, so that the next look at the catalog
    // reads its summary again: the raw + JPEG pairs an old row did not keep are counted once.
    const auto old = db.columnNames("Catalog");
    // Checked before anything is rebuilt: `uuid` is the new table's primary key and the target of
    // the links. With a default in its place, a second row would already break the key.
    if (!contains(old, "uuid"))
        throw CatalogCacheMigrationError("the stored Catalog type has no uuid");
    const auto& catalog =
        *std::find_if(tables().begin(), tables().end(), [](const auto& t) { return t.name == "Catalog"; });
    // Both strings grow together, one item per column, so each value expression lines up with its
    // column in the INSERT.
    std::string columns;
    std::string values;
    for (const auto& column : catalog.columns) {
        std::string value;
        // A NULL in an old row would abort the copy into a NOT NULL column, so it is replaced by
        // the default: reading `videoCount` gives COALESCE("videoCount", 0). Columns that may be
        // NULL are copied as they are. Call this only for a column the old table has, since SQLite
        // can take an unknown double-quoted name as a string and would then store the name itself.
        auto fromOld = [&](std::string_view name) {
            if (column.defaultValue == "NULL")
                return quoted(name);
            return fmt::format("COALESCE({}, {})", quoted(name), column.defaultValue);
        };
        // The special cases must precede the general copy, or an old signature would be carried
        // over. For a file of version 2, `signature` becomes empty, `faceCount` is read from
        // `facesCount` if that exists, and `hasActiveCloudSynchronization` becomes 0. For version
        // 4 only the signature is reset; other columns are copied where present and get their
        // default where not.
        if (column.name == "supportedVideoCount" && oldVersion < 1 && contains(old, "videoCount"))
            value = fromOld("videoCount");
        else if (column.name == "signature" && oldVersion < 5)
            value = "''";
        else if (column.name == "faceCount" && oldVersion < 3 && contains(old, "facesCount"))
            value = fromOld("facesCount");
        else if (column.name == "hasActiveCloudSynchronization" && oldVersion < 4)
            value = "0";
        else if (contains(old, column.name))
            value = fromOld(column.name);
        else
            value = std::string(column.defaultValue);
        columns += fmt::format("{}{}", columns.empty() ? "" : ", ", quoted(column.name));
        values += fmt::format("{}{}", values.empty() ? "" : ", ", value);
    }
    // A leftover table of this name would make the CREATE below fail.
    db.execute("DROP TABLE IF EXISTS \"Catalog_migrating\"");
    db.execute(createTableSQL(catalog, "Catalog_migrating"));
    // Copying in rowid order hands out new rowids in the same sequence, so where several rows
    // share a `fileUUID`, `fetchCatalog` still picks the same one.
    db.execute(fmt::format("INSERT INTO \"Catalog_migrating\" ({}) SELECT {} FROM \"Catalog\" ORDER BY rowid",
                           columns, values));
    // The old table has to go before the rename, which needs its name to be free. Its index is
    // dropped with it.
    db.execute("DROP TABLE \"Catalog\"");
    db.execute("ALTER TABLE \"Catalog_migrating\" RENAME TO \"Catalog\"");
    // Restores the `fileUUID` index lost with the old table, and creates the entry index if the
    // file never had it.
    db.executeScript(indexesSQL);
}

// Keeps SQL NULL apart from empty text, so a catalog without a volume or software link reads back
// as having none.
std::optional<std::string> optionalText(const Row& row, std::string_view column) {
    return row.get<std::optional<std::string>>(column);
}

// NULL is read as 0 seconds, the start of 1970, which is also the default of the date fields in
// `Catalog`.
Date unixDate(const Row& row, std::string_view column) {
    return Date::since1970(row.get<std::optional<double>>(column).value_or(0.0));
}

} // namespace

const std::vector<std::string_view>& recordTypeNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> result;
        for (const auto& table : tables())
            result.push_back(table.name);
        return result;
    }();
    return names;
}

// SQLite reports 0 for a file in which the number was never set, so a new file and a version 0
// file look alike here. `prepareSchema` tells them apart by the `Catalog` table.
int storedSchemaVersion(Database& db) {
    return static_cast<int>(db.fetchValue<std::int64_t>("PRAGMA user_version").value_or(0));
}

void prepareSchema(Database& db) {
    // The usual case ends here without taking a write lock.
    if (storedSchemaVersion(db) == schemaVersion)
        return;
    // A new or old file: write-ahead logging first (it cannot change inside a transaction), so that
    // readers never wait for the writers of the other threads.
    if (!db.isReadOnly()) {
        const auto mode = db.fetchValue<std::string>("PRAGMA journal_mode = WAL");
        (void)mode;
    }
    db.inTransaction(TransactionKind::immediate, [](Database& db) {
        // Read again now that the write lock is held, because another connection may have prepared
        // the file since the first check.
        const int version = storedSchemaVersion(db);
        // This test comes before the version tests, so a file without the table is built from
        // scratch whatever number it carries.
        if (!db.tableExists("Catalog")) {
            createSchema(db);
        } else if (version < schemaVersion) {
            try {
                migrate(db, version);
            } catch (const CatalogCacheMigrationError&) {
                // Passed on unchanged, since its message already names the cause.
                throw;
            } catch (const std::exception& error) {
                // Gives other failures in the migration one type, so a caller can tell them from
                // an error met before it began, and adds the version the file came from.
                throw CatalogCacheMigrationError(
                    fmt::format("the migration from schema version {} failed: {}", version, error.what()));
            }
        } else if (version > schemaVersion) {
            throw CatalogCacheNewerSchemaError(fmt::format(
                "the catalog cache has schema version {}, newer than {}", version, schemaVersion));
        } else {
            // Another connection finished the work between the two checks; there is nothing left
            // to write.
            return;
        }
        db.execute(fmt::format("PRAGMA user_version = {}", schemaVersion));
    });
}

// Reads the row first and then its list, using the row's `uuid` and not `fileUUID` as the link
// key. These are two statements, so a caller that must see both from the same state needs a
// transaction around the call.
std::optional<Catalog> fetchCatalog(Database& db, std::string_view fileUUID) {
    std::optional<Catalog> catalog;
    // Columns are read by name, so their order in the table does not matter.
    db.forEachRow("SELECT * FROM Catalog WHERE fileUUID = ? ORDER BY rowid LIMIT 1", {std::string(fileUUID)},
                  [&](const Row& row) {
                      Catalog c;
                      c.uuid = row.get<std::optional<std::string>>("uuid").value_or("");
                      c.volume = optionalText(row, "volume");
                      c.software = optionalText(row, "software");
                      c.name = optionalText(row, "name").value_or("");
                      c.url = optionalText(row, "url").value_or("");
                      c.fileUUID = optionalText(row, "fileUUID").value_or("");
                      auto integer = [&](std::string_view column) {
                          return row.get<std::optional<std::int64_t>>(column).value_or(0);
                      };
                      c.catalogType = integer("catalogType");
                      c.rawMasterCount = integer("rawMasterCount");
                      c.jpegMasterCount = integer("jpegMasterCount");
                      c.otherMasterCount = integer("otherMasterCount");
                      c.dualFormatMasterCount = integer("dualFormatMasterCount");
                      c.sizeOnDisk = integer("sizeOnDisk");
                      c.versionCount = integer("versionCount");
                      c.supportedVideoCount = integer("supportedVideoCount");
                      c.unsupportedVideoCount = integer("unsupportedVideoCount");
                      c.otherVideoCount = integer("otherVideoCount");
                      c.videoVersionCount = integer("videoVersionCount");
                      c.albumCount = integer("albumCount");
                      c.faceCount = integer("faceCount");
                      c.startDate = unixDate(row, "startDate");
                      c.endDate = unixDate(row, "endDate");
                      c.lastEditDate = unixDate(row, "lastEditDate");
                      c.signature = optionalText(row, "signature").value_or("");
                      c.hasActiveCloudSynchronization = integer("hasActiveCloudSynchronization") != 0;
                      // Left optional because NULL means that no size was stored, which differs
                      // from a stored 0.
                      c.masterFileSize = row.get<std::optional<std::int64_t>>("masterFileSize");
                      catalog = std::move(c);
                      return false;
                  });
    if (!catalog)
        return std::nullopt;
    // The inner join skips a link whose entry is missing. Only the order of the positions counts,
    // so gaps in them do no harm.
    db.forEachRow("SELECT e.uuid, e.date, e.count FROM Catalog_CountGoupedByDate l "
                  "JOIN CountGoupedByDate e ON e.uuid = l.entry WHERE l.catalog = ? ORDER BY l.position",
                  {catalog->uuid}, [&](const Row& row) {
                      catalog_cache::CountGoupedByDate entry;
                      entry.uuid = row.get<std::optional<std::string>>(0).value_or("");
                      entry.date = Date::since1970(row.get<std::optional<double>>(1).value_or(0.0));
                      entry.count = row.get<std::optional<std::int64_t>>(2).value_or(0);
                      catalog->CountGoupedByDate.push_back(std::move(entry));
                  });
    return catalog;
}

// Searches by `volumeUUID`, but it is the returned `uuid` that `Catalog::volume` refers to. Only
// `uuid` is unique in the table, so when several rows match, the one with the lowest rowid is
// taken.
std::optional<Volume> fetchVolume(Database& db, std::string_view volumeUUID) {
    std::optional<Volume> volume;
    db.forEachRow("SELECT uuid, name, volumeUUID FROM Volume WHERE volumeUUID = ? ORDER BY rowid LIMIT 1",
                  {std::string(volumeUUID)}, [&](const Row& row) {
                      volume = Volume{row.get<std::optional<std::string>>(0).value_or(""),
                                      row.get<std::optional<std::string>>(1).value_or(""),
                                      row.get<std::optional<std::string>>(2).value_or("")};
                      return false;
                  });
    return volume;
}

// The comparison is SQLite's default one and therefore case-sensitive: names that differ in case
// are separate rows.
std::optional<Software> fetchSoftware(Database& db, std::string_view name) {
    std::optional<Software> software;
    db.forEachRow("SELECT uuid, name FROM Software WHERE name = ? ORDER BY rowid LIMIT 1",
                  {std::string(name)}, [&](const Row& row) {
                      software = Software{row.get<std::optional<std::string>>(0).value_or(""),
                                          row.get<std::optional<std::string>>(1).value_or("")};
                      return false;
                  });
    return software;
}

// An existing row is updated in place and keeps its rowid, which the look-up order depends on. The
// conflict is on `uuid` alone: saving a known `volumeUUID` under a new `uuid` adds a second row,
// so reuse the `uuid` that `fetchVolume` returns.
void save(Database& db, const Volume& volume) {
    db.execute("INSERT INTO Volume (uuid, name, volumeUUID) VALUES (?, ?, ?) "
               "ON CONFLICT (uuid) DO UPDATE SET name = excluded.name, volumeUUID = excluded.volumeUUID",
               {volume.uuid, volume.name, volume.volumeUUID});
}

// Works on `uuid` alone as well, so a new name under a known `uuid` shows for all catalogs linked
// to it.
void save(Database& db, const Software& software) {
    db.execute("INSERT INTO Software (uuid, name) VALUES (?, ?) ON CONFLICT (uuid) DO UPDATE SET name = "
               "excluded.name",
               {software.uuid, software.name});
}

// Run this inside a transaction, or a failure midway can leave the new row with an old or partial
// list. The row is matched by `uuid`, not `fileUUID`: a new `uuid` for a stored `fileUUID` adds a
// second row, and `fetchCatalog` goes on returning the earlier one. Volume and software links are
// plain text, and nothing here checks that their rows exist.
void save(Database& db, const Catalog& catalog) {
    auto optional = [](const std::optional<std::string>& text) -> DatabaseValue {
        return text ? DatabaseValue(*text) : DatabaseValue();
    };
    // The order must follow the column list of the INSERT exactly. Neighbouring counts have the
    // same type, so swapping two of them would raise no error and store each under the other's
    // name.
    const StatementArguments arguments{catalog.uuid,
                                       optional(catalog.volume),
                                       optional(catalog.software),
                                       catalog.name,
                                       catalog.url,
                                       catalog.fileUUID,
                                       catalog.catalogType,
                                       catalog.rawMasterCount,
                                       catalog.jpegMasterCount,
                                       catalog.otherMasterCount,
                                       catalog.dualFormatMasterCount,
                                       catalog.sizeOnDisk,
                                       catalog.versionCount,
                                       catalog.supportedVideoCount,
                                       catalog.unsupportedVideoCount,
                                       catalog.otherVideoCount,
                                       catalog.videoVersionCount,
                                       catalog.albumCount,
                                       catalog.faceCount,
                                       catalog.startDate.timeIntervalSince1970(),
                                       catalog.endDate.timeIntervalSince1970(),
                                       catalog.lastEditDate.timeIntervalSince1970(),
                                       catalog.signature,
                                       std::int64_t(catalog.hasActiveCloudSynchronization ? 1 : 0),
                                       catalog.masterFileSize};
    db.execute(
        "INSERT INTO Catalog (uuid, volume, software, name, url, fileUUID, catalogType, rawMasterCount, "
        "jpegMasterCount, otherMasterCount, dualFormatMasterCount, sizeOnDisk, versionCount, "
        "supportedVideoCount, unsupportedVideoCount, otherVideoCount, videoVersionCount, albumCount, "
        "faceCount, "
        "startDate, endDate, lastEditDate, signature, hasActiveCloudSynchronization, masterFileSize) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (uuid) DO UPDATE SET volume = excluded.volume, software = excluded.software, "
        "name = excluded.name, url = excluded.url, fileUUID = excluded.fileUUID, "
        "catalogType = excluded.catalogType, rawMasterCount = excluded.rawMasterCount, "
        "jpegMasterCount = excluded.jpegMasterCount, otherMasterCount = excluded.otherMasterCount, "
        "dualFormatMasterCount = excluded.dualFormatMasterCount, "
        "sizeOnDisk = excluded.sizeOnDisk, versionCount = excluded.versionCount, "
        "supportedVideoCount = excluded.supportedVideoCount, "
        "unsupportedVideoCount = excluded.unsupportedVideoCount, otherVideoCount = excluded.otherVideoCount, "
        "videoVersionCount = excluded.videoVersionCount, albumCount = excluded.albumCount, "
        "faceCount = excluded.faceCount, startDate = excluded.startDate, endDate = excluded.endDate, "
        "lastEditDate = excluded.lastEditDate, signature = excluded.signature, "
        "hasActiveCloudSynchronization = excluded.hasActiveCloudSynchronization, "
        "masterFileSize = excluded.masterFileSize",
        arguments);
    // The old entries belong to this catalog alone: deleted with their links.
    db.execute("DELETE FROM CountGoupedByDate WHERE uuid IN "
               "(SELECT entry FROM Catalog_CountGoupedByDate WHERE catalog = ?)",
               {catalog.uuid});
    // The links go after the entries, because the statement above finds the entries through them.
    // In the reverse order its subquery would be empty and the old entries would stay in the file.
    db.execute("DELETE FROM Catalog_CountGoupedByDate WHERE catalog = ?", {catalog.uuid});
    // Numbering can restart at 0 because the old links are gone; three entries get positions 0, 1
    // and 2. An empty list simply leaves the catalog without links.
    std::int64_t position = 0;
    for (const auto& entry : catalog.CountGoupedByDate) {
        // Each entry needs a `uuid` of its own, which the table does not enforce. Two entries
        // sharing one would be stored as two rows and two links, and the join in `fetchCatalog`
        // would return four.
        db.execute("INSERT INTO CountGoupedByDate (uuid, date, count) VALUES (?, ?, ?)",
                   {entry.uuid, entry.date.timeIntervalSince1970(), entry.count});
        db.execute("INSERT INTO Catalog_CountGoupedByDate (catalog, position, entry) VALUES (?, ?, ?)",
                   {catalog.uuid, position++, entry.uuid});
    }
}

// A table name cannot be bound as a parameter, so it is checked against the known names before it
// goes into the SQL text. An unknown name gives 0, just like an empty table, and the check is
// case-sensitive: "catalog" gives 0 even when `Catalog` has rows.
std::int64_t count(Database& db, std::string_view recordType) {
    const auto& names = recordTypeNames();
    if (std::find(names.begin(), names.end(), recordType) == names.end() && recordType != listTable)
        return 0;
    return db.fetchValue<std::int64_t>(fmt::format("SELECT count(*) FROM {}", quoted(recordType)))
        .value_or(0);
}

} // namespace quor::catalog_cache
