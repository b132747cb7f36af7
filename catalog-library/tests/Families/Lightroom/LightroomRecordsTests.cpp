// The Lightroom Classic records: how a row decodes (required against optional, missing against NULL,
// SQLite's conversions of untyped columns), the records' edge cases, and the root-folder insertion.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordEntities.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

using namespace quor;
namespace lr = quor::lightroom_decoding;

namespace {

// Runs `check` on the one row of `sql`.
void onRow(Database& db, const std::string& sql, const std::function<void(const Row&)>& check) {
    // The check runs inside the callback, so a query without rows would skip it and pass silently.
    // Counting the rows turns that into a failure, and also catches a query that yields more than
    // one.
    int rows = 0;
    db.forEachRow(sql, {}, [&](const Row& row) {
        ++rows;
        check(row);
    });
    ASSERT_EQ(rows, 1) << sql;
}

// Turns a thrown DatabaseError into its result code, and a body that finishes normally into
// SQLITE_OK, so a missing error shows up as a plain mismatch of codes. Exceptions of other types
// pass through and fail the test.
int errorCode(const std::function<void()>& body) {
    try {
        body();
    } catch (const DatabaseError& error) {
        return error.resultCode();
    }
    return SQLITE_OK;
}

} // namespace

TEST(LightroomRowDecoding, RequiredAndOptionalFieldsFollowSQLiteConversionsWithoutReadingTextAsZero) {
    Database db(Database::inMemoryPath);
    // An untyped table, as the catalogs declare theirs, holding what real catalogs store.
    db.executeScript(
        "CREATE TABLE t (empty, iso, flag, two, cropped, imported, negative, real, blob, spaced);"
        "INSERT INTO t VALUES (NULL, 1600.0, 1.0, 2, 'uncropped', '19', -1, 4.321928, X'', ' 12 ');");

    struct Case {
        const char* what;
        std::function<void(const Row&)> check;
    };
    const std::vector<Case> cases = {
        {"missing column: optional absent, required column-not-found",
         [](const Row& row) {
             // An optional read treats a missing column like a NULL. A required read keeps them
             // apart: SQLITE_RANGE when the row has no such column, SQLITE_MISMATCH when the
             // column is there but holds NULL.
             EXPECT_FALSE(lr::optional<std::int64_t>(row, "absentColumn"));
             EXPECT_FALSE(lr::optional<std::string>(row, "absentColumn"));
             EXPECT_EQ(errorCode([&] { lr::required<std::int64_t>(row, "absentColumn"); }), SQLITE_RANGE);
             EXPECT_EQ(errorCode([&] { lr::required<std::string>(row, "absentColumn"); }), SQLITE_RANGE);
         }},
        {"NULL: optional absent, required value mismatch",
         [](const Row& row) {
             EXPECT_FALSE(lr::optional<std::int64_t>(row, "empty"));
             EXPECT_FALSE(lr::optional<bool>(row, "empty"));
             EXPECT_EQ(errorCode([&] { lr::required<std::int64_t>(row, "empty"); }), SQLITE_MISMATCH);
             EXPECT_EQ(errorCode([&] { lr::required<std::string>(row, "empty"); }), SQLITE_MISMATCH);
             // NULL is not taken for an empty buffer; the last case shows that a zero-length blob
             // is.
             EXPECT_EQ(errorCode([&] { lr::required<Bytes>(row, "empty"); }), SQLITE_MISMATCH);
         }},
        {"REAL into integers and flags",
         [](const Row& row) {
             EXPECT_EQ(lr::required<std::int64_t>(row, "iso"), 1600);
             EXPECT_EQ(lr::optional<std::int64_t>(row, "iso"), 1600);
             EXPECT_EQ(lr::required<bool>(row, "flag"), true);
             // A 2 reads as true, so a flag is a test against zero, not a comparison with 1.
             EXPECT_EQ(lr::optional<bool>(row, "two"), true);
             // Reading a REAL as an integer drops the fraction, 4.321928 becoming 4, whereas the
             // float read of the same cell keeps it.
             EXPECT_EQ(lr::required<std::int64_t>(row, "real"), 4);
             EXPECT_FLOAT_EQ(lr::required<float>(row, "real"), 4.321928f);
         }},
        {"a text that is not a number is absent, never 0",
         [](const Row& row) {
             // SQLite's own numeric conversion would turn 'uncropped' into 0, which looks like a
             // real measurement. The decoder has to notice the text and report no value instead.
             EXPECT_FALSE(lr::optional<double>(row, "cropped"));
             EXPECT_FALSE(lr::optional<std::int64_t>(row, "cropped"));
             EXPECT_FALSE(lr::optional<float>(row, "cropped"));
             EXPECT_EQ(errorCode([&] { lr::required<double>(row, "cropped"); }), SQLITE_MISMATCH);
             // The cell itself is intact: what is refused as a number still reads in full as text.
             EXPECT_EQ(lr::required<std::string>(row, "cropped"), "uncropped");
         }},
        {"a text that is a number reads as that number; numbers read as texts",
         [](const Row& row) {
             EXPECT_EQ(lr::required<std::int64_t>(row, "imported"), 19);
             // Spaces around the digits do not matter, so ' 12 ' reads as 12.
             EXPECT_EQ(lr::optional<std::int64_t>(row, "spaced"), 12);
             // The text form shows how the number is stored: the REAL keeps its decimal part as
             // "1600.0", while the INTEGER becomes plain "2".
             EXPECT_EQ(lr::required<std::string>(row, "iso"), "1600.0");
             EXPECT_EQ(lr::required<std::string>(row, "two"), "2");
         }},
        {"a negative into an unsigned field fails; into a signed one it reads",
         [](const Row& row) {
             // Converted to an unsigned 64-bit integer, -1 would wrap to 18446744073709551615, so
             // the read has to fail instead.
             EXPECT_EQ(errorCode([&] { lr::required<std::uint64_t>(row, "negative"); }), SQLITE_MISMATCH);
             EXPECT_EQ(lr::required<std::uint64_t>(row, "two"), 2u);
             EXPECT_EQ(lr::required<std::int64_t>(row, "negative"), -1);
         }},
        {"an empty blob is an empty buffer",
         [](const Row& row) { EXPECT_TRUE(lr::required<Bytes>(row, "blob").empty()); }},
    };
    for (const auto& c : cases) {
        // Adds the case's description to a failure, since all the cases run against the same
        // single row.
        SCOPED_TRACE(c.what);
        onRow(db, "SELECT * FROM t", c.check);
    }
}

