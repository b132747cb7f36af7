// The joined variant reads: which variants and layers each form returns, in which order, and how a
// joined row splits into its three records whatever columns the catalog's tables have.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

using testing::CaptureOneFixture;
using testing::CaptureOneRows;
using testing::CaptureOneSchemaChanges;
using testing::CaptureOneVariantRows;
using F = VersionExpFormat;

// Keeps the row order and any repeated key, so comparing the result with a vector checks order and
// duplicates as well as membership.
std::vector<std::int64_t> variantKeys(const std::vector<ZVARIANTQUERY>& rows) {
    std::vector<std::int64_t> keys;
    for (const auto& row : rows)
        keys.push_back(row.variant.Z_PK);
    return keys;
}

// The layer keys in the order the read delivered them. A caller that wants to leave the order open
// turns a range of them into a set.
std::vector<std::int64_t> layerKeys(const std::vector<ZVARIANTLAYERINFO>& rows) {
    std::vector<std::int64_t> keys;
    for (const auto& row : rows)
        keys.push_back(row.variantlayer.Z_PK);
    return keys;
}

// A set drops both order and repetition: it tells which kinds came back, not how many layers of
// each.
std::set<std::int64_t> layerKinds(const std::vector<ZVARIANTLAYERINFO>& rows) {
    std::set<std::int64_t> kinds;
    for (const auto& row : rows)
        kinds.insert(row.variantlayer.Z_ENT);
    return kinds;
}

// Gives each test a new catalog that has the standard rows and one folder location but no image or
// variant yet, so the keys a test adds are the whole expected result.
class CaptureOneLayerQueries : public ::testing::Test {
protected:
    // The catalog file is created inside the test folder, so `folder` must already exist here. The
    // rows are added in the body, once the catalog can be written to.
    CaptureOneLayerQueries() : catalog(CaptureOneFixture::catalog(folder.path(), "Layers")) {
        rows().addStandardRows();
        location = rows().addPathLocation("/Volumes/Photos", "2021");
    }
    CaptureOneRows& rows() { return catalog.rows(); }
    Database& db() { return rows().db(); }

    // An image with its format and trash flag as given (NULL when absent).
    std::int64_t image(std::optional<std::string> format, std::optional<bool> trashed = false) {
        // The format and the flag are set before the insert because the insert writes the record
        // as it stands. The returned key is what the variants store in ZIMAGE.
        auto record = rows().newImage("IMG.CR2", location);
        record.ZEXP_FORMAT = std::move(format);
        record.ZISTRASHED = trashed;
        rows().insert(record);
        return *record.Z_PK;
    }

    // Members are built in this order and destroyed in reverse: the folder must come before the
    // catalog, which takes its path, and it outlives the catalog at the end of a test.
    testing::TestFolder folder;
    CaptureOneFixture catalog;
    std::int64_t location = 0;
};

