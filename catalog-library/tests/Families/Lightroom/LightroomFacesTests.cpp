// Face regions in a Lightroom catalog: the corners the builder writes for each rotation, the way back
// from a stored row to the neutral face, the narrower face tables of Lightroom 5, and the text forms.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomFaces.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

using namespace quor;
namespace lr = quor::lightroom_decoding;

namespace {

// Stands in for a detector's result as the input to AgLibraryFace::make. It returns whatever it
// was given without checks, so a test can also pass an angle that is not a quarter turn, such as
// 45.
class Face : public DetectedFace {
public:
    Face(Rect rect, std::int64_t rotation) : _rect(rect), _rotation(rotation) {}
    Rect rect() const override { return _rect; }
    std::int64_t rotation() const override { return _rotation; }

private:
    Rect _rect;
    std::int64_t _rotation;
};

// AgLibraryFace as Lightroom Classic declares it: untyped corners, 22 columns in this order.
constexpr const char* classicFaceTable =
    "CREATE TABLE AgLibraryFace (id_local INTEGER PRIMARY KEY, bl_x, bl_y, br_x, br_y, cluster INTEGER,"
    " compatibleVersion, ignored INTEGER, image INTEGER NOT NULL DEFAULT 0, imageOrientation NOT NULL "
    "DEFAULT '',"
    " orientation, origination NOT NULL DEFAULT 0, propertiesCache, regionType NOT NULL DEFAULT 0,"
    " skipSuggestion INTEGER, tl_x NOT NULL DEFAULT '', tl_y NOT NULL DEFAULT '', touchCount NOT NULL "
    "DEFAULT 0,"
    " touchTime NOT NULL DEFAULT -63113817600, tr_x, tr_y, version)";

// Uses EXPECT rather than ASSERT so one run reports every coordinate that differs. Failures point
// at these lines, so the caller's SCOPED_TRACE is what tells which rotation was being checked.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

} // namespace