TEST(LightroomRowDecoding, MismatchErrorNamesTypeAndColumnButNoStoredValue) {
    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE t (name, secret); INSERT INTO t VALUES (NULL, 'Jane Doe');");
    // The column is itself called "secret", so finding that word in the message proves that the
    // column is named. The stored text shares nothing with it and can be searched for separately.
    onRow(db, "SELECT * FROM t", [](const Row& row) {
        try {
            lr::required<std::int64_t>(row, "secret");
            // Reached when the read does not throw. Without it, a successful decode would skip all
            // the checks in the handler and the test would pass.
            FAIL() << "a name decoded as an integer";
        } catch (const DatabaseError& error) {
            const std::string message = error.message();
            EXPECT_NE(message.find("Int64"), std::string::npos) << message;
            EXPECT_NE(message.find("secret"), std::string::npos) << message;
            EXPECT_EQ(message.find("Jane"), std::string::npos) << message;
        }
    });
}

TEST(LightroomRecords, HarvestedRowsDecodeWithAbsentOptionalsAndFailOnNullRequired) {
    Database db(Database::inMemoryPath);
    // These tables are generated from the record types themselves, so the column names in the
    // inserts below must match the ones the records declare.
    db.execute(createTableSQL<AgHarvestedExifMetadata>());
    db.execute(createTableSQL<AgHarvestedIptcMetadata>());
    db.execute("INSERT INTO AgHarvestedExifMetadata (id_local, image, gpsSequence) VALUES (1, 10, 0.0)");
    db.execute("INSERT INTO AgHarvestedExifMetadata (id_local, image, gpsSequence, flashFired, "
               "isoSpeedRating, dateDay)"
               " VALUES (2, 11, 3, 2, 1600.0, 1.0)");

    // The rows are compared by position, and SQL promises no order without ORDER BY.
    const auto exif = db.fetchAll<AgHarvestedExifMetadata>(lr::selectStarSQL<AgHarvestedExifMetadata>() +
                                                           " ORDER BY id_local");
    ASSERT_EQ(exif.size(), 2u);
    // Just the two keys are set. Equality with the decoded row therefore also proves that
    // gpsSequence 0.0 reads as the default and that each column left NULL stays absent, not zero.
    AgHarvestedExifMetadata bare;
    bare.id_local = 1;
    bare.image = 10;
    EXPECT_EQ(exif[0], bare);
    // The numbers were inserted in loose forms: 2 for a flag, 1600.0 and 1.0 for integers. Each
    // arrives in the type of its field.
    EXPECT_EQ(exif[1].flashFired, true);
    EXPECT_EQ(exif[1].isoSpeedRating, 1600);
    EXPECT_EQ(exif[1].dateDay, 1);
    EXPECT_EQ(exif[1].gpsSequence, 3);

    db.execute("INSERT INTO AgHarvestedExifMetadata (id_local, image, gpsSequence, flashFired) VALUES (3, "
               "12, 0, 0)");
    // A stored 0 must come out as a present false, distinct from the absent value of the first
    // row. fetchOne wraps the record in an optional as well, hence the arrow before the field.
    EXPECT_EQ(db.fetchOne<AgHarvestedExifMetadata>(lr::selectStarSQL<AgHarvestedExifMetadata>() +
                                                   " WHERE id_local = 3")
                  ->flashFired,
              false);
    // Supplying the NULL from the query tests the decoder without having to store a NULL in a
    // required column.
    EXPECT_EQ(errorCode([&] {
                  db.fetchAll<AgHarvestedExifMetadata>(
                      "SELECT id_local, image, NULL AS gpsSequence FROM AgHarvestedExifMetadata");
              }),
              SQLITE_MISMATCH);

    // Every reference NULL decodes; a NULL origination does not.
    db.execute("INSERT INTO AgHarvestedIptcMetadata (id_local, image, locationDataOrigination) VALUES (1, "
               "10, 'unset')");
    const auto iptc = db.fetchAll<AgHarvestedIptcMetadata>(lr::selectStarSQL<AgHarvestedIptcMetadata>());
    ASSERT_EQ(iptc.size(), 1u);
    EXPECT_FALSE(iptc[0].cityRef || iptc[0].countryRef || iptc[0].creatorRef || iptc[0].isoCountryCodeRef ||
                 iptc[0].jobIdentifierRef || iptc[0].locationRef || iptc[0].stateRef);
    EXPECT_EQ(errorCode([&] {
                  db.fetchAll<AgHarvestedIptcMetadata>(
                      "SELECT id_local, image, NULL AS locationDataOrigination FROM AgHarvestedIptcMetadata");
              }),
              SQLITE_MISMATCH);
}