TEST_F(CaptureOneLayerQueries, theVariantListsSplitStillImagesFromMovies) {
    // With no variants at all, both lists are empty and the read does not fail.
    EXPECT_TRUE(ZVARIANTQUERY::fetchAll(db(), F::OTHER).empty());
    EXPECT_TRUE(ZVARIANTQUERY::fetchAll(db(), F::MOVIE).empty());

    const auto still = image("RAW");
    const auto movie = image("MOVIE");
    // The format is compared by exact case: "movie" is not "MOVIE", so this image's variant `l1`
    // is expected among the stills.
    const auto lowerCase = image("movie");
    const auto trashed = image("JPEG", true);
    const auto trashedMovie = image("MOVIE", true);
    // Listed by every other read: their variants must not vanish.
    const auto noFormat = image(std::nullopt);
    const auto noTrashFlag = image("TIFF", std::nullopt);

    // `s2` is added first with ZINDEX 255 and `s1` last with 127, both on the same image. A list
    // sorted by ZINDEX or grouped by image would therefore differ from the one in key order.
    const auto s2 = rows().addVariant(still, 255);
    const auto m1 = rows().addVariant(movie);
    const auto l1 = rows().addVariant(lowerCase);
    rows().addVariant(trashed);
    rows().addVariant(trashedMovie);
    const auto n1 = rows().addVariant(noFormat);
    const auto u1 = rows().addVariant(noTrashFlag);
    const auto s1 = rows().addVariant(still, 127);
    // Variants without an image row are in neither list.
    rows().addVariant(999);
    // The callback changes the rows before they are inserted. This variant has a NULL ZIMAGE,
    // while the one above names an image key, 999, that has no row.
    rows().addVariant(still, 383, [](CaptureOneVariantRows& v) { v.variant.ZIMAGE = std::nullopt; });
    // A variant without UUID is still listed (its field absent).
    const auto noUUID = rows().addVariant(
        still, 511, [](CaptureOneVariantRows& v) { v.variant.ZVARIANTUUID = std::nullopt; });

    const auto stills = ZVARIANTQUERY::fetchAll(db(), F::OTHER);
    // Ascending Z_PK, neither grouped by image nor in ZINDEX order.
    EXPECT_EQ(variantKeys(stills), (std::vector<std::int64_t>{s2, l1, n1, u1, s1, noUUID}));
    // `noUUID` was added last and so has the highest key, which puts it at the back. `s2` is at
    // the front, recognised by its ZINDEX of 255.
    EXPECT_FALSE(stills.back().variant.ZVARIANTUUID);
    EXPECT_EQ(stills.front().variant.ZINDEX, 255);
    EXPECT_EQ(variantKeys(ZVARIANTQUERY::fetchAll(db(), F::MOVIE)), (std::vector<std::int64_t>{m1}));
    // The count must apply the same conditions as the list: six stills and one movie, without the
    // trashed images and the variants that have no image.
    EXPECT_EQ(ZVARIANTQUERY::fetchCount(db(), F::OTHER), 6);
    EXPECT_EQ(ZVARIANTQUERY::fetchCount(db(), F::MOVIE), 1);

    std::vector<std::int64_t> streamed;
    // The callback's result decides whether the read goes on. After `s2` the size is 1 and it
    // returns true; after `l1` the size is 2, it returns false, and the other four stills are not
    // delivered.
    ZVARIANTQUERY::forEach(db(), F::OTHER, [&](const ZVARIANTQUERY& row) {
        streamed.push_back(row.variant.Z_PK);
        return streamed.size() < 2;
    });
    EXPECT_EQ(streamed, (std::vector<std::int64_t>{s2, l1}));
}

TEST_F(CaptureOneLayerQueries, allImagesTrashedLeavesEveryListEmpty) {
    rows().addVariant(image("RAW", true));
    rows().addVariant(image("MOVIE", true));
    // The variant and the layer reads must both leave out trashed images, for either format.
    for (const auto format : {F::OTHER, F::MOVIE}) {
        EXPECT_TRUE(ZVARIANTQUERY::fetchAll(db(), format).empty());
        EXPECT_TRUE(ZVARIANTLAYERINFO::fetchAll(db(), format).empty());
    }
}

