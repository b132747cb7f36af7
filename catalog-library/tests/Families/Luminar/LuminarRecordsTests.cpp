// The Luminar records: every record inserted and fetched back equal, rows of other shapes read by name
// or by position, the values the records convert, and rows that cannot be decoded failing alone with
// the column named.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quor;
namespace lf = quor::luminar_fixture;

namespace {

// A database holding every record table as the templates declare them.
std::unique_ptr<Database> recordTables() {
    // Each call opens its own in-memory database, so a test starts with no rows left by another
    // one.
    auto db = std::make_unique<Database>(Database::inMemoryPath);
    lf::createRecordTables(*db, true);
    return db;
}

// Inserts one record and fetches the whole table back. The table must be empty before the call,
// since exactly one row is expected afterwards, so a test may use it once for each record type on
// one database.
template <class R>
R roundTrip(Database& db, const R& record) {
    db.insert(record);
    auto fetched = luminar_records::fetch<R>(db);
    EXPECT_TRUE(fetched.failures.empty())
        << (fetched.failures.empty() ? "" : fetched.failures.front().what());
    // ASSERT macros return from a void function and cannot stand in one that returns a value, so
    // the checks here go on after a failure. The return below therefore handles an empty result
    // itself: a default-made R goes back and the caller's comparison normally fails too, rather
    // than front() being called on an empty vector.
    EXPECT_EQ(fetched.records.size(), 1u);
    return fetched.records.empty() ? R{} : fetched.records.front();
}

// Starts from the fixture's row and gives it values that would show a mistake. The ids 7 and 3
// differ, so exchanged columns do not compare equal, and analog_balance differs from the default
// text a NULL is read as, so a lost value is noticed. exiv_version has to be 2 for the row to come
// back equal: a stored 5 is read as 2 as well.
LuminarExifMetadata exifRow() {
    auto row = lf::image("IMG", "a.cr3").exif;
    row._id_int_64 = 7;
    row._out_id_int_64 = 3;
    row.analog_balance = "analog_balance: [2.0, 1.0, 1.0, 1.0]";
    row.exiv_version = 2;
    return row;
}

} // namespace

// Each record with every field set, and with every optional field absent, comes back equal.
TEST(LuminarRecords, EveryRecordInsertedComesBackEqual) {
    // All records share this database, which works because each type has its own table and passes
    // through roundTrip once. The integers within a record differ from one another, so two columns
    // bound or read in exchanged order break the equality.
    auto db = recordTables();
    EXPECT_EQ(roundTrip(*db, LuminarVolume{4, "VOL", R"({"kMountPointSerializationKey":"/"})"}),
              (LuminarVolume{4, "VOL", R"({"kMountPointSerializationKey":"/"})"}));
    EXPECT_EQ(roundTrip(*db, LuminarPath{2, 4, "Users/a/Pictures"}), (LuminarPath{2, 4, "Users/a/Pictures"}));
    EXPECT_EQ(roundTrip(*db, LuminarRefFolder{3, 2, "REF"}), (LuminarRefFolder{3, 2, "REF"}));
    EXPECT_EQ(roundTrip(*db, LuminarRefFolderSystem{1, 3}), (LuminarRefFolderSystem{1, 3}));
    EXPECT_EQ(roundTrip(*db, LuminarFilter{5, 0, "Trip", 2.5}), (LuminarFilter{5, 0, "Trip", 2.5}));
    EXPECT_EQ(roundTrip(*db, LuminarFilterAttribute{6, 0, 5, 1, "{}"}),
              (LuminarFilterAttribute{6, 0, 5, 1, "{}"}));
    EXPECT_EQ(roundTrip(*db, LuminarFiltersImages{8, 5, 9}), (LuminarFiltersImages{8, 5, 9}));
    EXPECT_EQ(roundTrip(*db, LuminarFilterSystem{1, 5}), (LuminarFilterSystem{1, 5}));
    EXPECT_EQ(roundTrip(*db, LuminarPathsImages{2, 9}), (LuminarPathsImages{2, 9}));
    EXPECT_EQ(roundTrip(*db, LuminarSettings{4, 121}), (LuminarSettings{4, 121}));
    auto image = lf::image("GUID-1", "a.cr3");
    image.image._id_int_64 = 9;
    // Despite its name the field holds an integer here, and 2 has to come back as 2. A record that
    // reduced it to a flag would give 1 and fail the comparison.
    image.image.marked_to_delete_bool = 2;
    EXPECT_EQ(roundTrip(*db, image.image), image.image);
    image.user._id_int_64 = 11;
    image.user._out_id_int_64 = 9;
    image.user.marker = 3;
    EXPECT_EQ(roundTrip(*db, image.user), image.user);
    EXPECT_EQ(roundTrip(*db, exifRow()), exifRow());
    auto state = lf::state("STATE-1", "Edit").state;
    state._id_int_64 = 12;
    // Sets one more text of the state before the trip. What happens to absent texts of this record
    // is covered by the next test.
    state.crop_info_wide_ch = "crop";
    EXPECT_EQ(roundTrip(*db, state), state);
    EXPECT_EQ(roundTrip(*db, LuminarHistoryStateProxy{13, 9, 12, true}),
              (LuminarHistoryStateProxy{13, 9, 12, true}));
    // Both optional texts at the end are set here. The test below leaves the same two out and
    // checks that they are stored as NULL.
    const LuminarMigratedImage migrated{14,          false,       "MIG", "GUID-1", "IMG_0001.CR3",
                                        "Version 2", R"({"a":1})"};
    EXPECT_EQ(roundTrip(*db, migrated), migrated);
}

