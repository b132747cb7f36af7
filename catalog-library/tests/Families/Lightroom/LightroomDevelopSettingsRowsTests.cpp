/*
 * Builds real SQLite catalogs from the empty templates of several Lightroom generations, writes
 * develop settings rows into them and reads the tables back to compare whole rows, storage classes
 * included. A synthesized version goes from an adjustment stack through synthesizeDevelopSettings
 * to insertSynthesizedDevelopSettings, while a version without a stack takes
 * insertDefaultDevelopSettings. Both write through the same database, task filings and conversion
 * context, and the context's entity generator supplies the identity of the extra before row in
 * older generations. The before row has to be written ahead of the develop row that refers to it.
 */
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSettingsRows.h"
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <variant>

using namespace quor;
using namespace quor::lightroom_develop;

namespace {

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// Keeps the storage class as the variant's alternative, so a comparison fails when a number is
// right but its type is not: integer 1 and real 1.0 are different values here, and null differs
// from empty text. Whatever is not null, integer or real is read as a string.
Value valueOf(const Row& row, const std::string& column) {
    switch (row.storageClass(column)) {
    case DatabaseValue::StorageClass::null:
        return std::monostate{};
    case DatabaseValue::StorageClass::integer:
        return row.get<std::int64_t>(column);
    case DatabaseValue::StorageClass::real:
        return row.get<double>(column);
    default:
        return row.get<std::string>(column);
    }
}

// The copied empty catalog of a generation, as the writer copies it.
class Catalog {
public:
    // The generator starts at 1000, so the tests can tell from its current identity whether an
    // insertion drew a new one: 1000 means none, 1001 means one. The context's initializer uses
    // folder.path(), so the folder has to be constructed before it.
    explicit Catalog(LRLibraryVersion version)
        : context(CatalogType::Aperture, version, std::make_shared<AdobeLREntityGenerator>(1000),
                  folder.path(), 0, false) {
        const char* resources = std::getenv("QUOR_RESOURCE_DIR");
        // Without QUOR_RESOURCE_DIR the path is relative to the working directory, so the tests
        // then have to be started where a resources folder lies. A missing template makes
        // copy_file throw, and the test fails before a database is opened.
        const auto templatePath = std::filesystem::path(resources ? resources : "resources") / "Assets" /
                                  "EmptyCatalogBase" / lr_library_version::name(version) /
                                  "EmptyCatalogBase.lrcat.template";
        std::filesystem::copy_file(templatePath, folder.path() / "catalog.lrcat");
        // Opened in the body and not in the initializer list, because the file exists only after
        // the copy above.
        db = std::make_unique<Database>(folder.path() / "catalog.lrcat");
    }

    // The table name is joined into the statement, since SQL cannot bind an identifier; callers
    // pass literals. The table needs an id_local column, and ordering by it makes the row
    // positions in the result predictable.
    std::vector<std::map<std::string, Value>> rows(const std::string& table) {
        std::vector<std::map<std::string, Value>> rows;
        // Columns are keyed by name, so an expected row can be written in another order than the
        // table's, while an additional or missing column still makes the maps unequal.
        db->forEachRow("SELECT * FROM " + table + " ORDER BY id_local", {}, [&](const Row& row) {
            std::map<std::string, Value> values;
            for (int column = 0; column < row.count(); ++column)
                values[row.columnName(column)] = valueOf(row, row.columnName(column));
            rows.push_back(std::move(values));
        });
        return rows;
    }

    // Declaration order matters: the folder is constructed first because the context needs its
    // path, and the database, declared last, is destroyed first, before the folder that holds its
    // file.
    quor::testing::TemporaryFolder folder;
    LRTaskContext context;
    TaskFilings filings;
    std::unique_ptr<Database> db;
};

// A version with a fixed image identity of 77 and a file size of 6000 by 4000, so these numbers
// can be recognised in the written columns. The develop identity varies by test, and nullopt
// stands for a version that brings none.
DevelopSettingsRowVersion version(std::optional<std::int64_t> developSettingsId) {
    return DevelopSettingsRowVersion{"7A1F0B1C-0000-4000-8000-000000000001", 77, developSettingsId, 6000.0,
                                     4000.0};
}

} // namespace