TEST(LightroomRecords, ColumnNamesDecideFileExtensionBlobsAndWiderRows) {
    Database db(Database::inMemoryPath);
    // This table has an errorMessage column that the record does not read, and lacks
    // sidecarExtensions, which the record has as an optional field. Neither prevents the decode.
    db.executeScript(
        "CREATE TABLE AgLibraryFile (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, baseName, "
        "errorMessage,"
        " extension, folder INTEGER, originalFilename);"
        "INSERT INTO AgLibraryFile VALUES (23, 'G', '_MAX7667', NULL, 'NEF', 22, '_MAX7667.NEF');"
        "CREATE TABLE Renamed (id_local, id_global, baseName, fileExtension, folder, originalFilename);"
        "INSERT INTO Renamed VALUES (1, 'G', 'a', 'jpg', 1, 'a.jpg');"
        "CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, id_global, image INTEGER,"
        " isRawFile INTEGER NOT NULL DEFAULT 0, xmp);"
        "INSERT INTO Adobe_AdditionalMetadata VALUES (1, 'A', 21, 1.0, X''), (2, 'B', 22, 0, '<x:xmpmeta/>'),"
        " (3, 'C', 23, 0, NULL);");

    const auto file = db.fetchOne<AgLibraryFile>("SELECT * FROM AgLibraryFile");
    ASSERT_TRUE(file);
    // The field is called fileExtension but is filled from the column "extension".
    EXPECT_EQ(file->fileExtension, "NEF");
    EXPECT_EQ(file->folder, 22);
    // The Renamed table uses the field's name for its column, so the required "extension" is
    // missing and the read fails with SQLITE_RANGE, even though a suitable value is in the row.
    EXPECT_EQ(errorCode([&] { db.fetchAll<AgLibraryFile>("SELECT * FROM Renamed"); }), SQLITE_RANGE);

    // Leaves out the third row, whose xmp is NULL, so that the first two can be decoded.
    const auto metadata = db.fetchAll<Adobe_AdditionalMetadata>(
        "SELECT * FROM Adobe_AdditionalMetadata WHERE id_local < 3 ORDER BY id_local");
    ASSERT_EQ(metadata.size(), 2u);
    EXPECT_TRUE(metadata[0].isRawFile);
    EXPECT_TRUE(metadata[0].xmp.empty());
    // The second row stores its xmp as text rather than as a blob, and it reads into the byte
    // buffer unchanged.
    EXPECT_EQ(std::string(metadata[1].xmp.begin(), metadata[1].xmp.end()), "<x:xmpmeta/>");
    // Without the filter the NULL in the third row is reached, and that one row makes the whole
    // fetch fail instead of being skipped.
    EXPECT_EQ(
        errorCode([&] { db.fetchAll<Adobe_AdditionalMetadata>("SELECT * FROM Adobe_AdditionalMetadata"); }),
        SQLITE_MISMATCH);

    // A row of a join carries more columns than the record reads.
    const auto joined =
        db.fetchOne<AgLibraryIPTC>("SELECT f.id_local, 'Caption' AS caption, NULL AS copyright, f.folder AS "
                                   "image, f.baseName FROM AgLibraryFile f");
    ASSERT_TRUE(joined);
    // The aliases alone decide the fields: f.folder, selected as image, delivers the 22, and the
    // extra baseName is ignored.
    EXPECT_EQ(*joined, (AgLibraryIPTC{23, "Caption", std::nullopt, 22}));
}