// Each rotation is checked in three steps: the row the builder makes, the same row after a trip
// through SQLite, and the neutral face decoded from the stored columns, which must equal the rect
// the loop started with.
TEST(LightroomFaces, FourRotationsRoundTripThroughTheClassicTable) {
    Database db(Database::inMemoryPath);
    db.execute(classicFaceTable);
    // The row type and the table must have equally many columns. This is an ASSERT because the
    // inserts and SELECT * reads below mean little if they differ.
    ASSERT_EQ(db.columnNames("AgLibraryFace").size(), AgLibraryFace::Columns::all.size());

    const Rect rect(0.2, 0.3, 0.1, 0.2);
    struct Case {
        std::int64_t rotation;
        const char* code;
        Rect stored; // x, y upwards, width, height of the region as stored
    };
    // The expected regions are the rect turned about the unit square. For 90 degrees, x becomes
    // the old minY, 0.3, y becomes 1 - maxX = 1 - 0.3 = 0.7, and width and height swap. For 180, x
    // is 1 - 0.3 = 0.7 and y is 1 - 0.5 = 0.5. For 270, x is 1 - 0.5 = 0.5 and y is the old minX,
    // 0.2.
    const std::vector<Case> cases = {
        {0, "AB", Rect(0.2, 0.3, 0.1, 0.2)},
        {90, "BC", Rect(0.3, 0.7, 0.2, 0.1)},
        {180, "CD", Rect(0.7, 0.5, 0.1, 0.2)},
        {270, "DA", Rect(0.5, 0.2, 0.2, 0.1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        // Gives ids 100, 190, 280 and 370, so the rows can share one table without a primary key
        // clash and each query finds its own.
        const auto id = 100 + c.rotation;
        const auto row =
            AgLibraryFace::make(id, std::nullopt, Face(rect, c.rotation), 21, Date::sinceReferenceDate(5e8));
        EXPECT_EQ(row.imageOrientation, c.code);
        EXPECT_EQ(row.orientation, c.rotation);
        // An axis-aligned region: the left, right, top and bottom corners agree.
        EXPECT_EQ(row.tl_x, row.bl_x);
        EXPECT_EQ(row.tr_x, row.br_x);
        EXPECT_EQ(row.tl_y, row.tr_y);
        EXPECT_EQ(row.bl_y, row.br_y);
        EXPECT_NEAR(row.tl_x, c.stored.minX(), 1e-6);
        EXPECT_NEAR(row.tr_x, c.stored.maxX(), 1e-6);
        // Row corners measure y downwards while the rect measures it upwards, hence the 1 - y.
        // Upright, bl_y is 1 - 0.3 = 0.7 and tl_y is 1 - 0.5 = 0.5, so the bottom corner has the
        // larger value.
        EXPECT_NEAR(row.bl_y, 1 - c.stored.minY(), 1e-6);
        EXPECT_NEAR(row.tl_y, 1 - c.stored.maxY(), 1e-6);
        db.insert(row);

        const auto back =
            db.fetchOne<AgLibraryFace>(lr::selectStarSQL<AgLibraryFace>() + " WHERE id_local = ?", {id});
        ASSERT_TRUE(back);
        // Exact equality, unlike the tolerances above: storing and fetching must not change any
        // field, corners included.
        EXPECT_EQ(*back, row);

        int faces = 0;
        db.forEachRow(
            lr::selectStarSQL<AgLibraryFace>() + " WHERE id_local = ?", {id}, [&](const Row& stored) {
                const auto face = LightroomDetectedFace::fromRow(stored, std::string("V"), std::string("P"));
                // ASSERT inside the lambda leaves only the lambda, not the test. The counter is
                // raised after it, and the check on the count below also catches a query that
                // returned no row.
                ASSERT_TRUE(face);
                ++faces;
                EXPECT_EQ(face->rotation(), c.rotation);
                expectRect(face->rect(), rect);
            });
        EXPECT_EQ(faces, 1);
    }

    // What the builder leaves fixed.
    db.forEachRow("SELECT * FROM AgLibraryFace", {}, [](const Row& row) {
        for (const char* column :
             {"cluster", "compatibleVersion", "ignored", "propertiesCache", "skipSuggestion"})
            EXPECT_TRUE(row.isNull(column)) << column;
        EXPECT_EQ(row.get<std::int64_t>("origination"), 1);
        EXPECT_EQ(row.get<std::int64_t>("regionType"), 1);
        EXPECT_EQ(row.get<std::int64_t>("touchCount"), 0);
        EXPECT_EQ(row.get<std::int64_t>("version"), 0);
        // The date handed to make comes back as plain seconds since the reference date.
        EXPECT_EQ(row.get<double>("touchTime"), 5e8);
    });
}

TEST(LightroomFaces, OtherRotationsAreWrittenUprightAndReadAsNone) {
    const auto row = AgLibraryFace::make(1, 4, Face(Rect(0.2, 0.3, 0.1, 0.2), 45), 21);
    EXPECT_EQ(row.imageOrientation, "AB");
    // The angle is kept as given even though the corner code falls back to upright, so the two
    // columns disagree for such a face.
    EXPECT_EQ(row.orientation, 45);
    EXPECT_EQ(row.cluster, 4);
    EXPECT_FLOAT_EQ(row.bl_x, 0.2f);
    EXPECT_FLOAT_EQ(row.bl_y, 0.7f);
    EXPECT_FLOAT_EQ(row.tr_x, 0.3f);
    EXPECT_FLOAT_EQ(row.tr_y, 0.5f);
}

TEST(LightroomFaces, ReadingARowSkipsWhatCannotBeAFace) {
    Database db(Database::inMemoryPath);
    struct Case {
        const char* orientation;              // SQL literal
        const char* tl_x;                     // SQL literal
        std::optional<std::int64_t> rotation; // nothing: no face
    };
    // A code and its mirrored form give the same rotation: 'BA' reads like 'AB' as 0, and 'AD'
    // like 'DA' as 270. NULL and empty text count as upright, but an unknown code gives no face,
    // as does a corner that is NULL or text.
    const std::vector<Case> cases = {
        {"NULL", "0.2", 0},
        {"''", "0.2", 0},
        {"'AB'", "0.2", 0},
        {"'BA'", "0.2", 0},
        {"'AD'", "0.2", 270},
        {"'DC'", "0.2", 180},
        {"'CB'", "0.2", 90},
        {"'XY'", "0.2", std::nullopt},
        {"'AB'", "NULL", std::nullopt},
        {"'AB'", "''", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + c.tl_x);
        // Selecting literals needs no table and lets each case choose the SQLite type of the
        // value. No orientation column is selected, so the rotation can come only from
        // imageOrientation.
        const std::string sql =
            std::string("SELECT ") + c.tl_x + " AS tl_x, 0.5 AS tl_y, 0.3 AS tr_x, 0.5 AS tr_y, " +
            "0.2 AS bl_x, 0.7 AS bl_y, 0.3 AS br_x, 0.7 AS br_y, " + c.orientation + " AS imageOrientation";
        db.forEachRow(sql, {}, [&](const Row& row) {
            const auto face = LightroomDetectedFace::fromRow(row, std::string("V"), std::string("P"));
            ASSERT_EQ(face.has_value(), c.rotation.has_value());
            if (face) {
                EXPECT_EQ(face->rotation(), *c.rotation);
            }
        });
    }
    // A row without the image's or the person's identifier gives no face either.
    db.forEachRow(
        "SELECT 0.2 AS tl_x, 0.5 AS tl_y, 0.3 AS tr_x, 0.5 AS tr_y, 0.2 AS bl_x, 0.7 AS bl_y, 0.3 AS br_x,"
        " 0.7 AS br_y",
        {}, [](const Row& row) {
            EXPECT_FALSE(LightroomDetectedFace::fromRow(row, std::nullopt, std::string("P")));
            EXPECT_FALSE(LightroomDetectedFace::fromRow(row, std::string("V"), std::nullopt));
            // No imageOrientation column at all: upright.
            EXPECT_EQ(LightroomDetectedFace::fromRow(row, std::string("V"), std::string("P"))->rotation(), 0);
        });
}

TEST(LightroomFaces, LightroomFiveTablesDecodeWithTheirMissingColumnsAbsent) {
    Database db(Database::inMemoryPath);
    // This AgLibraryFace lacks ignored and skipSuggestion. The INSERT names no columns, so its 20
    // values must follow the declared order. Untyped columns keep 2.0 and 3.0 as reals, which the
    // integer fields below must still accept.
    db.executeScript(
        "CREATE TABLE AgLibraryFace (id_local INTEGER PRIMARY KEY, bl_x, bl_y, br_x, br_y, cluster INTEGER,"
        " compatibleVersion, image INTEGER NOT NULL DEFAULT 0, imageOrientation NOT NULL DEFAULT '', "
        "orientation,"
        " origination NOT NULL DEFAULT 0, propertiesCache, regionType NOT NULL DEFAULT 0, tl_x NOT NULL "
        "DEFAULT '',"
        " tl_y NOT NULL DEFAULT '', touchCount NOT NULL DEFAULT 0, touchTime NOT NULL DEFAULT -63113817600, "
        "tr_x, tr_y,"
        " version);"
        "INSERT INTO AgLibraryFace VALUES (5, 0.1, 0.6, 0.4, 0.6, NULL, 2.0, 21, 'AB', 0.0, 1.0, NULL, 1.0, "
        "0.1, 0.2,"
        " 3.0, 4.1e8, 0.4, 0.2, 1.0);"
        "CREATE TABLE Adobe_libraryImageFaceProcessHistory (id_local INTEGER PRIMARY KEY, image INTEGER NOT "
        "NULL"
        " DEFAULT 0, lastFaceDetector, lastFaceRecognizer);"
        "INSERT INTO Adobe_libraryImageFaceProcessHistory VALUES (1, 21, 3.0, NULL);"
        "CREATE TABLE AgLibraryKeywordFace (id_local INTEGER PRIMARY KEY, face INTEGER NOT NULL DEFAULT 0, "
        "keyFace"
        " INTEGER, rankOrder, tag INTEGER NOT NULL DEFAULT 0, userPick INTEGER, userReject INTEGER);"
        "INSERT INTO AgLibraryKeywordFace VALUES (2, 5, NULL, NULL, 9, 1, 0);"
        "CREATE TABLE AgLibraryFaceData (id_local INTEGER PRIMARY KEY, data, face INTEGER NOT NULL DEFAULT "
        "0);"
        "INSERT INTO AgLibraryFaceData VALUES (3, NULL, 5);"
        "CREATE TABLE AgLibraryFaceCluster (id_local INTEGER PRIMARY KEY, keyFace INTEGER);"
        "INSERT INTO AgLibraryFaceCluster VALUES (4, 5);");

    const auto face = db.fetchOne<AgLibraryFace>(lr::selectStarSQL<AgLibraryFace>());
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->ignored);
    EXPECT_FALSE(face->skipSuggestion);
    EXPECT_EQ(face->compatibleVersion, 2);
    EXPECT_EQ(face->touchCount, 3);
    EXPECT_FLOAT_EQ(face->br_x, 0.4f);

    // The table's name differs from the type's, so the generated SELECT has to use the name the
    // type maps to.
    const auto history =
        db.fetchOne<AgLibraryImageFaceProcessHistory>(lr::selectStarSQL<AgLibraryImageFaceProcessHistory>());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->lastFaceDetector, 3);
    EXPECT_FALSE(history->lastImageIndexer || history->lastImageOrientation || history->lastTryStatus ||
                 history->userTouched);

    // Comparing the optional result directly makes a missing row a plain failure instead of a bad
    // dereference. The parentheses around the expected value keep the preprocessor from splitting
    // it at its commas.
    EXPECT_EQ(db.fetchOne<AgLibraryKeywordFace>(lr::selectStarSQL<AgLibraryKeywordFace>()),
              (AgLibraryKeywordFace{2, 5, std::nullopt, std::nullopt, 9, 1, 0}));
    EXPECT_EQ(db.fetchOne<AgLibraryFaceData>(lr::selectStarSQL<AgLibraryFaceData>()),
              (AgLibraryFaceData{3, std::nullopt, 5}));
    EXPECT_EQ(db.fetchOne<AgLibraryFaceCluster>(lr::selectStarSQL<AgLibraryFaceCluster>()),
              (AgLibraryFaceCluster{4, 5}));

    // A required corner holding the column's default text does not decode as 0.
    db.execute("UPDATE AgLibraryFace SET tl_x = ''");
    // Decoding into the row type throws on a text corner, whereas LightroomDetectedFace::fromRow
    // answers the same value with no face.
    try {
        db.fetchAll<AgLibraryFace>(lr::selectStarSQL<AgLibraryFace>());
        FAIL() << "a text corner decoded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_MISMATCH);
    }
}