TEST(LuminarRecords, AbsentOptionalFieldsAreWrittenAsNullAndReadBackAbsent) {
    auto db = recordTables();
    // The record type is a template argument of roundTrip and differs from case to case, so a case
    // carries a function instead of data.
    struct Case {
        std::string name;
        std::function<void(Database&)> check;
    };
    const std::vector<Case> cases{
        {"filters",
         [](Database& d) {
             EXPECT_EQ(roundTrip(d, LuminarFilter{5, 0, std::nullopt, std::nullopt}),
                       (LuminarFilter{5, 0, std::nullopt, std::nullopt}));
         }},
        {"filters_images",
         [](Database& d) {
             EXPECT_EQ(roundTrip(d, LuminarFiltersImages{8, std::nullopt, 9}),
                       (LuminarFiltersImages{8, std::nullopt, 9}));
             // Counted in SQL because the equality above cannot tell a stored NULL from some other
             // value that also reads back as absent.
             EXPECT_EQ(d.fetchValue<std::int64_t>(
                           "SELECT count(*) FROM filters_images WHERE _key_id_int_64 IS NULL"),
                       1);
         }},
        {"migrated_images",
         [](Database& d) {
             const LuminarMigratedImage row{1, false, "MIG", "IMG", "a.jpg", std::nullopt, std::nullopt};
             EXPECT_EQ(roundTrip(d, row), row);
             EXPECT_EQ(
                 d.fetchValue<std::int64_t>("SELECT count(*) FROM migrated_images WHERE "
                                            "src_version_name_wide_ch IS NULL AND iptc_wide_ch IS NULL"),
                 1);
         }},
        {"image_exiv_attributes",
         [](Database& d) {
             // Only the maker and the lens name are cleared. analog_balance stays set, because a
             // NULL there is read as the default text and not as an absent value.
             auto row = exifRow();
             row.camera_maker_wide_ch.reset();
             row.lens_pretty_name_wide_ch.reset();
             EXPECT_EQ(roundTrip(d, row), row);
         }},
        {"img_history_states",
         [](Database& d) {
             // The three absent fields lie between fields that are set, so a NULL that was skipped
             // when binding would shift the values after it and break the equality.
             LuminarHistoryState row{3, false,        "Edit", std::nullopt, "S", std::nullopt,
                                     1, std::nullopt, true};
             EXPECT_EQ(roundTrip(d, row), row);
         }},
    };
    for (const auto& c : cases) {
        // The cases run on one database without clearing it. A new case must use a table no other
        // case fills, or roundTrip finds two rows.
        SCOPED_TRACE(c.name);
        c.check(*db);
    }
}

