// The empty Luminar 4, Luminar AI and Luminar Neo catalogs the writer copies, and their migration
// databases, as the build made them: sound files in rollback-journal mode, the records' columns, the
// statements the reader runs, the fixed rows, and the trigger as the writer re-creates it.

#include "catalog-library/Catalogs/Families/Luminar/LuminarAppVersion.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarStructure.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/LuminarRealSchema.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace quor;
namespace lf = quor::luminar_fixture;
namespace fs = std::filesystem;

namespace {

constexpr std::array kVersions{LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI,
                               LuminarAppVersion::luminarNeo};

// Reads the whole file in binary mode, so no byte is translated. A file that cannot be opened
// gives an empty string, which the size check in the first test below turns into a failure.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A read-only connection; the album trigger's function is there (as on Luminar's own connections),
// so that statements on filters_images prepare.
std::unique_ptr<Database> readOnly(const fs::path& file) {
    Configuration configuration;
    // The tests open the template files themselves, not copies, so the connection must not be able
    // to change them.
    configuration.readonly = true;
    auto db = std::make_unique<Database>(file, configuration);
    // SQL functions belong to a connection, not to the file, so each new connection needs the
    // function again. SQLite compiles a table's triggers into an insert when it prepares it, and
    // an unknown function there makes the preparation fail.
    lf::registerNotifyFilterRefUpdate(*db);
    return db;
}

// The statements the Luminar reader runs on a catalog besides the records' own.
const std::vector<std::string>& readerStatements() {
    // These texts are only prepared, not run, so the question marks need no values. Preparing is
    // enough to resolve the tables, columns and functions they name against the template's schema.
    // The list is built on the first call and shared by the later ones.
    static const std::vector<std::string> statements{
        std::string(LuminarCatalogHelperConstants::_timeline_query),
        std::string(LuminarCatalogHelperConstants::_masters_filesize_query),
        std::string(LuminarCatalogHelperConstants::_import_allSessionsIdsQuery),
        std::string(LuminarCatalogHelperConstants::_import_importQuery),
        std::string(LuminarCatalogHelperConstants::_masters_simpleCountQuery),
        std::string(LuminarCatalogHelperConstants::_masters_allMasterIdsQuery),
        std::string(LuminarCatalogHelperConstants::_masters_photoQuery),
        "SELECT count(*) as numalbums\nFROM filters\nWHERE marked_to_delete_bool = 0 AND library_order != 0",
        "SELECT MIN(date_time_int_64) as mindate, MAX(date_time_int_64) as maxdate\nFROM "
        "image_exiv_attributes WHERE date_time_int_64 <> 0",
        "select MAX(import_date_int_64) as lastimport\nFROM images",
        "select MAX(MAX(modification_date_int_64),MAX(edit_date_int_64)) as lasttouch\nFROM images left join "
        "image_user_attributes on images._id_int_64 = image_user_attributes._id_int_64;",
        "SELECT count(*) as count from images i\nLEFT OUTER JOIN paths_images pi ON pi._val_id_int_64 = "
        "i._id_int_64\nLEFT OUTER JOIN paths p ON pi._key_id_int_64 = p._id_int_64\nWHERE "
        "p.marked_to_delete_bool == 0 and p.volume_id_int_64 = ? and i.marked_to_delete_bool = false",
        "select guid_wide_ch from img_history_states\n LEFT JOIN image_history_state_proxy ON "
        "image_history_state_proxy._state_id_int_64 = img_history_states._id_int_64\nWHERE "
        "image_history_state_proxy._image_id_int_64 = ?\nAND img_history_states.original_bool == 1",
        "SELECT _id_int_64\nFROM filters\nWHERE marked_to_delete_bool = 0 and library_order > 0",
        "SELECT filters_images._val_id_int_64, images.guid_wide_ch\nFROM filters_images\nLEFT JOIN images ON "
        "images._id_int_64 = filters_images._val_id_int_64\nWHERE filters_images._key_id_int_64 = ?",
        "    select guid_wide_ch as uuid from images where import_date_int_64 > ?",
        "    SELECT guid_wide_ch as uuid from images ma\n    LEFT OUTER JOIN image_user_attributes iua ON "
        "iua._out_id_int_64 = ma._id_int_64\n    WHERE iua.trash_bool = 1 AND iua._trashed_date_int_64 > ?",
        "    SELECT guid_wide_ch as uuid from images ma\n    LEFT OUTER JOIN image_user_attributes iua ON "
        "iua._out_id_int_64 = ma._id_int_64\n    WHERE iua.edit_date_int_64 > ?",
        "    select count(*) as count from images where import_date_int_64 > ?",
        "    select count(*) as count from image_user_attributes where edit_date_int_64 > ?",
        "    select count(*) as count from image_user_attributes where trash_bool = 1 AND "
        "_trashed_date_int_64 > ?",
        "    select count(*) as count from image_user_attributes where trash_bool = 0 AND "
        "_trashed_date_int_64 > ?",
        "    select guid_wide_ch as uuid from images left join image_user_attributes on images._id_int_64 = "
        "image_user_attributes._id_int_64\n    where max(modification_date_int_64,edit_date_int_64) > ?",
        "     SELECT _id_int_64 as uuid FROM filters WHERE _id_int_64 > ? AND marked_to_delete_bool = 0 and "
        "library_order > 0",
        "            SELECT distinct im.guid_wide_ch as uuid from images im\n            LEFT JOIN "
        "image_history_state_proxy ip ON im._id_int_64 = ip._image_id_int_64\n            LEFT JOIN "
        "img_history_states ihs ON ihs._id_int_64 = ip._state_id_int_64\n            WHERE ihs._id_int_64 > "
        "?",
        "                SELECT\n                         (select MAX(_id_int_64) FROM images)  as "
        "maxImageId,\n"
        "                         (select MAX(_id_int_64) from filters) as maxFilterId ,\n"
        "                         (select count(*) from images where marked_to_delete_bool = 0) as "
        "imageCount,\n"
        "                         (select count(*) as count from image_user_attributes where trash_bool = 1) "
        "as "
        "deletedImageCount,\n                         (select count(*) from filters where "
        "marked_to_delete_bool = 0) "
        "as filterCount,\n                         (select count(*) from filters where marked_to_delete_bool "
        "= 1) "
        "as deletedFilterCount ,\n                         (select MAX(import_date_int_64) from images) as "
        "maxImportDate,\n                         (select "
        "MAX(MAX(modification_date_int_64),MAX(edit_date_int_64))\n"
        "                            FROM images left join image_user_attributes on images._id_int_64 = "
        "image_user_attributes._id_int_64) as maxModificationDate,\n                         (select "
        "MAX(_id_int_64) from image_history_state_proxy) as maxStateId",
    };
    return statements;
}

// The selection and the insert of every record prepare on the database.
template <class R>
void expectRecordStatementsPrepare(Database& db) {
    // Names the table in the failures, as one test calls this helper for many record types.
    SCOPED_TRACE(std::string(R::databaseTableName));
    EXPECT_NO_THROW(db.makeStatement(luminar_records::selectSQL<R>()));
    // A default record is bound just to obtain its column names and values, from which the insert
    // text is made. Nothing is inserted, so this works on a read-only connection.
    RecordValues values;
    R{}.bind(values);
    EXPECT_NO_THROW(db.makeStatement(detail::recordInsertSQL(R::databaseTableName, values)));
    // The table holds the record's columns, in its order (the real schema puts others between).
    const auto names = db.columnNames(R::databaseTableName);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next record type.
    ASSERT_GE(names.size(), R::Columns::all.size());
    // Walks the table's columns once and moves on in the record's list at each match. With record
    // columns a, c and a table a, b, c, next goes to 1 at a, stays at b and reaches 2 at c. With a
    // table c, b, a it matches only a and ends at 1, so a wrong order fails just like a missing
    // column.
    std::size_t next = 0;
    for (const auto& name : names)
        if (next < R::Columns::all.size() && name == R::Columns::all[next].name)
            ++next;
    EXPECT_EQ(next, R::Columns::all.size());
}

} // namespace