TEST(LightroomRecords, DevelopSettingsReadUncroppedAsAbsent) {
    Database db(Database::inMemoryPath);
    db.executeScript(
        "CREATE TABLE Adobe_imageDevelopSettings (id_local INTEGER PRIMARY KEY, croppedHeight, croppedWidth,"
        " digest, fileHeight, fileWidth, grayscale INTEGER, hasDevelopAdjustments INTEGER, image INTEGER,"
        " processVersion, text);"
        "INSERT INTO Adobe_imageDevelopSettings VALUES (31, NULL, 'uncropped', 'd', 2832.0, 4256.0, 0, 1.0,"
        " 21, '6.7', 's = { }');");
    const auto settings =
        db.fetchOne<Adobe_imageDevelopSettings>(lr::selectStarSQL<Adobe_imageDevelopSettings>());
    ASSERT_TRUE(settings);
    // The width holds the text 'uncropped' and the height holds NULL. Both have to end up absent,
    // so a caller sees one form of "no crop size" whichever way it was stored.
    EXPECT_FALSE(settings->croppedWidth);
    EXPECT_FALSE(settings->croppedHeight);
    EXPECT_EQ(settings->fileWidth, 4256.0);
    // A stored 0 is a present false here, not an absent value.
    EXPECT_EQ(settings->grayscale, false);
    EXPECT_EQ(settings->hasDevelopAdjustments, true);
    EXPECT_EQ(settings->text, "s = { }");
}

TEST(LightroomRecords, RootFolderInsertsNullRelativePathAndRefusesADuplicate) {
    Database db(Database::inMemoryPath);
    // The catalog's own declaration.
    db.execute(
        "CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,"
        " absolutePath UNIQUE NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog)");
    const AgLibraryRootFolder root{17, "26A1B271", "/Volumes/Photos/", "Photos", std::nullopt};
    db.insert(root);
    // Asks SQLite for the storage class, because an empty string written in place of the missing
    // path would answer "text" instead of "null".
    EXPECT_EQ(db.fetchValue<std::string>("SELECT typeof(relativePathFromCatalog) FROM AgLibraryRootFolder"),
              "null");
    EXPECT_EQ(db.fetchOne<AgLibraryRootFolder>(lr::selectStarSQL<AgLibraryRootFolder>()), root);

    // The same id_local with other values: a plain INSERT fails on the key.
    AgLibraryRootFolder clash{17, "OTHER", "/Volumes/Other/", "Other", std::string("../Other/")};
    // All the other values differ from the stored row, so the key 17 is the one thing that can
    // collide. An insert that replaced on conflict would succeed here and lose the first folder.
    EXPECT_EQ(errorCode([&] { db.insert(clash); }), SQLITE_CONSTRAINT);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryRootFolder"), 1);

    // Decoded by name, the columns may come in any order.
    const auto reordered = db.fetchOne<AgLibraryRootFolder>(
        "SELECT name, relativePathFromCatalog, absolutePath, id_global, id_local FROM AgLibraryRootFolder");
    // Equality with the first record also shows that the refused insert left its values untouched.
    EXPECT_EQ(reordered, root);
}

