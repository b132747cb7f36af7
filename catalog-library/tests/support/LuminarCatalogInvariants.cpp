/*
 * Checks a written Luminar catalog and its migration database, turning each broken rule into a
 * line of text, so that an empty list means success. The checks append to one shared vector and go
 * on after a violation, which lets one run report several. They work on read-only connections and
 * expect the writer to have closed its own, which the creator overload does before passing on its
 * paths and generator. The conformance check is separate: it loads the catalog through the reader
 * and hands that to the shared reader kit.
 */
#include "catalog-library/tests/support/LuminarCatalogInvariants.h"

#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "database/Configuration.h"
#include "database/Database.h"
#include "database/Row.h"

#include <fmt/format.h>

#include <map>
#include <set>

namespace quor::testing {

namespace {

namespace fs = std::filesystem;

// One rule of the form "each value of table.column occurs in target.targetColumn".
struct Reference {
    std::string_view table;
    std::string_view column;
    std::string_view target;
    std::string_view targetColumn = "_id_int_64";
    // A value that names nothing (besides NULL).
    std::optional<std::int64_t> none = std::nullopt;
};

// Tables whose _id_int_64 must be unique. Each name also serves as the generator category unless
// kCategoryOf gives another.
constexpr std::string_view kIdTables[] = {"volumes",
                                          "paths",
                                          "images",
                                          "image_user_attributes",
                                          "image_exiv_attributes",
                                          "reffolders",
                                          "filters",
                                          "filter_attribute",
                                          "filters_images",
                                          "img_history_states",
                                          "image_history_state_proxy"};

// Generator categories that count the rows of a table of another name.
const std::map<std::string_view, std::string_view> kCategoryOf{
    {"img_history_states", LuminarCatalogWriterConstants::historyStateCategory},
    {"image_history_state_proxy", LuminarCatalogWriterConstants::historyStateProxyCategory},
};

// NULL counts as no reference and is not reported.
void checkReferences(Database& db, std::vector<std::string>& out) {
    const std::vector<Reference> references{
        {"paths", "volume_id_int_64", "volumes"},
        {"paths_images", "_key_id_int_64", "paths"},
        {"paths_images", "_val_id_int_64", "images"},
        {"filters_images", "_key_id_int_64", "filters"},
        {"filters_images", "_val_id_int_64", "images"},
        {"image_user_attributes", "_out_id_int_64", "images"},
        {"image_exiv_attributes", "_out_id_int_64", "images"},
        {"image_history_state_proxy", "_image_id_int_64", "images"},
        {"image_history_state_proxy", "_state_id_int_64", "img_history_states"},
        {"filter_attribute", "_out_id_int_64", "filters"},
        {"filter_system", "ancestor_int_64", "filters"},
        {"filter_system", "descendant_int_64", "filters"},
        {"reffolder_system", "ancestor_int_64", "reffolders"},
        {"reffolder_system", "descendant_int_64", "reffolders"},
        {"reffolders", "id_path_int_64", "paths", "_id_int_64", 0},
    };
    for (const auto& r : references) {
        // Table and column names cannot be bound as SQL parameters, so they are formatted in. For
        // reffolders the extra clause is "AND a.id_path_int_64 <> 0 ", so 0 is accepted while 7
        // needs a paths row with that id. The clause ends in a space because the next AND follows
        // it directly.
        const std::string sql =
            fmt::format("SELECT a.rowid, a.{1} FROM {0} AS a WHERE a.{1} IS NOT NULL {4}AND NOT EXISTS "
                        "(SELECT 1 FROM {2} AS b "
                        "WHERE b.{3} = a.{1})",
                        r.table, r.column, r.target, r.targetColumn,
                        r.none ? fmt::format("AND a.{} <> {} ", r.column, *r.none) : std::string());
        db.forEachRow(sql, {}, [&](const Row& row) {
            out.push_back(fmt::format("{} row {}: {} = {} names no {} row", r.table, row.get<std::int64_t>(0),
                                      r.column, row.get<std::int64_t>(1), r.target));
        });
    }
}

void checkIdentifiers(Database& db, const GenericEntityGenerator* generator, std::vector<std::string>& out) {
    for (const auto table : kIdTables) {
        // Ids 5, 5 and 6 give one line, saying that 5 is used by 2 rows. GROUP BY puts NULL ids in
        // one group, so two or more of them are reported too, shown as id 0.
        db.forEachRow(
            fmt::format("SELECT _id_int_64, count(*) FROM {} GROUP BY _id_int_64 HAVING count(*) > 1", table),
            {}, [&](const Row& row) {
                out.push_back(fmt::format("{}: _id_int_64 {} is used by {} rows", table,
                                          row.get<std::optional<std::int64_t>>(0).value_or(0),
                                          row.get<std::int64_t>(1)));
            });
        if (!generator)
            continue;
        const auto category = kCategoryOf.contains(table) ? kCategoryOf.at(table) : table;
        const auto highest =
            db.fetchValue<std::int64_t>(fmt::format("SELECT max(_id_int_64) FROM {}", table));
        const auto handedOut = generator->lastId(std::string(category));
        // The generator may be ahead of the table but not behind it: a highest id of 12 passes
        // with a last id of 12 or 15 and is reported with 10. Rows in a category for which nothing
        // was handed out are reported as well, while an empty table has no maximum to compare.
        if (highest && (!handedOut || *highest > *handedOut))
            out.push_back(fmt::format("{}: _id_int_64 {} is above the generator's last {}", table, *highest,
                                      handedOut ? std::to_string(*handedOut) : std::string("(none)")));
    }
}

// Compares the stored trigger text with what SQLite stores for the same statement in a scratch
// database. Reading both from sqlite_master avoids differences that come only from how SQLite
// records a statement.
void checkTrigger(Database& db, std::vector<std::string>& out) {
    Database scratch(":memory:");
    // CREATE TRIGGER fails unless its table exists, so the scratch database needs this one first.
    scratch.execute(
        "CREATE TABLE filters_images (_id_int_64 INTEGER, _key_id_int_64 INTEGER, _val_id_int_64 INTEGER)");
    scratch.execute(LuminarCatalogTemplateConstants::createFilterImageInsertTrigger);
    const auto query = [](Database& on) {
        return on.fetchValue<std::string>("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                                          {LuminarCatalogTemplateConstants::filterImageInsertTriggerName});
    };
    // A trigger absent from the catalog yields no value, which differs from the scratch text and
    // is reported by the same comparison.
    if (query(db) != query(scratch))
        out.push_back("filter_image_insert_trigger is missing or its text changed");
}

void checkFiles(const fs::path& database, std::vector<std::string>& out) {
    for (const char* suffix : {"-wal", "-shm"}) {
        // The error overload keeps a failed lookup from throwing; it then counts as absent.
        std::error_code error;
        if (fs::exists(database.string() + suffix, error))
            out.push_back(database.filename().string() + suffix + " is left beside the database");
    }
}

Configuration readOnly() {
    Configuration configuration;
    configuration.readonly = true;
    return configuration;
}

} // namespace

// Both paths must name existing databases that no writer holds open. A null generator skips the
// comparisons with handed-out ids, but the other checks still run.
std::vector<std::string> luminarCatalogInvariantViolations(const fs::path& catalog,
                                                           const fs::path& migrationDatabase,
                                                           const GenericEntityGenerator* generator) {
    std::vector<std::string> out;
    // These checks come before any connection is opened here, because opening a database in WAL
    // mode can itself create the files they look for.
    checkFiles(catalog, out);
    checkFiles(migrationDatabase, out);
    Database db(catalog, readOnly());
    for (const auto* path : {&catalog, &migrationDatabase}) {
        Database on(*path, readOnly());
        // WAL mode is recorded in the database file, so a fresh connection sees it if the writer
        // left it on. "delete" is SQLite's ordinary rollback journal.
        const auto mode = on.fetchValue<std::string>("PRAGMA journal_mode");
        if (mode != "delete")
            out.push_back(path->filename().string() + ": journal mode " + mode.value_or("(none)"));
    }
    checkReferences(db, out);
    checkIdentifiers(db, generator, out);
    checkTrigger(db, out);

    // Attaching the second file lets one query compare rows of both databases.
    db.execute("ATTACH DATABASE ? AS migration", {migrationDatabase.string()});
    // Migrated images are matched by guid, not by integer id. A NULL guid equals nothing, so
    // unlike in checkReferences it is reported, and the message prints it as NULL.
    db.forEachRow(
        "SELECT m._id_int_64, m.id_image_wide_ch FROM migration.migrated_images AS m WHERE NOT EXISTS "
        "(SELECT 1 FROM images AS i WHERE i.guid_wide_ch = m.id_image_wide_ch)",
        {}, [&](const Row& row) {
            out.push_back(fmt::format("migrated_images row {}: id_image_wide_ch '{}' names no image",
                                      row.get<std::int64_t>(0),
                                      row.get<std::optional<std::string>>(1).value_or("NULL")));
        });
    // The same rule as in checkIdentifiers, repeated here because this table lives in the attached
    // database.
    if (generator) {
        const auto highest =
            db.fetchValue<std::int64_t>("SELECT max(_id_int_64) FROM migration.migrated_images");
        const auto handedOut =
            generator->lastId(std::string(LuminarCatalogWriterConstants::migratedImageCategory));
        if (highest && (!handedOut || *highest > *handedOut))
            out.push_back(
                fmt::format("migrated_images: _id_int_64 {} is above the generator's last", *highest));
    }

    const fs::path history = catalog.parent_path() / LuminarCatalogWriterConstants::HISTORY_FOLDER_NAME;
    std::error_code error;
    // With the error argument, a missing history folder gives an empty loop, so a catalog without
    // one passes.
    for (const auto& entry : fs::directory_iterator(history, error)) {
        if (entry.path().extension() != ".state")
            continue;
        // The file name without its extension is the state's guid: "abc.state" needs exactly one
        // row with guid "abc". Both an orphaned file and a guid shared by two rows are reported.
        const auto named = db.fetchValue<std::int64_t>(
            "SELECT count(*) FROM img_history_states WHERE guid_wide_ch = ?", {entry.path().stem().string()});
        if (named != 1)
            out.push_back(fmt::format("History/{} is named by {} state rows",
                                      entry.path().filename().string(), named.value_or(0)));
    }
    return out;
}

std::vector<std::string> checkLuminarCatalogInvariants(LuminarCatalogCreator& creator) {
    // Closing comes first because a connection still open could leave log files beside the
    // databases, which would be reported as violations.
    creator.closeDatabases();
    if (!creator.databaseURL() || !creator.migrationDatabaseURL())
        return {"the creator is not prepared"};
    return luminarCatalogInvariantViolations(*creator.databaseURL(), *creator.migrationDatabaseURL(),
                                             creator.entityGenerator().get());
}

std::vector<std::string> writtenLuminarCatalogConformance(const fs::path& catalog,
                                                          const CatalogHelperConfiguration& configuration,
                                                          const std::set<std::string>& expectedOffline) {
    ReaderConformance kit;
    // The lambda captures the arguments by reference, so kit must not outlive this call. Each call
    // makes and loads a new reader, and a null one is passed on without loading.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = LuminarCatalogHelper::make(catalog, configuration);
        if (reader)
            reader->Load();
        return reader;
    };
    kit.expectedOffline = expectedOffline;
    return checkReaderConformance(kit);
}

} // namespace quor::testing