TEST_F(CaptureOneLayerQueries, theLayerFormsTakeTheirKindsOfLayers) {
    const auto still = image("RAW");
    const auto movie = image("MOVIE");
    CaptureOneVariantRows stillRows;
    // The callback copies the rows out as they are about to be inserted, so that the joined
    // records can later be compared with them field by field.
    const auto stillVariant = rows().addVariant(still, 127, [&](CaptureOneVariantRows& v) { stillRows = v; });
    const auto movieVariant = rows().addVariant(movie);
    // Layers of every other kind of both variants.
    for (const auto kind : {16, 19, 21, 23, 43}) {
        // The added layers of both variants share the still variant's metadata row. Only the
        // variant key tells them apart, so a layer listed under the wrong format would come from
        // the join to the variant and its image.
        for (const auto variant : {stillVariant, movieVariant})
            rows().insert(ZVARIANTLAYER::init(kind, rows().nextPK("ZVARIANTLAYER"),
                                              stillRows.metadata.Z_PK.value(), variant));
    }

    const auto stills = ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER);
    // Kinds 16 and 19 are in neither list although both variants have them. Kind 18, the default
    // layer of the variant rows, is read for stills but not for movies, and 20, 21, 23 and 43 are
    // read for both.
    EXPECT_EQ(layerKinds(stills), (std::set<std::int64_t>{18, 20, 21, 23, 43}));
    const auto movies = ZVARIANTLAYERINFO::fetchAll(db(), F::MOVIE);
    EXPECT_EQ(layerKinds(movies), (std::set<std::int64_t>{20, 21, 23, 43}));
    for (const auto& row : stills)
        EXPECT_EQ(row.variant.Z_PK, stillVariant);
    for (const auto& row : movies)
        EXPECT_EQ(row.variant.ZIMAGE, movie);

    // The parts are the rows they come from, though the tables share column names.
    const auto combined = std::find_if(stills.begin(), stills.end(), [](const ZVARIANTLAYERINFO& row) {
        return row.variantlayer.Z_ENT == 20;
    });
    // Must stop the test here if there is no combined layer, since the iterator is dereferenced
    // below.
    ASSERT_NE(combined, stills.end());
    // All three tables have a Z_PK and a Z_ENT. Comparing whole records shows that each part took
    // its own columns and not those of the same name from another table.
    EXPECT_EQ(combined->variantlayer, stillRows.combinedLayer);
    EXPECT_EQ(combined->variant, stillRows.variant);
    EXPECT_EQ(combined->variantmetadata, stillRows.metadata);

    // The one-image forms.
    EXPECT_EQ(ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER, still).size(), stills.size());
    // Naming an image does not lift the other conditions: a movie asked for as a still gives
    // nothing, nor does a still asked for as a movie, nor a trashed image.
    EXPECT_TRUE(ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER, movie).empty());
    EXPECT_TRUE(ZVARIANTLAYERINFO::fetchAll(db(), F::MOVIE, still).empty());
    const auto trashed = image("RAW", true);
    rows().addVariant(trashed);
    EXPECT_TRUE(ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER, trashed).empty());
}

TEST_F(CaptureOneLayerQueries, theLayersOfAVariantComeTogetherInVariantOrder) {
    const auto a = image("RAW");
    const auto b = image(std::nullopt);
    const auto c = image("JPEG", std::nullopt);
    const auto later = rows().newVariant(a, 255);
    // `newVariant` only prepares records with their keys; nothing is in the catalog until the
    // inserts below. The images of `b` and `c` lack a format or a trash flag, so this also shows
    // that the layer read keeps such images.
    const auto earlier = rows().newVariant(b, 127);
    const auto third = rows().newVariant(c, 127);
    // Written out of order: the layers of `later` get the smaller Z_PK.
    auto swapped = earlier;
    swapped.variant.Z_PK = later.variant.Z_PK;
    auto first = later;
    first.variant.Z_PK = earlier.variant.Z_PK;
    // Each layer names its variant by key, so the layers must follow the exchanged variant keys.
    // Otherwise they would still belong to the other variant and the exchange would test nothing.
    for (auto* rowsOf : {&swapped, &first}) {
        for (auto* layer : {&rowsOf->defaultLayer, &rowsOf->adjustmentLayer, &rowsOf->combinedLayer})
            layer->ZVARIANT = rowsOf->variant.Z_PK;
    }
    // The insert order is part of the test: `first` holds the larger variant key of the two and is
    // written before `swapped`, so neither insertion order nor layer key order gives the expected
    // result.
    rows().insert(first);
    rows().insert(swapped);
    rows().insert(third);

    std::vector<std::int64_t> variants;
    ZVARIANTLAYERINFO::forEach(db(), F::OTHER,
                               [&](const ZVARIANTLAYERINFO& row) { variants.push_back(row.variant.Z_PK); });
    // Three variants with two layers each, the default and the combined one. Their adjustment
    // layers are stored too but are not read.
    EXPECT_EQ(variants.size(), 6u);
    // Sorted keys with three distinct values mean that the rows of one variant follow each other
    // without a gap, which a caller needs to gather a variant's layers in one pass.
    EXPECT_TRUE(std::is_sorted(variants.begin(), variants.end()));
    EXPECT_EQ(std::set<std::int64_t>(variants.begin(), variants.end()).size(), 3u);
    // The layers written last belong to the variant with the smaller Z_PK: they come first.
    const auto keys = layerKeys(ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER));
    // The size is asserted first because the range below reaches two elements in. The set leaves
    // open which of the two layers of a variant comes first.
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(std::set<std::int64_t>(keys.begin(), keys.begin() + 2),
              (std::set<std::int64_t>{swapped.defaultLayer.Z_PK, swapped.combinedLayer.Z_PK}));
}