TEST(LightroomRecords, LinksAndInternedValuesDecodeByName) {
    Database db(Database::inMemoryPath);
    // The second link stores '19' as text. The INTEGER column converts it on insert, so both links
    // end up with the number 19.
    db.executeScript(
        "CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,"
        " import INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO AgLibraryImportImage VALUES (30, 21, 19), (31, 22, '19');"
        "CREATE TABLE AgLibraryCollectionStackImage (id_local INTEGER PRIMARY KEY, collapsed INTEGER,"
        " collection INTEGER, image INTEGER, position, stack INTEGER);"
        "INSERT INTO AgLibraryCollectionStackImage VALUES (1, 1.0, 5, 21, 2.0, 7);"
        "CREATE TABLE AgInternedExifLens (id_local INTEGER PRIMARY KEY, searchIndex, value);");

    // The record type's name starts differently from the table's, so the generated SELECT has to
    // use the table name AgLibraryImportImage, the one created above.
    const auto imports = db.fetchAll<AdobeLibraryImportImage>(lr::selectStarSQL<AdobeLibraryImportImage>());
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[0].import, 19);
    EXPECT_EQ(imports[1].import, 19);

    const auto stacked =
        db.fetchOne<AgLibraryCollectionStackImage>(lr::selectStarSQL<AgLibraryCollectionStackImage>());
    // The record's fields are ordered differently from the table's columns: the 5 listed last is
    // the collection, which the table has third. Reading by position would swap such integers
    // without any error.
    EXPECT_EQ(stacked, (AgLibraryCollectionStackImage{1, 21, 2, true, 7, 5}));

    // Called without SQL, so the record type supplies the query. An empty table gives an empty
    // vector, not an error.
    EXPECT_TRUE(db.fetchAll<AgInternedExifLens>().empty());
    db.execute("INSERT INTO AgInternedExifLens VALUES (36, '/t50.0/t', '50.0 mm f/1.4')");
    const auto lenses = db.fetchAll<AgInternedExifLens>();
    ASSERT_EQ(lenses.size(), 1u);
    EXPECT_EQ(lenses[0].id_local, 36);
    // searchIndex holds a similar text, so this also shows that the value comes from the right
    // column.
    EXPECT_EQ(lenses[0].getValue(), "50.0 mm f/1.4");
}

TEST(LightroomRecords, BindingFollowsTheTableOrderAndDecodingTheFieldOrder) {
    // AgLibraryFile keeps originalFilename before folder, its table the other way round; the INSERT
    // text follows the table.
    const AgLibraryFile file{4, "F4", "IMG_0004", "dng", "IMG_0004.DNG", 9, "xmp"};
    RecordValues values;
    file.bind(values);
    // Holds views, not copies, so the RecordValues object has to outlive this vector.
    std::vector<std::string_view> bound;
    for (const auto& [name, value] : values.values())
        bound.push_back(name);
    const std::vector<std::string_view> tableOrder(AgLibraryFile::Columns::all.begin(),
                                                   AgLibraryFile::Columns::all.end());
    // bind must emit the names in exactly the order of Columns::all, with folder ahead of
    // originalFilename although the struct has them the other way round.
    EXPECT_EQ(bound, tableOrder);

    Database db(Database::inMemoryPath);
    db.executeScript("CREATE TABLE AgLibraryFile (id_local INTEGER PRIMARY KEY, id_global, baseName,"
                     " extension, folder INTEGER, originalFilename, sidecarExtensions);"
                     "CREATE TABLE Narrow (id_local INTEGER PRIMARY KEY, id_global, baseName, extension);"
                     "INSERT INTO Narrow VALUES (5, 'F5', 'IMG_0005', 'jpg');");
    db.insert(file);
    // The round trip would expose a swap of the two: folder has to return as 9 and
    // originalFilename as "IMG_0004.DNG".
    EXPECT_EQ(db.fetchOne<AgLibraryFile>(lr::selectStarSQL<AgLibraryFile>()), file);

    // A row lacking two required columns is refused naming the first field that reads one.
    onRow(db, "SELECT * FROM Narrow", [](const Row& row) {
        try {
            // Narrow lacks both folder and originalFilename. Decoding goes through the struct's
            // fields in order, so originalFilename is missed first and is the one named; going by
            // table order the message would name folder.
            AgLibraryFile::fromRow(row);
            ADD_FAILURE() << "decoded a row without folder and originalFilename";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_RANGE);
            EXPECT_NE(error.message().find("originalFilename"), std::string::npos) << error.message();
        }
    });
}