TEST(LuminarTemplates, AreSoundFilesInRollbackJournalMode) {
    for (const auto version : kVersions) {
        SCOPED_TRACE(luminar_app_version::templateCatalogFileName(version));
        for (const fs::path& file :
             {lf::templateCatalogPath(version), lf::templateMigrationDatabasePath(version)}) {
            SCOPED_TRACE(file.string());
            // Both the catalog and its migration database lie in a folder named after the
            // version's base name.
            EXPECT_EQ(file.parent_path().filename(), luminar_app_version::templateBaseName(version));
            const std::string bytes = bytesOf(file);
            // A SQLite file starts with a header of 100 bytes. This must be an ASSERT, because the
            // fixed positions read below would lie outside a shorter string.
            ASSERT_GE(bytes.size(), 100u);
            // The length is given because the header text ends in a zero byte, which belongs to
            // the 16 bytes and which a plain C string would drop.
            EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
            // Write and read versions 1: a rollback journal, not WAL.
            EXPECT_EQ(bytes[18], 1);
            EXPECT_EQ(bytes[19], 1);
            // The page size is stored in two bytes, high byte first: 16 and 0 give 16 * 256 + 0 =
            // 4096. The casts keep a byte above 127 from counting as negative where char is
            // signed.
            EXPECT_EQ(static_cast<unsigned char>(bytes[16]) * 256 + static_cast<unsigned char>(bytes[17]),
                      4096);
            // Content in a side file would be lost when only the main file is copied, so none may
            // lie beside the template, and this is looked at before the connection is opened.
            for (const char* companion : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(fs::exists(file.string() + companion)) << companion;
            auto db = readOnly(file);
            // Two checks of different depth: quickCheck() must list no problem, and SQLite's full
            // check, which also compares the indexes with their tables, must answer with the
            // single word ok.
            EXPECT_TRUE(db->quickCheck().empty());
            EXPECT_EQ(db->fetchValue<std::string>("PRAGMA integrity_check"), "ok");
        }
        // The template is stored as the catalog's own file name with .template added, for instance
        // L4CatalogBase_v121.luminar.template.
        EXPECT_EQ(lf::templateCatalogPath(version).filename(),
                  luminar_app_version::templateCatalogFileName(version) + ".template");
    }
}

TEST(LuminarTemplates, HoldTheRecordsColumnsAndPrepareTheReadersStatements) {
    for (const auto version : kVersions) {
        SCOPED_TRACE(luminar_app_version::templateCatalogFileName(version));
        auto db = readOnly(lf::templateCatalogPath(version));
        // Checked before the statements, so an absent table is reported by its name and not only
        // as a statement that does not prepare.
        for (const auto table : luminar_structure::allCases())
            EXPECT_TRUE(db->tableExists(luminar_structure::tableName(table)))
                << luminar_structure::tableName(table);
        expectRecordStatementsPrepare<LuminarVolume>(*db);
        expectRecordStatementsPrepare<LuminarPath>(*db);
        expectRecordStatementsPrepare<LuminarRefFolder>(*db);
        expectRecordStatementsPrepare<LuminarRefFolderSystem>(*db);
        expectRecordStatementsPrepare<LuminarFilter>(*db);
        expectRecordStatementsPrepare<LuminarFilterAttribute>(*db);
        expectRecordStatementsPrepare<LuminarFiltersImages>(*db);
        expectRecordStatementsPrepare<LuminarFilterSystem>(*db);
        expectRecordStatementsPrepare<LuminarPathsImages>(*db);
        expectRecordStatementsPrepare<LuminarSettings>(*db);
        expectRecordStatementsPrepare<LuminarImages>(*db);
        expectRecordStatementsPrepare<LuminarExifMetadata>(*db);
        expectRecordStatementsPrepare<LuminarImageUserAttributes>(*db);
        expectRecordStatementsPrepare<LuminarHistoryState>(*db);
        expectRecordStatementsPrepare<LuminarHistoryStateProxy>(*db);
        // A statement that names a column this version's schema lacks fails here with its text,
        // instead of later when a catalog is read.
        for (const auto& sql : readerStatements())
            EXPECT_NO_THROW(db->makeStatement(sql)) << sql;
        // The reader's volume count asks for live folders: a folder row written without the mark is
        // live.
        EXPECT_EQ(
            db->fetchValue<std::string>("SELECT dflt_value FROM pragma_table_info('paths') WHERE name = "
                                        "'marked_to_delete_bool'"),
            "0");
        // Every row identifier is the table's primary key (its rowid), so inserts that clash fail.
        for (const auto table : luminar_structure::allCases()) {
            // An empty column name marks the tables with nothing to check here: the three link
            // tables and settings.
            if (luminar_structure::localIdColumn(table).empty())
                continue;
            EXPECT_EQ(
                db->fetchValue<std::int64_t>("SELECT pk FROM pragma_table_info(?) WHERE name = '_id_int_64'",
                                             {luminar_structure::tableName(table)}),
                1)
                << luminar_structure::tableName(table);
        }

        // The migration database is a file of its own with its own record type, so it gets its own
        // connection and the same helper.
        auto migration = readOnly(lf::templateMigrationDatabasePath(version));
        expectRecordStatementsPrepare<LuminarMigratedImage>(*migration);
        EXPECT_EQ(
            migration->fetchValue<std::int64_t>("SELECT pk FROM pragma_table_info('migrated_images') WHERE "
                                                "name = '_id_int_64'"),
            1);
        // It must start empty: a row left in the template would turn up in every catalog made from
        // it.
        EXPECT_EQ(migration->fetchValue<std::int64_t>("SELECT count(*) FROM migrated_images"), 0);
    }
}

TEST(LuminarTemplates, HoldTheirFixedRowsAndNothingElse) {
    struct Case {
        LuminarAppVersion version;
        LuminarSettings settings;
    };
    // The second number of each settings row is the database version, the same one the template's
    // file name carries: 121 for Luminar 4 and 124 for the other two.
    for (const Case& c : std::vector<Case>{{LuminarAppVersion::luminar4, {4, 121}},
                                           {LuminarAppVersion::luminarAI, {5, 124}},
                                           {LuminarAppVersion::luminarNeo, {5, 124}}}) {
        SCOPED_TRACE(luminar_app_version::templateCatalogFileName(c.version));
        auto db = readOnly(lf::templateCatalogPath(c.version));
        // Whole lists are compared here and below, so an additional row fails as surely as a wrong
        // one.
        EXPECT_EQ(luminar_records::fetch<LuminarSettings>(*db).records,
                  std::vector<LuminarSettings>{c.settings});
        // The one volume has identifier 1 and empty texts. Code that adds rows counts on it: the
        // next volume gets 2, and the same holds for the album and the folder below.
        EXPECT_EQ(luminar_records::fetch<LuminarVolume>(*db).records,
                  (std::vector<LuminarVolume>{{1, "", ""}}));
        EXPECT_EQ(luminar_records::fetch<LuminarFilter>(*db).records,
                  (std::vector<LuminarFilter>{{1, 0, std::nullopt, 0.0}}));
        EXPECT_EQ(luminar_records::fetch<LuminarRefFolder>(*db).records,
                  (std::vector<LuminarRefFolder>{{1, 0, ""}}));
        for (const auto table : luminar_structure::allCases()) {
            const auto name = luminar_structure::tableName(table);
            // These four were compared row by row above; the other 17 of the 21 tables must have
            // no rows.
            if (name == "settings" || name == "volumes" || name == "filters" || name == "reffolders")
                continue;
            // A table name cannot be bound as a value in a FROM clause, so it is quoted and put
            // into the text.
            EXPECT_EQ(
                db->fetchValue<std::int64_t>("SELECT count(*) FROM " + luminar_columns::quotedName(name)), 0)
                << name;
        }
    }
}

// The writer drops the trigger before its album rows and creates it again with its own text: the
// catalog must then hold exactly what the template held.
TEST(LuminarTemplates, TriggerIsTheOneTheWriterRecreates) {
    // One folder serves the three versions, since their file names differ and the copies do not
    // collide.
    quor::testing::TestFolder folder;
    for (const auto version : kVersions) {
        SCOPED_TRACE(luminar_app_version::templateCatalogFileName(version));
        // sqlite_master keeps the text a trigger was created with, spaces included, so comparing
        // it shows a change in layout as well as in meaning. Without such a trigger the result is
        // empty.
        const auto triggerSQL = [](Database& db) {
            return db.fetchValue<std::string>(
                "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?",
                {LuminarCatalogTemplateConstants::filterImageInsertTriggerName});
        };
        const auto original = triggerSQL(*readOnly(lf::templateCatalogPath(version)));
        // The lines below read through the optional, so the test has to stop here if the template
        // has no trigger.
        ASSERT_TRUE(original);
        // The runs of 28 spaces are part of the stored text. Tidying them in only one of the two
        // places, the template or the writer's constant, would break the equality at the end of
        // this test.
        EXPECT_NE(original->find("AFTER INSERT ON filters_images" + std::string(28, ' ') + "BEGIN" +
                                 std::string(28, ' ') +
                                 "SELECT NotifyFilterRefUpdate('filters_images', 'INSERT', "
                                 "NEW._key_id_int_64, NEW._val_id_int_64);" +
                                 std::string(28, ' ') + "END"),
                  std::string::npos);

        const fs::path copy = folder.file(luminar_app_version::templateCatalogFileName(version));
        fs::copy_file(lf::templateCatalogPath(version), copy);
        // Copying can carry the file's permissions over, and the copy of a read-only template
        // could not be changed; the owner is therefore given read and write access.
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
        // A plain writable connection without the trigger's function is enough: SQLite does not
        // look the function up when a trigger is created, only when a statement that fires it is
        // prepared, and no row is inserted here.
        Database db(copy);
        db.execute(LuminarCatalogTemplateConstants::dropFilterImageInsertTrigger);
        // Shows that the drop removed the trigger, so the text compared below must come from the
        // writer's own create statement and not from the template.
        EXPECT_FALSE(triggerSQL(db));
        db.execute(LuminarCatalogTemplateConstants::createFilterImageInsertTrigger);
        // Both sides are optionals that hold the full text, and they must agree character for
        // character.
        EXPECT_EQ(triggerSQL(db), original);
    }
}

// Held against what real Luminar AI catalogs hold: every table, every column with its type, NOT
// NULL, default and key, every reference and unique set, the database version and both triggers.
TEST(LuminarTemplates, AIHoldsTheRealSchema) {
    namespace rs = quor::luminar_real_schema;
    // Only the Luminar AI template is held against the real schema; the Neo template is covered by
    // the next test, which demands the same bytes.
    auto db = readOnly(lf::templateCatalogPath(LuminarAppVersion::luminarAI));
    // Collects what is absent as "table" or "table.column" and goes on, so one run reports the
    // whole list and not just the first gap.
    std::vector<std::string> missing;
    for (const auto& table : rs::tables(rs::Generation::luminarAI124)) {
        SCOPED_TRACE(table.name);
        if (!db->tableExists(table.name)) {
            missing.push_back(table.name);
            // An absent table is listed once; asking for its columns would only add each of them
            // to the list.
            continue;
        }
        for (const auto& column : table.columns) {
            SCOPED_TRACE(column.name);
            bool found = false;
            db->forEachRow(
                "SELECT type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) WHERE name = ?",
                {table.name, column.name}, [&](const Row& row) {
                    found = true;
                    EXPECT_EQ(row.get<std::string>(0), column.type);
                    EXPECT_EQ(row.get<bool>(1), column.notNull);
                    // Read as an optional because a column without a default gives NULL. A default
                    // comes back as the text of its SQL expression, so a number is compared as
                    // text too.
                    EXPECT_EQ(row.get<std::optional<std::string>>(2), column.defaultValue);
                    // The place in the primary key, not just a yes or no: in a key of two columns
                    // the first has 1 and the second 2.
                    EXPECT_EQ(row.get<int>(3), column.key);
                });
            if (!found)
                missing.push_back(table.name + "." + column.name);
        }
        std::set<std::string> references;
        db->forEachRow("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?)", {table.name},
                       [&](const Row& row) {
                           references.insert(row.get<std::string>(0) + ">" + row.get<std::string>(1) + "." +
                                             row.get<std::string>(2));
                       });
        std::set<std::string> expected;
        for (const auto& reference : table.references)
            expected.insert(reference.column + ">" + reference.table + "." + reference.targetColumn);
        // Unlike tables and columns, which are only looked up from the expected side, references
        // and unique sets are compared as whole sets, so one that only the template has fails as
        // well.
        EXPECT_EQ(references, expected);
        std::set<std::vector<std::string>> uniques;
        // This takes in the indexes SQLite makes by itself for UNIQUE constraints. Their names are
        // generated, so the indexes are compared by their columns and the name serves only to look
        // these up.
        db->forEachRow("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1", {table.name},
                       [&](const Row& index) {
                           std::vector<std::string> columns;
                           // Ordered by seqno so that the columns come in index order: a unique
                           // index on a, b is a different entry from one on b, a.
                           db->forEachRow("SELECT name FROM pragma_index_info(?) ORDER BY seqno",
                                          {index.get<std::string>(0)}, [&](const Row& row) {
                                              columns.push_back(row.get<std::string>(0));
                                          });
                           uniques.insert(columns);
                       });
        EXPECT_EQ(uniques, (std::set<std::vector<std::string>>(table.uniques.begin(), table.uniques.end())));
    }
    // Compared with an empty list instead of asking empty(), so that a failure prints the names
    // that were collected.
    EXPECT_EQ(missing, std::vector<std::string>{});
    // user_version is the number SQLite keeps in the file's header, apart from the settings row,
    // which another test compares; both must say 124.
    EXPECT_EQ(db->fetchValue<std::int64_t>("PRAGMA user_version"), 124);
    for (const char* trigger : {"filter_image_insert_trigger", "filter_image_delete_trigger"})
        EXPECT_TRUE(db->fetchValue<std::string>(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?", {std::string(trigger)}))
            << trigger;
    // The index is looked up by exactly this spelling, so a template that spells it differently
    // fails.
    EXPECT_TRUE(
        db->fetchValue<std::string>("SELECT name FROM sqlite_master WHERE name = 'fitler_image_idx'"));
}

TEST(LuminarTemplates, NeoIsTheAICatalogUnderItsOwnName) {
    // Comparing bytes carries what the Luminar AI test establishes about the schema over to Neo.
    // Rebuilding just one of the two templates breaks this, even if the content means the same.
    EXPECT_EQ(bytesOf(lf::templateCatalogPath(LuminarAppVersion::luminarNeo)),
              bytesOf(lf::templateCatalogPath(LuminarAppVersion::luminarAI)));
    EXPECT_EQ(bytesOf(lf::templateMigrationDatabasePath(LuminarAppVersion::luminarNeo)),
              bytesOf(lf::templateMigrationDatabasePath(LuminarAppVersion::luminarAI)));
    // The counterpart: Luminar 4 has an older database version, so its template must not be a copy
    // of the other one.
    EXPECT_NE(bytesOf(lf::templateCatalogPath(LuminarAppVersion::luminar4)),
              bytesOf(lf::templateCatalogPath(LuminarAppVersion::luminarAI)));
}

TEST(LuminarAppVersion, NamesOfTheTemplates) {
    struct Case {
        LuminarAppVersion version;
        std::int64_t raw;
        std::string fileName;
    };
    // The file name shows the three parts that vary: the base name, the database version and the
    // extension. The raw numbers are spelled out because reordering the cases would change what a
    // stored number means.
    for (const Case& c :
         std::vector<Case>{{LuminarAppVersion::luminar4, 0, "L4CatalogBase_v121.luminar"},
                           {LuminarAppVersion::luminarAI, 1, "LAICatalogBase_v124.luminarai"},
                           {LuminarAppVersion::luminarNeo, 2, "LNeoCatalogBase_v124.luminarneo"}}) {
        EXPECT_EQ(luminar_app_version::templateCatalogFileName(c.version), c.fileName);
        EXPECT_EQ(luminar_app_version::rawValue(c.version), c.raw);
        // The way back from the number must give the same version, so the two conversions cannot
        // drift apart.
        EXPECT_EQ(luminar_app_version::fromRawValue(c.raw), c.version);
    }
    // 3 is the first number past the last version and gives no value, whereas perVersion below
    // falls back to Luminar 4 for a version it does not know.
    EXPECT_FALSE(luminar_app_version::fromRawValue(3));
}

// Each version picks its own value; a value outside the three answers as Luminar 4.
TEST(LuminarAppVersion, PerVersionFallsBackToLuminar4) {
    // The arguments stand in the order Luminar 4, AI, Neo. Three different numbers are used so
    // that a swapped pair shows.
    const auto pick = [](LuminarAppVersion version) {
        return luminar_app_version::perVersion(version, 4, 5, 6);
    };
    EXPECT_EQ(pick(LuminarAppVersion::luminar4), 4);
    EXPECT_EQ(pick(LuminarAppVersion::luminarAI), 5);
    EXPECT_EQ(pick(LuminarAppVersion::luminarNeo), 6);
    // 7 is none of the three versions; the cast makes such a value on purpose, and the first
    // argument, 4, is the answer.
    EXPECT_EQ(pick(static_cast<LuminarAppVersion>(7)), 4);
    // The extension follows the same fallback, so an unknown version gets the one of Luminar 4.
    EXPECT_EQ(luminar_app_version::catalogExtension(static_cast<LuminarAppVersion>(7)), "luminar");
}