// Pins the before text by length and digest. The same digest is expected in the beforeDigest
// column for older generations, so an edit to the text, even of one space, has to be followed
// there too. The last check tests md5Hex apart from that text.
TEST(LightroomDevelopSettingsRows, theBeforeTextsDigest) {
    EXPECT_EQ(defaultBeforeSettingsText_11_3.size(), 2268u);
    EXPECT_EQ(md5Hex(defaultBeforeSettingsText_11_3), "51681321c81764192f82e3d573b58611");
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

// In v10 the develop row stands alone: it takes the identity handed in, 501, its reference to a
// before row is null, and no identity is drawn from the generator.
TEST(LightroomDevelopSettingsRows, latestGenerationHasNoBeforeRow) {
    Catalog catalog(LRLibraryVersion::v10);
    quor::testing::StoredAdjustmentStack stack;
    stack._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Aperture);
    const auto synthesis = synthesizeDevelopSettings(stack, {}, developSynthesisSettings(catalog.context));
    insertSynthesizedDevelopSettings(*catalog.db, catalog.filings, catalog.context, version(501), synthesis);

    EXPECT_TRUE(catalog.rows("Adobe_imageDevelopBeforeSettings").empty());
    const auto rows = catalog.rows("Adobe_imageDevelopSettings");
    ASSERT_EQ(rows.size(), 1u);
    // Lists the complete row, because the map comparison also covers the columns that must stay
    // null. The types are part of the expectation: croppedWidth is the text "uncropped" while
    // croppedHeight is null, and the file sizes are reals. The digest is the same one the tests
    // with other settings expect.
    const std::map<std::string, Value> expected = {
        {"id_local", std::int64_t{501}},
        {"image", std::int64_t{77}},
        {"allowFastRender", std::int64_t{1}},
        {"beforeSettingsIDCache", std::monostate{}},
        {"croppedHeight", std::monostate{}},
        {"croppedWidth", std::string("uncropped")},
        {"digest", std::string("666666e0b5235eced5cb92af0ccaffc617")},
        {"fileHeight", 4000.0},
        {"fileWidth", 6000.0},
        {"grayscale", std::int64_t{0}},
        {"hasDevelopAdjustments", std::monostate{}},
        {"hasDevelopAdjustmentsEx", std::int64_t{-1}},
        {"historySettingsID", std::monostate{}},
        {"processVersion", std::string("11.0")},
        {"profileCorrections", std::int64_t{0}},
        {"removeChromaticAberration", std::int64_t{0}},
        {"settingsID", std::monostate{}},
        {"snapshotID", std::monostate{}},
        {"text", synthesis.text},
        {"validatedForVersion", std::int64_t{3}},
        {"whiteBalance", std::string("As Shot")},
    };
    EXPECT_EQ(rows[0], expected);
    EXPECT_EQ(catalog.context.entityGenerator().currentId(), 1000);
}