// Rows of tables that do not look like the templates' read right by name; by position a row reads
// right whatever else its table has, because the selection names the record's columns.
TEST(LuminarRecords, TablesOfOtherShapesReadByNameAndByPosition) {
    struct Case {
        std::string name;
        // Has to stay a reference: the loop below tells the tables apart by address. A copied
        // shape would have an address of its own, match none of the comparisons and be handled as
        // the filters table.
        const luminar_columns::TableShape& table;
        lf::TableVariant variant;
    };
    // In a variant the second list names columns to leave out, and it is empty in these cases
    // because every column of the record is needed. The third part is SQL that declares columns
    // the record does not know.
    const std::vector<Case> cases{
        {"images, extra columns first and another order",
         luminar_columns::images,
         {{"path_wide_ch", "height", "guid_wide_ch"}, {}, R"("zz_extra" TEXT, "aa_extra" INTEGER)", true}},
        {"volumes, reversed",
         luminar_columns::volumes,
         {{"info_wide_ch", "guid_wide_ch"}, {}, R"("extra" BLOB)", false}},
        {"settings, with more columns",
         luminar_columns::settings,
         {{"db_version"}, {}, R"("_id_int_64" INTEGER PRIMARY KEY, "flag" INTEGER)", true}},
        {"image_user_attributes, another order",
         luminar_columns::image_user_attributes,
         {{"rating", "_trashed_date_int_64", "marker"}, {}, R"("later" TEXT)", false}},
        {"image_exiv_attributes, another order",
         luminar_columns::image_exiv_attributes,
         {{"is_raw_bool", "camera_model_wide_ch", "iso_speed"}, {}, R"("more" REAL)", true}},
        {"paths, with its deletion mark and more",
         luminar_columns::paths,
         {{}, {}, R"("marked_to_delete_bool" INTEGER DEFAULT 0, "later" TEXT)", false}},
        {"filters, with more columns", luminar_columns::filters, {{}, {}, R"("extra" TEXT)", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, holding just the one table in its changed shape.
        Database db(Database::inMemoryPath);
        db.execute(lf::createTableSQL(c.table, c.variant));
        const auto test = lf::image("GUID-2", "b.jpg");
        // The record type must be known when compiling, so each table has its own branch that
        // names it. The last branch takes whatever is left, which is filters; a case for another
        // table needs a branch before it. The insert inside roundTrip is tested along with the
        // read, since SQLite rejects an INSERT that names no columns when the table has more
        // columns than there are values.
        if (&c.table == &luminar_columns::images) {
            auto row = test.image;
            row._id_int_64 = 5;
            EXPECT_EQ(roundTrip(db, row), row);
        } else if (&c.table == &luminar_columns::volumes) {
            EXPECT_EQ(roundTrip(db, LuminarVolume{1, "V", "{}"}), (LuminarVolume{1, "V", "{}"}));
        } else if (&c.table == &luminar_columns::settings) {
            EXPECT_EQ(roundTrip(db, LuminarSettings{1, 122}), (LuminarSettings{1, 122}));
        } else if (&c.table == &luminar_columns::image_user_attributes) {
            auto row = test.user;
            // Gives rating, marker and the id different values (4, 1 and 2), because the variant
            // moves rating and marker to other places and a mix-up should not pass unseen.
            row._id_int_64 = 2;
            row.rating = 4;
            row.marker = 1;
            EXPECT_EQ(roundTrip(db, row), row);
        } else if (&c.table == &luminar_columns::image_exiv_attributes) {
            EXPECT_EQ(roundTrip(db, exifRow()), exifRow());
        } else if (&c.table == &luminar_columns::paths) {
            EXPECT_EQ(roundTrip(db, LuminarPath{3, 1, "2021/Trip"}), (LuminarPath{3, 1, "2021/Trip"}));
        } else {
            EXPECT_EQ(roundTrip(db, LuminarFilter{2, 0, "A", 1.0}), (LuminarFilter{2, 0, "A", 1.0}));
        }
    }
}

// What the records make of stored values Luminar writes (or might): flags, deletion marks, the
// attribute table's fixed and default columns.
TEST(LuminarRecords, StoredValuesConvertAsTheRecordsDeclare) {
    auto db = recordTables();
    // A good row goes in first and the UPDATE then changes the stored values directly, since the
    // record itself could not hold such values as a flag of 7 or 0.5.
    db->insert(exifRow());
    db->execute("UPDATE image_exiv_attributes SET exiv_version = 5, is_raw_bool = 7, analog_balance = NULL, "
                "marked_to_delete_bool = 0.5, iso_speed = '400'");
    auto exif = luminar_records::fetch<LuminarExifMetadata>(*db);
    ASSERT_EQ(exif.records.size(), 1u);
    // The stored 5 is not taken over: the record gives 2 for this column whatever was written, and
    // also when the table lacks the column, as the test after this one shows.
    EXPECT_EQ(exif.records[0].exiv_version, 2);
    EXPECT_TRUE(exif.records[0].is_raw_bool);
    // A flag is its integer value: REAL 0.5 is 0.
    EXPECT_FALSE(exif.records[0].marked_to_delete_bool);
    // A NULL gives the default text and not a failure, unlike a NULL in guid_wide_ch, which makes
    // the row undecodable.
    EXPECT_EQ(exif.records[0].analog_balance, "analog_balance: [1.0, 1.0, 1.0, 1.0]");
    // The number was written as the text '400'. Whether SQLite turns it into an integer on storing
    // or the record does so on reading, the result has to be 400. A text that is no number fails
    // instead, as the 'wide' case below shows.
    EXPECT_EQ(exif.records[0].iso_speed, 400);

    // In a filter the deletion mark keeps its integer, so 2 is read as 2. The attribute record
    // above reads a column of the same name as a true or false flag.
    db->insert(LuminarFilter{5, 2, "Trashed", 1});
    EXPECT_EQ(luminar_records::fetch<LuminarFilter>(*db).records.at(0).marked_to_delete_bool, 2);
    auto image = lf::image("G", "a.jpg").image;
    image._id_int_64 = 1;
    image.marked_to_delete_bool = 1;
    db->insert(image);
    EXPECT_EQ(luminar_records::fetch<LuminarImages>(*db).records.at(0).marked_to_delete_bool, 1);
    // A REAL in an integer column is truncated, as SQLite converts it.
    db->execute("UPDATE images SET width = 4000.7");
    // SQLite's integer affinity leaves 4000.7 as a REAL because converting it would lose the
    // fraction, so the cut to 4000 happens when the value is read.
    EXPECT_EQ(luminar_records::fetch<LuminarImages>(*db).records.at(0).width, 4000);
}

// An attribute table that ends before exiv_version reads as well as one that has it.
TEST(LuminarRecords, ExifTableOfThirtyOneColumnsDecodes) {
    Database db(Database::inMemoryPath);
    db.execute(lf::createTableSQL(luminar_columns::image_exiv_attributes, {{}, {"exiv_version"}, {}, false}));
    // Confirms that the variant really dropped the column, because the INSERT below depends on the
    // exact count.
    EXPECT_EQ(db.columnNames("image_exiv_attributes").size(), 31u);
    auto row = exifRow();
    // No columns are named, so SQLite requires exactly 31 values in the table's own order. Adding
    // or moving a column in the shape means changing this list too.
    db.execute(
        "INSERT INTO image_exiv_attributes SELECT 7, 0, 3, 200, 0.004, 8, 35, 52, 0, 18, 55, 0, 0, 6, 0, "
        "14, 0, 0, 0, 0, 'Canon', NULL, 'EOS R', NULL, NULL, 1619990000, 1, NULL, 0.5, -0.5, 1");
    auto fetched = luminar_records::fetch<LuminarExifMetadata>(db);
    ASSERT_EQ(fetched.records.size(), 1u) << (fetched.failures.empty() ? "" : fetched.failures[0].what());
    EXPECT_EQ(fetched.records[0].exiv_version, 2);
    // These values sit far back in the row, so a read that slipped by one column would put another
    // value here or fail to decode.
    EXPECT_EQ(fetched.records[0].camera_model_wide_ch, "EOS R");
    EXPECT_FALSE(fetched.records[0].camera_name_wide_ch);
    EXPECT_EQ(fetched.records[0].ad_tone_contrast, -0.5);
    EXPECT_EQ(fetched.records[0].analog_balance, LuminarExifMetadata::defaultOf_analog_balance);
}

// A row that cannot be decoded fails alone, naming its table and column; the other rows are read.
TEST(LuminarRecords, UndecodableRowsFailAloneNamingTheColumn) {
    struct Case {
        std::string name;
        std::string table;
        std::string spoil; // SQL run on a table of two good rows (ids 1 and 2) to spoil row 2
        std::string column;
        LuminarDecodingError::Problem problem;
    };
    // Each statement must itself succeed for the failure to come from decoding. SQLite keeps a
    // text such as 'wide' unchanged in an integer column because it does not look like a number,
    // and it does not convert a blob to the column's type, so both reach the record as they are.
    const std::vector<Case> cases{
        {"NULL in a required text", "images", "UPDATE images SET guid_wide_ch = NULL WHERE _id_int_64 = 2",
         "guid_wide_ch", LuminarDecodingError::Problem::nullValue},
        {"a text in an integer column", "images", "UPDATE images SET width = 'wide' WHERE _id_int_64 = 2",
         "width", LuminarDecodingError::Problem::notConvertible},
        {"a blob in a real column", "image_exiv_attributes",
         "UPDATE image_exiv_attributes SET focal_len = x'00ff' WHERE _id_int_64 = 2", "focal_len",
         LuminarDecodingError::Problem::notConvertible},
        {"NULL in a required flag", "image_exiv_attributes",
         "UPDATE image_exiv_attributes SET is_full_filled_bool = NULL WHERE _id_int_64 = 2",
         "is_full_filled_bool", LuminarDecodingError::Problem::nullValue},
        {"NULL in a required attribute", "image_user_attributes",
         "UPDATE image_user_attributes SET trash_bool = NULL WHERE _id_int_64 = 2", "trash_bool",
         LuminarDecodingError::Problem::nullValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the damage of one statement does not reach the next.
        auto db = recordTables();
        for (std::int64_t id = 1; id <= 2; ++id) {
            auto made = lf::image("G" + std::to_string(id), "a.jpg");
            // One id serves all three rows, and the user and exif rows refer to the image by it.
            // Every table therefore has rows 1 and 2, whichever one the case spoils.
            made.image._id_int_64 = made.user._id_int_64 = made.exif._id_int_64 = id;
            made.user._out_id_int_64 = made.exif._out_id_int_64 = id;
            db->insert(made.image);
            db->insert(made.user);
            db->insert(made.exif);
        }
        db->execute(c.spoil);
        // Each branch fetches another record type, and the results differ in type with it. The
        // count and the failures are all the checks need, so they are copied out here.
        std::vector<LuminarDecodingError> failures;
        std::size_t decoded = 0;
        if (c.table == "images") {
            auto fetched = luminar_records::fetch<LuminarImages>(*db);
            decoded = fetched.records.size();
            failures = fetched.failures;
        } else if (c.table == "image_exiv_attributes") {
            auto fetched = luminar_records::fetch<LuminarExifMetadata>(*db);
            decoded = fetched.records.size();
            failures = fetched.failures;
        } else {
            auto fetched = luminar_records::fetch<LuminarImageUserAttributes>(*db);
            decoded = fetched.records.size();
            failures = fetched.failures;
        }
        EXPECT_EQ(decoded, 1u);
        // Must stop the test, not merely report, because the lines below read failures[0].
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].table(), c.table);
        EXPECT_EQ(failures[0].column(), c.column);
        EXPECT_EQ(failures[0].problem(), c.problem);
        // The message has to hold table and column joined by a dot, for example "images.width", so
        // that the text alone shows where the value is.
        EXPECT_NE(std::string(failures[0].what()).find(c.table + "." + c.column), std::string::npos);
    }
}

TEST(LuminarRecords, MissingColumnsAreNamed) {
    // By name: a table without a required column fails every row on that column.
    Database byName(Database::inMemoryPath);
    byName.execute(lf::createTableSQL(luminar_columns::images, {{}, {"import_index"}, {}, false}));
    // All the other columns get good values, so the missing import_index is the one possible
    // reason for the failure.
    byName.execute(
        "INSERT INTO images (_id_int_64, marked_to_delete_bool, guid_wide_ch, path_wide_ch, width, "
        "height, file_size_int_64, modification_date_int_64, import_date_int_64, creation_date_int_64) "
        "VALUES (1, 0, 'G', 'a.jpg', 1, 1, 1, 1, 1, 1)");
    auto images = luminar_records::fetch<LuminarImages>(byName);
    // One row was inserted, hence one failure. Unlike exiv_version, a missing import_index is not
    // replaced by a fixed value.
    ASSERT_EQ(images.failures.size(), 1u);
    EXPECT_EQ(images.failures[0].column(), "import_index");
    EXPECT_EQ(images.failures[0].problem(), LuminarDecodingError::Problem::missingColumn);

    // By position: a row of fewer columns than the record reads fails on the first one missing.
    Database byPosition(Database::inMemoryPath);
    lf::createRecordTables(byPosition);
    byPosition.insert(LuminarFilter{2, 0, "A", 1.0});
    // The selection ends after the second of the record's fields, so name_wide_ch, the third, is
    // the first one missing. It is optional, yet that covers a NULL and not an absent column: the
    // row fails instead of reading the name as absent.
    byPosition.forEachRow("SELECT _id_int_64, marked_to_delete_bool FROM filters", {}, [](const Row& row) {
        try {
            (void)LuminarFilter::fromRow(row);
            // Without this line the test would pass silently if fromRow stopped throwing.
            ADD_FAILURE() << "a two-column row decoded";
        } catch (const LuminarDecodingError& error) {
            EXPECT_EQ(error.column(), "name_wide_ch");
            EXPECT_EQ(error.problem(), LuminarDecodingError::Problem::missingColumn);
        }
    });
}

TEST(LuminarRecords, FetchFirstAndConditions) {
    auto db = recordTables();
    // Image 9 has the states 20 and 21, of which 21 is current, and image 8 has only 22. The
    // queries below rely on these three rows.
    db->insert(LuminarHistoryStateProxy{1, 9, 20, false});
    db->insert(LuminarHistoryStateProxy{2, 9, 21, true});
    db->insert(LuminarHistoryStateProxy{3, 8, 22, true});
    const auto current = luminar_records::fetchFirst<LuminarHistoryStateProxy>(
        *db, "WHERE _image_id_int_64 = ? AND current = 1", {9});
    // The result has two layers. The outer one tells whether decoding worked, the inner one
    // whether a row matched, so both are checked before the record is read.
    ASSERT_TRUE(current.has_value());
    ASSERT_TRUE(current.value());
    EXPECT_EQ(current.value()->_state_id_int_64, 21);
    // No row belongs to image 7. That is a success holding nothing, not an error, which is why
    // value() can be called on the outer layer.
    EXPECT_FALSE(
        luminar_records::fetchFirst<LuminarHistoryStateProxy>(
            *db, luminar_records::whereEqual(LuminarHistoryStateProxy::Columns::_image_id_int_64), {7})
            .value());
    // whereEqual gives plain SQL text with a placeholder, so more SQL can be appended. The leading
    // space before ORDER BY keeps the two parts apart.
    const auto ordered = luminar_records::fetch<LuminarHistoryStateProxy>(
        *db,
        luminar_records::whereEqual(LuminarHistoryStateProxy::Columns::_image_id_int_64) +
            " ORDER BY _id_int_64 DESC",
        {9});
    ASSERT_EQ(ordered.records.size(), 2u);
    // Ids 1 and 2 match, and the descending order puts 2 first.
    EXPECT_EQ(ordered.records[0]._id_int_64, 2);

    db->execute("UPDATE image_history_state_proxy SET current = NULL WHERE _id_int_64 = 3");
    const auto spoiled =
        luminar_records::fetchFirst<LuminarHistoryStateProxy>(*db, "WHERE _image_id_int_64 = 8");
    // Row 3 is the only one of image 8, and it matches but cannot be decoded. This has to come
    // back as an error, since an empty success would look like no match.
    ASSERT_FALSE(spoiled.has_value());
    EXPECT_EQ(spoiled.error().column(), "current");
}

TEST(LuminarRecords, AnInsertThatClashesFailsAndWritesNothingBack) {
    auto db = recordTables();
    db->insert(LuminarPath{1, 1, "a"});
    // The second path has the same id 1 but another volume and text, so the fetch below would show
    // it if the insert had replaced the first row.
    EXPECT_THROW(db->insert(LuminarPath{1, 2, "b"}), DatabaseError);
    EXPECT_EQ(luminar_records::fetch<LuminarPath>(*db).records, (std::vector<LuminarPath>{{1, 1, "a"}}));
}

// The version renaming writes only what changed, by the row's key.
TEST(LuminarRecords, MigratedImageUpdatesOnlyItsChangedColumns) {
    // Declared before the database so that it is destroyed after it: the trace function holds a
    // reference to this vector and may run for as long as the database exists.
    std::vector<std::string> statements;
    Configuration traced;
    // Each text is copied into a string, because the view need not stay valid after the call.
    traced.traceStatement = [&](std::string_view sql) { statements.emplace_back(sql); };
    Database db(Database::inMemoryPath, traced);
    lf::createRecordTables(db, true);
    const LuminarMigratedImage stored{4, false, "MIG", "IMG", "a.jpg", "Old", std::nullopt};
    db.insert(stored);

    // Drops what creating the tables and inserting the row has traced, so that the lists below
    // hold the updates alone.
    statements.clear();
    auto renamed = stored;
    // With no difference between the two records the call returns false and runs no statement at
    // all.
    EXPECT_FALSE(renamed.updateChangedColumns(db, stored));
    EXPECT_TRUE(statements.empty());

    renamed.src_version_name_wide_ch = "New";
    EXPECT_TRUE(renamed.updateChangedColumns(db, stored));
    // Comparing the whole list also shows that nothing else was run. The values are bound, so the
    // traced text has placeholders instead of "New" and 4.
    EXPECT_EQ(statements,
              (std::vector<std::string>{
                  R"(UPDATE "migrated_images" SET "src_version_name_wide_ch" = ? WHERE "_id_int_64" = ?)"}));
    EXPECT_EQ(luminar_records::fetch<LuminarMigratedImage>(db).records.at(0), renamed);

    // A column changed behind the record's back stays as it is.
    db.execute("UPDATE migrated_images SET src_filename_wide_ch = 'elsewhere.jpg'");
    // This copy still holds "a.jpg" as the file name, and so does the record it is compared with.
    // The difference is taken between those two records and not against the stored row, so the
    // column is left out of the UPDATE and 'elsewhere.jpg' survives.
    auto again = renamed;
    again.src_version_name_wide_ch = "Newer";
    again.iptc_wide_ch = "{}";
    EXPECT_TRUE(again.updateChangedColumns(db, renamed));
    const auto row = luminar_records::fetch<LuminarMigratedImage>(db).records.at(0);
    EXPECT_EQ(row.src_version_name_wide_ch, "Newer");
    EXPECT_EQ(row.iptc_wide_ch, "{}");
    EXPECT_EQ(row.src_filename_wide_ch, "elsewhere.jpg");
}