TEST(LightroomFaces, TextForms) {
    const LightroomDetectedFace face("V1", "P1", Rect(0.2, 0.3, 0.1, 0.2), 0);
    EXPECT_EQ(face.uuid(), "V1|P1");
    EXPECT_FALSE(face.confidence());
    // The size part is built with the same shortDescription call, so this test does not fix its
    // format. The absent confidence is printed as -1.0.
    EXPECT_EQ(face.description(), "Lightroom Detected Face: versionId=V1 faceUuid=P1 rect=x:0.200 y:0.300 " +
                                      Rect(0.2, 0.3, 0.1, 0.2).size.shortDescription(0.001) +
                                      " ⦞=0 confidence=-1.0");
    EXPECT_EQ(face.debugDescription(), face.description());

    // The two empty optionals are the full name and email, printed as Unset. The debug form leaves
    // out the uuid, and the keyword tag appears in neither text.
    const LightroomFaceDefinition person("K1", "Ada", std::nullopt, std::nullopt, 9);
    EXPECT_EQ(person.description(), "Lightroom Face: uuid=K1 name=Ada full name=Unset email=Unset");
    EXPECT_EQ(person.debugDescription(), "Lightroom Face: name=Ada full name=Unset email=Unset");
    EXPECT_EQ(person.uuid(), "K1");
    EXPECT_EQ(person.keywordTag(), 9);
}