// In v9 and v8 the two rows point at each other: the develop row 900 names before row 1001 in
// beforeSettingsIDCache, and the before row names 900 in developSettings. The before row's
// identity must therefore be known when the develop row is written.
TEST(LightroomDevelopSettingsRows, olderGenerationsWriteTheBeforeRowFirstAndBothReferences) {
    for (const auto generation : {LRLibraryVersion::v9, LRLibraryVersion::v8}) {
        SCOPED_TRACE(std::string(lr_library_version::name(generation)));
        Catalog catalog(generation);
        quor::testing::StoredAdjustmentStack stack;
        auto develop = PhotoDevelopmentAdjustment(CatalogType::Aperture);
        // The exposure and the crop make this a version with real adjustments, which is why
        // hasDevelopAdjustmentsEx becomes 1 below, where a neutral stack gives -1.
        develop.light.exposure = 0.5;
        stack._developAdjustment = develop;
        stack._cropAdjustment =
            CropAdjustment(CatalogType::Aperture, true, false, {6000, 4000}, {3000, 2000}, {1000, 500}, 0);
        const auto synthesis =
            synthesizeDevelopSettings(stack, {}, developSynthesisSettings(catalog.context));
        auto v = version(900);
        // With the file size unknown both file columns must be null, yet the cropped size is still
        // written, as it matches the 3000 by 2000 of the crop adjustment.
        v.fileWidth.reset();
        v.fileHeight.reset();
        insertSynthesizedDevelopSettings(*catalog.db, catalog.filings, catalog.context, v, synthesis);

        const auto before = catalog.rows("Adobe_imageDevelopBeforeSettings");
        const auto develops = catalog.rows("Adobe_imageDevelopSettings");
        ASSERT_EQ(before.size(), 1u);
        ASSERT_EQ(develops.size(), 1u);
        // The before row takes the generator's next identity.
        EXPECT_EQ(catalog.context.entityGenerator().currentId(), 1001);
        const std::map<std::string, Value> expectedBefore = {
            {"id_local", std::int64_t{1001}},
            {"beforeDigest", std::string("51681321c81764192f82e3d573b58611")},
            {"beforeHasDevelopAdjustments", std::int64_t{-1}},
            {"beforePresetID", std::monostate{}},
            {"beforeText", std::string(defaultBeforeSettingsText_11_3)},
            {"developSettings", std::int64_t{900}},
        };
        EXPECT_EQ(before[0], expectedBefore);
        const auto& row = develops[0];
        EXPECT_EQ(row.at("beforeSettingsIDCache"), Value(std::int64_t{1001}));
        // The two cropped columns differ in type for one and the same crop: the width is the text
        // "3000.0", the height the real 2000.0.
        EXPECT_EQ(row.at("croppedWidth"), Value(std::string("3000.0")));
        EXPECT_EQ(row.at("croppedHeight"), Value(2000.0));
        EXPECT_EQ(row.at("fileWidth"), Value(std::monostate{}));
        EXPECT_EQ(row.at("fileHeight"), Value(std::monostate{}));
        EXPECT_EQ(row.at("hasDevelopAdjustmentsEx"), Value(std::int64_t{1}));
        EXPECT_EQ(row.at("digest"), Value(std::string("666666e0b5235eced5cb92af0ccaffc617")));
        EXPECT_EQ(row.at("text"), Value(synthesis.text));
    }
}

// Checks the rows against the rules of a whole catalog, so everything around them has to be in
// place as well: an image that refers to the develop row, and an entity counter that covers the
// identities drawn.
TEST(LightroomDevelopSettingsRows, theRowsOfAConvertedVersionFitTheCatalog) {
    for (const auto generation : {LRLibraryVersion::v10, LRLibraryVersion::v9}) {
        SCOPED_TRACE(std::string(lr_library_version::name(generation)));
        quor::testing::TemporaryFolder folder;
        const auto resources = std::getenv("QUOR_RESOURCE_DIR");
        std::filesystem::copy_file(std::filesystem::path(resources ? resources : "resources") / "Assets" /
                                       "EmptyCatalogBase" / lr_library_version::name(generation) /
                                       "EmptyCatalogBase.lrcat.template",
                                   folder.path() / "catalog.lrcat");
        // The Catalog class cannot serve here: it starts its generator at 1000 before the database
        // is open, while this test has to go on from the counter stored in the template.
        Database db(folder.path() / "catalog.lrcat");
        const auto counter = db.fetchValue<double>(
            "SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'");
        ASSERT_TRUE(counter);
        LRTaskContext context(CatalogType::Aperture, generation,
                              std::make_shared<AdobeLREntityGenerator>(static_cast<std::int64_t>(*counter)),
                              folder.path(), 0, false);
        // What the photo version task makes before these rows: the image row and the develop entity.
        const auto image = context.entityGenerator().createEntity(std::string("AdobeImage_V1"));
        // Image, develop row and, in v9, the before row all take their identities from this one
        // generator, which keeps them from colliding with each other.
        const auto develop = context.entityGenerator().createEntity(std::string("AdobeDevelopSettings_V1"));
        db.execute("INSERT INTO Adobe_images (id_local, id_global, developSettingsIDCache) VALUES (?, ?, ?)",
                   {image->id_local, image->uuid, develop->id_local});
        quor::testing::StoredAdjustmentStack stack;
        stack._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Aperture);
        const auto synthesis = synthesizeDevelopSettings(stack, {}, developSynthesisSettings(context));
        TaskFilings filings;
        insertSynthesizedDevelopSettings(db, filings, context,
                                         {"V1", image->id_local, develop->id_local, 6000, 4000}, synthesis);
        // As the preparation and the variable tasks leave the catalog.
        db.execute("UPDATE Adobe_variablesTable SET id_global = 'VARIABLE-' || id_local");
        // Has to follow the insertion, which in v9 draws one more identity for the before row; a
        // counter stored earlier would lag behind it.
        db.execute("UPDATE Adobe_variablesTable SET value = ? WHERE name = 'Adobe_entityIDCounter'",
                   {static_cast<double>(context.entityGenerator().currentId())});
        // Compared with an empty list instead of tested for emptiness, so that a failure prints
        // the violations.
        EXPECT_EQ(quor::testing::lightroomCatalogInvariantViolations(db), std::vector<std::string>{});
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_imageDevelopBeforeSettings"),
                  generation == LRLibraryVersion::v10 ? 0 : 1);
    }
}