TEST_F(CaptureOneLayerQueries, aLayerWithoutMetadataRowHasAnEmptyMetadataRecord) {
    const auto still = image("RAW");
    // Two ways to have no metadata: a NULL reference and a key without a row. Neither may remove
    // the layer from the result, as an inner join would.
    rows().addVariant(still, 127, [](CaptureOneVariantRows& v) {
        v.combinedLayer.ZMETADATA = std::nullopt;
        v.defaultLayer.ZMETADATA = 777; // points to no row
    });
    const auto layers = ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER);
    // Both layers are still there, and their metadata part equals a value-initialised record, not
    // that of another row.
    ASSERT_EQ(layers.size(), 2u);
    for (const auto& row : layers)
        EXPECT_EQ(row.variantmetadata, ZVARIANTMETADATA{});
}

// A row that cannot be decoded must end the read with an error. Skipping it would make an
// incomplete list look complete.
TEST_F(CaptureOneLayerQueries, aRowThatCannotBeDecodedFailsTheRead) {
    const auto still = image("RAW");
    rows().addVariant(still);
    // A text compares above every number in SQLite, so the kind filter lets it through.
    db().execute("UPDATE ZVARIANTLAYER SET Z_ENT = 'combined' WHERE Z_ENT = 20");
    EXPECT_THROW(ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER), DatabaseError);
    // The read has two rows, the default layer and the damaged one. The good one may or may not be
    // delivered before the error, depending on the order, but the damaged one must not be.
    std::size_t delivered = 0;
    EXPECT_THROW(ZVARIANTLAYERINFO::forEach(db(), F::OTHER, [&](const ZVARIANTLAYERINFO&) { ++delivered; }),
                 DatabaseError);
    EXPECT_LE(delivered, 1u);

    // The row form tells such a row by its missing entity, and its layer fails as the record does.
    bool failed = false;
    // This form hands out the row undecoded and decodes a part only when asked, so the loop itself
    // gets past the damaged row. The error is limited to the layer part: the variant of the same
    // row still reads.
    ZVARIANTLAYERINFO::forEachRow(db(), F::OTHER, [&](const capture_one_layer_queries::LayerRow& row) {
        if (row.layerEntity())
            return;
        failed = true;
        EXPECT_THROW((void)row.layer(), DatabaseError);
        EXPECT_NO_THROW((void)row.variant());
    });
    // Without this flag the test would also pass if the loop never met the damaged row.
    EXPECT_TRUE(failed);
}

// The row form decodes each part as the record form does, and reads the entity and the keywords
// alone as the records hold them (a layer with a metadata row of its own included).
TEST_F(CaptureOneLayerQueries, theRowFormDecodesEachPartAsTheRecordFormDoes) {
    const auto still = image("RAW");
    const auto variant = rows().addVariant(still, 127, [](CaptureOneVariantRows& v) {
        v.metadata.ZCONTENT_KEYWORDS = "Animals|Dogs";
        v.combinedLayer.ZCROP = "1;2;3;4";
    });
    // A second metadata row for one added layer. The default and combined layers keep the
    // variant's row, so one variant now has layers with different keywords.
    ZVARIANTMETADATA own{};
    own.Z_ENT = capture_one_entity::rawValue(CaptureOneEntity::VariantMetadata);
    own.Z_PK = rows().nextPK("ZVARIANTMETADATA");
    own.ZCONTENT_KEYWORDS = "Rome";
    rows().insert(own);
    rows().insert(ZVARIANTLAYER::init(capture_one_entity::rawValue(CaptureOneEntity::LocalAdjustmentsLayer),
                                      rows().nextPK("ZVARIANTLAYER"), *own.Z_PK, variant));
    const auto records = ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER);
    // The default layer, the combined layer and the added local adjustments layer.
    ASSERT_EQ(records.size(), 3u);
    std::size_t index = 0;
    ZVARIANTLAYERINFO::forEachRow(db(), F::OTHER, [&](const capture_one_layer_queries::LayerRow& row) {
        // Rows and records are matched by position, so both forms must deliver the same order. A
        // failed assertion leaves only this callback, not the test, but it does so before the
        // index is used.
        ASSERT_LT(index, records.size());
        const auto& record = records[index++];
        EXPECT_EQ(row.layerEntity(), record.variantlayer.Z_ENT);
        EXPECT_EQ(row.metadataKeywords(), record.variantmetadata.ZCONTENT_KEYWORDS);
        EXPECT_EQ((ZVARIANTLAYERINFO{row.layer(), row.variant(), row.metadata()}), record);
    });
    // Catches a row form that delivers too few rows, which the checks inside the callback cannot
    // see.
    EXPECT_EQ(index, records.size());
    std::set<std::optional<std::string>> keywords;
    for (const auto& record : records)
        keywords.insert(record.variantmetadata.ZCONTENT_KEYWORDS);
    // Both texts must appear: keywords belong to the metadata row a layer points to, not to its
    // variant as a whole.
    EXPECT_EQ(keywords, (std::set<std::optional<std::string>>{"Animals|Dogs", "Rome"}));
}

