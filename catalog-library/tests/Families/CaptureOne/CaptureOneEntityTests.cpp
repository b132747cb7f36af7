// The Capture One numbering: entity numbers, the tables a writer continues, the movie-or-still
// choice and the colour tags; and the largest stored identifier of each table.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quor {
namespace {

using E = CaptureOneEntity;
using S = CaptureOneStructure;

// The rows probe both ends of the range. 48 is a proper case called Unknown, while 0, 49 and -1
// lie outside and give nothing, so an unknown entity and an invalid number remain different
// answers.
TEST(CaptureOneEntity, numbersNameTheCasesFromOneToFortyEight) {
    const struct {
        std::int64_t number;
        std::optional<E> entity;
    } cases[] = {
        {0, std::nullopt},
        {1, E::Collection},
        {12, E::Image},
        {18, E::VariantDefaultLayer},
        {20, E::VariantCombinedLayer},
        {38, E::PathLocation},
        {47, E::ImageInCollection},
        {48, E::Unknown},
        {49, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture_one_entity::fromRawValue(c.number), c.entity) << c.number;
        // The way back from case to number can be checked only where the number produced a case;
        // dereferencing the empty optional would be undefined.
        if (c.entity) {
            EXPECT_EQ(capture_one_entity::rawValue(*c.entity), c.number);
        }
    }

    const auto& all = capture_one_entity::allCases();
    ASSERT_EQ(all.size(), 48u);
    // The case at index i must carry number i + 1. This proves that the list has no gap or
    // duplicate and is sorted, from index 0 with number 1 to index 47 with number 48.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(capture_one_entity::rawValue(all[i]), static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(capture_one_entity::name(E::Collection), "Collection");
    EXPECT_EQ(capture_one_entity::name(E::VariantLayerLocalAdjustmentLink),
              "VariantLayerLocalAdjustmentLink");
    EXPECT_EQ(capture_one_entity::name(E::Unknown), "Unknown");
}

// Tables are numbered from 0, unlike the entities, which start at 1. The valid numbers are
// therefore 0 to 18, and 19 is the first one refused.
TEST(CaptureOneStructure, listsTheNineteenTablesInOrder) {
    const auto& all = capture_one_structure::allCases();
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(capture_one_structure::fromRawValue(19), std::nullopt);
    EXPECT_EQ(capture_one_structure::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(capture_one_structure::fromRawValue(7), S::S_ZIMAGE);
    EXPECT_EQ(capture_one_structure::tableName(S::S_ZIMAGEINCOLLECTIONPROPERTIES),
              "ZIMAGEINCOLLECTIONPROPERTIES");

    std::size_t withRecord = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto table = all[i];
        // The enumerator's value doubles as its position in the list and in the schema's table
        // array. Inserting or moving a table in one of them alone would pair a table with another
        // one's declaration.
        EXPECT_EQ(static_cast<std::size_t>(table), i);
        // The table declarations of the empty catalogs follow the same order and names.
        EXPECT_EQ(capture_one_schema::tables[i].name, capture_one_structure::tableName(table));
        // ZENTITIES is the one table without local identifiers, which keeps it out of the
        // numbering that a writer continues.
        EXPECT_EQ(capture_one_structure::hasLocalIds(table), table != S::S_ZENTITIES);
        // Not every table has a record type. Where one exists it must bear the table's name, and
        // the counter pins how many there are, so that a lost mapping cannot pass unnoticed.
        if (auto record = capture_one_structure::recordType(table)) {
            EXPECT_EQ(*record, capture_one_structure::tableName(table));
            ++withRecord;
        }
    }
    EXPECT_EQ(withRecord, 10u);
    EXPECT_FALSE(capture_one_structure::recordType(S::S_ZIMAGEINCOLLECTIONPROPERTIES));
    EXPECT_FALSE(capture_one_structure::recordType(S::S_ZSELECTEDVARIANTS));
}

TEST(CaptureOneStructure, lastLocalIdIsTheLargestZPKOrNothing) {
    auto capture = testing::catalogLogCapture();
    Database db(Database::inMemoryPath);
    // The keys are inserted out of order, so the largest, 5, is neither the last value listed nor
    // the row count of 3. The next identifier is then 5 + 1 = 6.
    db.executeScript("CREATE TABLE ZIMAGE (Z_PK INTEGER PRIMARY KEY);"
                     "INSERT INTO ZIMAGE VALUES (1), (5), (3);"
                     "CREATE TABLE ZKEYWORD (Z_PK INTEGER PRIMARY KEY);");

    EXPECT_EQ(capture_one_structure::lastLocalId(S::S_ZIMAGE, db), 5);
    EXPECT_EQ(capture_one_structure::nextLocalId(S::S_ZIMAGE, db), 6);
    // An existing but empty table has no largest key, and the next identifier is absent too, not
    // 1; choosing a first number is left to the generator.
    EXPECT_EQ(capture_one_structure::lastLocalId(S::S_ZKEYWORD, db), std::nullopt);
    EXPECT_EQ(capture_one_structure::nextLocalId(S::S_ZKEYWORD, db), std::nullopt);

    // Earlier messages are dropped so that the checks below see only what the query on the absent
    // table logs.
    capture->clear();
    // An absent table is an expected variation between catalogs: the answer is empty, with a note
    // at info level, and no exception is thrown.
    EXPECT_EQ(capture_one_structure::lastLocalId(S::S_ZSIDECAR, db), std::nullopt);
    const auto messages = capture->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "DB table ZSIDECAR does not exist in this version of the CaptureOne database."),
              messages.end());
    const auto records = capture->records();
    // This must stop the test when nothing was logged, because calling back() on an empty vector
    // is undefined.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().level, LogLevel::info);
}