// Without a stack no before row is written in v9 and v8 either, so the reference to it is null in
// all three generations. The text depends on the generation, with v9 and v8 sharing one.
TEST(LightroomDevelopSettingsRows, versionsWithoutStackGetTheDefaultRow) {
    const struct {
        LRLibraryVersion generation;
        std::string_view text;
    } cases[] = {{LRLibraryVersion::v10, defaultDevelopSettingsText_13_1},
                 {LRLibraryVersion::v9, defaultDevelopSettingsText_12_2},
                 {LRLibraryVersion::v8, defaultDevelopSettingsText_12_2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(lr_library_version::name(c.generation)));
        Catalog catalog(c.generation);
        insertDefaultDevelopSettings(*catalog.db, catalog.filings, catalog.context, version(std::nullopt));
        EXPECT_TRUE(catalog.rows("Adobe_imageDevelopBeforeSettings").empty());
        const auto rows = catalog.rows("Adobe_imageDevelopSettings");
        ASSERT_EQ(rows.size(), 1u);
        const auto& row = rows[0];
        EXPECT_EQ(row.at("text"), Value(std::string(c.text)));
        EXPECT_EQ(row.at("croppedWidth"), Value(std::string("uncropped")));
        EXPECT_EQ(row.at("croppedHeight"), Value(std::monostate{}));
        EXPECT_EQ(row.at("beforeSettingsIDCache"), Value(std::monostate{}));
        EXPECT_EQ(row.at("hasDevelopAdjustmentsEx"), Value(std::int64_t{-1}));
        EXPECT_EQ(row.at("grayscale"), Value(std::int64_t{0}));
        EXPECT_EQ(row.at("whiteBalance"), Value(std::string("As Shot")));
        EXPECT_EQ(row.at("digest"), Value(std::string("666666e0b5235eced5cb92af0ccaffc617")));
        EXPECT_EQ(row.at("fileWidth"), Value(6000.0));
        // Even though the version brings no develop identity, the default row does not draw one
        // from the generator.
        EXPECT_EQ(catalog.context.entityGenerator().currentId(), 1000);
    }
}

// Needs an older generation, since v10 writes no before row that could fail. Dropping the table
// makes that first insertion throw, and the develop row must then be missing, or it would refer to
// a before row that does not exist.
TEST(LightroomDevelopSettingsRows, aFailedBeforeRowKeepsTheDevelopRowOut) {
    Catalog catalog(LRLibraryVersion::v9);
    catalog.db->execute("DROP TABLE Adobe_imageDevelopBeforeSettings");
    quor::testing::StoredAdjustmentStack stack;
    const auto synthesis = synthesizeDevelopSettings(stack, {}, developSynthesisSettings(catalog.context));
    EXPECT_THROW(insertSynthesizedDevelopSettings(*catalog.db, catalog.filings, catalog.context, version(5),
                                                  synthesis),
                 DatabaseError);
    EXPECT_TRUE(catalog.rows("Adobe_imageDevelopSettings").empty());
}