// One record read row after row ends as each row's own record: a text longer or shorter than the one
// before, a NULL, a blob and a number where the one before held a text leave nothing of it behind.
TEST_F(CaptureOneLayerQueries, aRecordReadAgainForEachRowHoldsOnlyThatRowsValues) {
    const auto still = image("RAW");
    // The order matters: long, short, NULL, empty, medium. Each value follows one of another
    // length or kind, so a field that is not fully overwritten or cleared would show the earlier
    // text.
    const std::vector<std::optional<std::string>> crops = {"a crop text longer than any short string's room",
                                                           "1;2;3;4", std::nullopt, "", "0.5;0.5;0.25;0.25"};
    for (const auto& crop : crops) {
        rows().addVariant(still, 127, [&](CaptureOneVariantRows& v) {
            v.combinedLayer.ZCROP = crop;
            // The default layer gets the text twice, so the lengths also change between the two
            // layers of one variant.
            v.defaultLayer.ZCROP = crop ? std::optional<std::string>(*crop + *crop) : std::nullopt;
            v.metadata.ZCONTENT_KEYWORDS = crop;
        });
    }
    // SQLite stores values of another type than the column declares, so these updates put a blob
    // and a text where the records expect something else. Unlike a text in Z_ENT, they must not
    // fail the read.
    db().execute("UPDATE ZVARIANTLAYER SET ZCROP = x'00ff31' WHERE Z_PK % 5 = 1");
    db().execute("UPDATE ZVARIANTLAYER SET ZROTATION = 'ninety' WHERE Z_PK % 4 = 0");
    db().execute("UPDATE ZVARIANTMETADATA SET ZCONTENT_KEYWORDS = 12.5 WHERE Z_PK = 3");
    const auto records = ZVARIANTLAYERINFO::fetchAll(db(), F::OTHER);
    ASSERT_EQ(records.size(), 2 * crops.size());
    // Declared outside the callback on purpose: one record takes in every row and would carry
    // values over if a read left a field untouched.
    ZVARIANTLAYERINFO reused{};
    std::size_t index = 0;
    ZVARIANTLAYERINFO::forEachRow(db(), F::OTHER, [&](const capture_one_layer_queries::LayerRow& row) {
        ASSERT_LT(index, records.size());
        row.readLayer(reused.variantlayer);
        row.readVariant(reused.variant);
        row.readMetadata(reused.variantmetadata);
        // The records of `fetchAll` are the reference, so a difference comes from reusing the
        // record and not from how an odd value is decoded.
        EXPECT_EQ(reused, records[index]) << "row " << index;
        ++index;
    });
    EXPECT_EQ(index, records.size());
}