TEST(CaptureOneStructure, aTableThatCannotBeReadFailsInsteadOfAnsweringNothing) {
    Database db(Database::inMemoryPath);
    // A table of that name without the key column: answering "none" would restart its identifiers at 1.
    db.executeScript("CREATE TABLE ZVARIANT (OTHER INTEGER); INSERT INTO ZVARIANT VALUES (7);");
    EXPECT_THROW(capture_one_structure::lastLocalId(S::S_ZVARIANT, db), DatabaseError);
    // The generator reads its starting numbers while it is being constructed, so an unreadable
    // table fails here, before any identifier can be handed out.
    EXPECT_THROW(GenericEntityGenerator(db, capture_one_structure::generatorTables()), DatabaseError);
}

TEST(CaptureOneStructure, seedsTheIdentifierGeneratorFromEveryTableButTheEntities) {
    testing::TestFolder folder;
    testing::CaptureOneSchemaChanges changes;
    changes.missingTables = {"ZSIDECAR"};
    auto catalog = testing::CaptureOneFixture::catalog(folder.path(), "Seeds", changes);
    auto& rows = catalog.rows();
    rows.addStandardRows();
    // The rows depend on one another: the image needs the path location's identifier, and the
    // variant needs the image's.
    const auto image = rows.addImage("IMG_0001.CR2", rows.addPathLocation("/", "Photos"));
    rows.addVariant(image);

    // The generator must come after the rows, since it takes its starting numbers from the
    // database at construction.
    GenericEntityGenerator generator(rows.db(), capture_one_structure::generatorTables());
    // The first identifier handed out is the largest stored one plus 1, so 7 means the rows above
    // ended at 6. Tables that are absent or empty start at 1.
    EXPECT_EQ(generator.createEntity("a", "ZCOLLECTION")->id_local, 7);
    EXPECT_EQ(generator.createEntity("a", "ZIMAGE")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "ZVARIANTLAYER")->id_local, 4);
    EXPECT_EQ(generator.createEntity("a", "ZVERSIONINFO")->id_local, 2);
    EXPECT_EQ(generator.createEntity("a", "ZSIDECAR")->id_local, 1);  // missing: starts at 1
    EXPECT_EQ(generator.createEntity("a", "ZKEYWORD")->id_local, 1);  // empty
    EXPECT_EQ(generator.createEntity("a", "ZENTITIES")->id_local, 1); // rows numbered by Z_ENT
}

// Text in another case or with a trailing blank matches no case. It gives nothing rather than
// OTHER, so an unrecognized value is not mistaken for a known one.
TEST(VersionExpFormat, rawValuesCompareExactly) {
    EXPECT_EQ(version_exp_format::fromRawValue("MOVIE"), VersionExpFormat::MOVIE);
    EXPECT_EQ(version_exp_format::fromRawValue(""), VersionExpFormat::OTHER);
    EXPECT_EQ(version_exp_format::fromRawValue("movie"), std::nullopt);
    EXPECT_EQ(version_exp_format::fromRawValue("MOVIE "), std::nullopt);
    EXPECT_EQ(version_exp_format::rawValue(VersionExpFormat::MOVIE), "MOVIE");
    EXPECT_EQ(version_exp_format::rawValue(VersionExpFormat::OTHER), "");
}

// Index 0 is the explicit tag clear, while a missing index and those outside 0 to 7 give unset.
// Pink is 6 and purple 7; exchanging them would silently recolour photos.
TEST(CaptureOneColorTag, indexesMapWithPinkBeforePurple) {
    using C = PhotoColorTag;
    const struct {
        std::optional<std::int64_t> index;
        PhotoColorTag tag;
    } cases[] = {
        {std::nullopt, C::unset}, {0, C::clear}, {1, C::red},    {2, C::orange},
        {3, C::yellow},           {4, C::green}, {5, C::blue},   {6, C::pink},
        {7, C::purple},           {8, C::unset}, {-1, C::unset},
    };
    // The -99 only labels a failing row whose index is missing; no row uses it as an index, so the
    // message stays unambiguous.
    for (const auto& c : cases)
        EXPECT_EQ(capture_one_color_tag::photoColorTag(c.index), c.tag) << c.index.value_or(-99);
}

} // namespace
} // namespace quor