// Catalogs whose tables have columns the records do not declare, before or after their own, or lack
// some optional ones: the split follows the live tables.
TEST(CaptureOneLayerQueriesSplit, extraAndMissingColumnsStillSplitWhereTheTablesEnd) {
    // In an added column the last flag is true where it goes before the table's own columns. That
    // case moves each later column by one, and the two others change the width of a table, so
    // fixed offsets would read the wrong fields.
    const struct {
        const char* what;
        CaptureOneSchemaChanges changes;
    } cases[] = {
        {"extra columns after",
         {{},
          {},
          {{"ZVARIANTLAYER", "ZNEWSETTING", "REAL", false}, {"ZVARIANT", "ZNEWFLAG", "INTEGER", false}},
          true,
          std::nullopt}},
        {"extra columns before",
         {{},
          {},
          {{"ZVARIANTLAYER", "Z_OPT", "INTEGER", true}, {"ZVARIANTMETADATA", "Z_OPT", "INTEGER", true}},
          true,
          std::nullopt}},
        {"missing columns",
         {{},
          {{"ZVARIANT", {"ZANNOTATION", "ZPRODUCTID"}}, {"ZVARIANTLAYER", {"ZOPACITY"}}},
          {},
          true,
          std::nullopt}},
    };
    for (const auto& c : cases) {
        testing::TestFolder folder;
        auto catalog = CaptureOneFixture::catalog(folder.path(), "Split", c.changes);
        auto& rows = catalog.rows();
        const auto image = rows.addImage("IMG.JPG", rows.addPathLocation("/", "Photos"));
        auto expected = rows.newVariant(image);
        // Insert only the columns this catalog has.
        for (const auto& [table, missing] : c.changes.missingColumns) {
            // A column the table lacks reads as an absent field. The expected records must have it
            // empty too, or the comparisons at the end would fail on a value that was never
            // stored.
            if (missing.contains("ZANNOTATION"))
                expected.variant.ZANNOTATION = std::nullopt;
            if (missing.contains("ZPRODUCTID"))
                expected.variant.ZPRODUCTID = std::nullopt;
            if (missing.contains("ZOPACITY")) {
                expected.defaultLayer.ZOPACITY = std::nullopt;
                expected.combinedLayer.ZOPACITY = std::nullopt;
            }
        }
        // Writes a record by column name, leaving out what this table lacks. Because the names are
        // listed, the place of an added column does not matter and it is left NULL.
        const auto insertColumns = [&](const auto& record) {
            RecordValues values;
            record.bind(values);
            std::vector<std::string> names;
            std::vector<DatabaseValue> bound;
            // The parameter is a const reference, and the static table name can only be reached
            // through the plain type.
            const auto table = std::string(std::remove_cvref_t<decltype(record)>::databaseTableName);
            const auto missing = c.changes.missingColumns.find(table);
            for (const auto& [name, value] : values.values()) {
                if (missing != c.changes.missingColumns.end() && missing->second.contains(std::string(name)))
                    continue;
                names.emplace_back(name);
                bound.push_back(value);
            }
            std::string marks;
            // One mark per column with a comma before each but the first: three names give "?, ?,
            // ?". Names and values are collected in the same pass, so the marks line up with the
            // bound values.
            for (std::size_t i = 0; i < names.size(); ++i)
                marks += i ? ", ?" : "?";
            rows.db().execute(
                fmt::format("INSERT INTO {} ({}) VALUES ({})", table, fmt::join(names, ", "), marks),
                StatementArguments(bound));
        };
        insertColumns(expected.variant);
        insertColumns(expected.defaultLayer);
        insertColumns(expected.adjustmentLayer);
        insertColumns(expected.combinedLayer);
        insertColumns(expected.metadata);
        // Sets a distinct value in one column of the combined layer and the same in the expected
        // record. A split that is off by a column would put the 1.5 in another field.
        rows.db().execute("UPDATE ZVARIANTLAYER SET ZEXPOSURE = 1.5 WHERE Z_ENT = 20");
        expected.combinedLayer.ZEXPOSURE = 1.5;

        const auto layers = ZVARIANTLAYERINFO::fetchAll(rows.db(), F::OTHER);
        // Stops before the indexing below if a layer is missing. The adjustment layer was inserted
        // but is not among the two that are read.
        ASSERT_EQ(layers.size(), 2u) << c.what;
        EXPECT_EQ(layers[0].variantlayer, expected.defaultLayer) << c.what;
        EXPECT_EQ(layers[1].variantlayer, expected.combinedLayer) << c.what;
        EXPECT_EQ(layers[1].variant, expected.variant) << c.what;
        EXPECT_EQ(layers[1].variantmetadata, expected.metadata) << c.what;
        // The variant list is a separate read with its own columns, so its split is checked for
        // each changed schema as well.
        const auto variants = ZVARIANTQUERY::fetchAll(rows.db(), F::OTHER);
        ASSERT_EQ(variants.size(), 1u) << c.what;
        EXPECT_EQ(variants[0].variant, expected.variant) << c.what;
    }
}

} // namespace
} // namespace quor
