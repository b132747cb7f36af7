// The schema of a Photos library resolved per library: the statement texts of a usually numbered
// library, the other layouts, roles a library lacks, and names that are never written into SQL.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSchema.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "database/Database.h"

#include <gtest/gtest.h>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

using Q = NewApplePhotosSQLQueries;
using Role = NewApplePhotosSchemaRole;

// Builds small Photos libraries with `PhotosLibraryBuilder`, changes their tables or names, and
// checks what `NewApplePhotosSchema` makes of them. Most tests follow one path: build, alter,
// resolve and check names and statement texts, then close the builder and load the same library
// with the reader. Alterations come before `resolved()`, because the schema is worked out from the
// database as it is at that moment. The small helpers on the query enumeration tell which form of
// a pair a statement is and find its counterpart.
bool isMontereyForm(Q query) {
    return query == Q::albumContentQueryMonterrey || query == Q::allKeywordsQueryMonterey ||
           query == Q::allKeywordInVersionsQueryMonterey;
}

bool isBigSurForm(Q query) {
    return query == Q::albumContentQueryBigSur || query == Q::allKeywordsQueryBigSur ||
           query == Q::allKeywordInVersionsQueryBigSur;
}

// The other form of a pair, or the query itself.
Q otherForm(Q query) {
    // The pairs are listed in both directions, so applying this twice gives the first query back.
    // A new pair needs two cases here and one line in each of the two checks above.
    switch (query) {
    case Q::albumContentQueryBigSur:
        return Q::albumContentQueryMonterrey;
    case Q::albumContentQueryMonterrey:
        return Q::albumContentQueryBigSur;
    case Q::allKeywordsQueryBigSur:
        return Q::allKeywordsQueryMonterey;
    case Q::allKeywordsQueryMonterey:
        return Q::allKeywordsQueryBigSur;
    case Q::allKeywordInVersionsQueryBigSur:
        return Q::allKeywordInVersionsQueryMonterey;
    case Q::allKeywordInVersionsQueryMonterey:
        return Q::allKeywordInVersionsQueryBigSur;
    default:
        return query;
    }
}

// Works on the builder's open connection, so it has to be called before `builder.close()`.
NewApplePhotosSchema resolved(PhotosLibraryBuilder& builder) {
    return NewApplePhotosSchema::resolve(builder.db());
}

} // namespace

// For a library with the usual numbers, resolving must change nothing: each rendered text equals
// the fixed one to the byte.
TEST(NewApplePhotosSchema, AUsuallyNumberedLibraryRunsTheStatementsAsTheyAreWritten) {
    for (const bool monterey : {false, true}) {
        SCOPED_TRACE(monterey ? "monterey" : "big sur");
        TestFolder folder;
        PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary(),
                                     monterey ? PhotosNumbering::monterey : PhotosNumbering::bigSur);
        const auto schema = resolved(builder);
        auto expected = NewApplePhotosSchema::textNames(monterey);
        // The order column is the one expected name set by hand; the others come from `textNames`.
        expected.albumContents->orderColumn = "Z_FOK_3ASSETS";
        EXPECT_EQ(schema.names(), expected);
        EXPECT_TRUE(schema.unresolved().empty());
        for (const auto query : new_apple_photos_sql::allCases()) {
            SCOPED_TRACE(std::string(new_apple_photos_sql::caseName(query)));
            // A pair's form of the other generation renders with this library's numbers.
            const Q written =
                (monterey ? isBigSurForm(query) : isMontereyForm(query)) ? otherForm(query) : query;
            // Must hold before the text is dereferenced, as it is empty when a role is missing.
            ASSERT_TRUE(schema.renderedText(query));
            // In a Monterey library, for example, `albumContentQueryBigSur` must render as the
            // text of `albumContentQueryMonterrey`, with 27 where its own text has 26. Asking for
            // the wrong form of a pair therefore still reads the right tables.
            EXPECT_EQ(*schema.renderedText(query), new_apple_photos_sql::rawValue(written));
        }
    }
    // The names the texts are written with render them without any library.
    const NewApplePhotosSchema bigSur(NewApplePhotosSchema::textNames(false), {});
    for (const auto query : new_apple_photos_sql::allCases())
        if (!isMontereyForm(query)) {
            // The Monterey forms are left out because they would render with the Big Sur numbers
            // and so differ from their own text.
            EXPECT_EQ(bigSur.text(query), new_apple_photos_sql::rawValue(query));
        }
}

// Takes the older table layout through both uses: first a statement run directly on the resolved
// names, then a full load by the reader.
TEST(NewApplePhotosSchema, TheCatalinaLayoutIsResolvedAndRead) {
    TestFolder folder;
    PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary(), PhotosNumbering::catalina);
    const auto photo = builder.asset("A-1");
    // The 1 makes this asset a video, so the reader must later count one image and one video. It
    // is kept out of the album, so the album query has something to leave out.
    builder.asset("A-2", 1);
    const auto album = builder.album("ALBUM-1", "Trip");
    builder.addToAlbum(album, photo.key);
    // A keyword is tied to the asset's attributes row and not to the asset, which is why the join
    // column is `Z_1ASSETATTRIBUTES`.
    builder.tag(photo.attributes, builder.keyword("K-1", "Sea"));
    const auto schema = resolved(builder);
    EXPECT_EQ(schema.names().assetTable, "ZGENERICASSET");
    EXPECT_EQ(schema.names().assetEntity, 34);
    EXPECT_EQ(schema.names().albumContents,
              (NewApplePhotosAlbumContentsNames{"Z_26ASSETS", "Z_26ALBUMS", "Z_34ASSETS", "Z_FOK_34ASSETS"}));
    EXPECT_EQ(schema.names().keywords,
              (NewApplePhotosKeywordNames{"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", "Z_37KEYWORDS"}));
    std::vector<std::string> members;
    // The Big Sur form is not written for this layout; it works because the schema renders it with
    // the names checked above.
    builder.db().forEachRow(schema.text(Q::albumContentQueryBigSur), {album},
                            [&](const Row& row) { members.push_back(row.get<std::string>("uuid")); });
    EXPECT_EQ(members, std::vector<std::string>{"A-1"});
    // The builder's connection is closed first, so the reader meets a library that nothing else
    // has open.
    builder.close();

    auto reader = loadPhotosReader(builder.library());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->imageAssetsUUIDToPK().size(), 1u);
    EXPECT_EQ(reader->videoAssetsUUIDToPK().size(), 1u);
    EXPECT_EQ(reader->loadedKeywords()->count(), 1u);
    // The library has one keyword with one tagged asset, so the first entry is the one wanted.
    EXPECT_EQ(reader->keywordReferenceCounts().begin()->second, 1);
    EXPECT_EQ(reader->albumUUIDToPK().at("ALBUM-1"), album);
    EXPECT_TRUE(reader->readIssues().empty());
}

// Takes away one table or column at a time and checks that exactly the statements needing it are
// disabled, while the others still run and the library still loads.
TEST(NewApplePhotosSchema, ARoleTheLibraryLacksDisablesOnlyWhatNeedsIt) {
    struct Case {
        std::string name;
        std::string change;
        // Set in all the cases below, which is why it is dereferenced without a check.
        std::optional<Role> lacking;
        std::vector<Q> disabled;
    };
    // The columns are renamed to names the schema does not know, which counts as lacking them.
    // Both forms of a pair are listed together because both render from the same resolved names.
    // `_allDetectedFaces_` is listed for the asset column but not for the person column, as it
    // needs only the first.
    const std::vector<Case> cases{
        {"no album contents",
         "DROP TABLE Z_28ASSETS",
         Role::albumContents,
         {Q::albumContentQueryBigSur, Q::albumContentQueryMonterrey}},
        {"no keyword join",
         "DROP TABLE Z_1KEYWORDS",
         Role::keywords,
         {Q::allKeywordsQueryBigSur, Q::allKeywordsQueryMonterey, Q::allKeywordInVersionsQueryBigSur,
          Q::allKeywordInVersionsQueryMonterey}},
        {"no adjustment flag",
         "ALTER TABLE ZASSET RENAME COLUMN ZHASADJUSTMENTS TO ZSOMEFLAG",
         Role::adjustmentFlag,
         {Q::versionQuery}},
        {"no face person",
         "ALTER TABLE ZDETECTEDFACE RENAME COLUMN ZPERSON TO ZSOMEONE",
         Role::facePerson,
         {Q::allFacesInMaster, Q::allDetectedFacesInMaster, Q::allDetectedFacesForFace, Q::allDetectedFaces}},
        {"no face asset",
         "ALTER TABLE ZDETECTEDFACE RENAME COLUMN ZASSET TO ZSOMEWHERE",
         Role::faceAsset,
         {Q::_allDetectedFaces_, Q::allFacesInMaster, Q::allDetectedFacesInMaster, Q::allDetectedFacesForFace,
          Q::allDetectedFaces}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary());
        builder.db().executeScript(c.change);
        const auto schema = resolved(builder);
        // One change may cost one role and no other. The ASSERT also protects the `front()` that
        // follows.
        ASSERT_EQ(schema.unresolved().size(), 1u);
        EXPECT_EQ(schema.unresolved().front().role, *c.lacking);
        for (const auto query : new_apple_photos_sql::allCases()) {
            SCOPED_TRACE(std::string(new_apple_photos_sql::caseName(query)));
            const bool disabled = std::find(c.disabled.begin(), c.disabled.end(), query) != c.disabled.end();
            // Checked for all statements, so one disabled needlessly fails as much as one that
            // should be disabled and is not.
            EXPECT_EQ(schema.renderedText(query).has_value(), !disabled);
            if (disabled) {
                try {
                    // For a missing role `renderedText` is empty, but `text` throws, so a caller
                    // cannot run half a statement. The failure after this call is reached only
                    // when nothing was thrown.
                    schema.text(query);
                    ADD_FAILURE() << "a text";
                } catch (const CatalogError& error) {
                    // The message must carry the role's description, so the reader of an error
                    // learns what the library lacks.
                    EXPECT_NE(error.payload()->find(new_apple_photos_schema_role::description(*c.lacking)),
                              std::string::npos)
                        << *error.payload();
                }
            } else if (query != Q::allImagesCollection && query != Q::variantForUUIDQuery &&
                       query != Q::updateOpeningVariant) {
                // Every other statement still runs.
                const std::string& text = schema.text(query);
                // A statement with a placeholder gets the number 1, whatever kind of key it
                // expects; the check is that it runs, not what it finds.
                const StatementArguments arguments =
                    text.find('?') == std::string::npos ? StatementArguments{} : StatementArguments{1};
                EXPECT_NO_THROW(builder.db().forEachRow(text, arguments, [](const Row&) { return false; }));
            }
        }
        builder.close();
        // The load goes on with one line of its own for the role.
        auto reader = loadPhotosReader(builder.library());
        ASSERT_TRUE(reader);
        // One issue per role and not per statement: the missing keyword join disables four
        // statements and is still reported once.
        ASSERT_EQ(reader->readIssues().size(), 1u);
        EXPECT_NE(reader->readIssues().front().description.find(
                      new_apple_photos_schema_role::description(*c.lacking)),
                  std::string::npos);
    }
}

// Unlike the renames in the test before, these are names the schema knows as alternatives. It must
// use them in the SQL and give the results their usual names, so that code reading the rows needs
// no change.
TEST(NewApplePhotosSchema, RenamedColumnsKeepTheUsualResultNames) {
    TestFolder folder;
    PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary());
    builder.db().executeScript("ALTER TABLE ZDETECTEDFACE RENAME COLUMN ZASSET TO ZASSETFORFACE;"
                               "ALTER TABLE ZDETECTEDFACE RENAME COLUMN ZPERSON TO ZPERSONFORFACE;"
                               "ALTER TABLE ZASSET RENAME COLUMN ZHASADJUSTMENTS TO ZADJUSTMENTSSTATE;");
    // The orientation 6 given here becomes the face's rotation of 90 degrees further down.
    const auto asset = builder.asset("A-1", 0, {{"ZADJUSTMENTSSTATE", 2}, {"ZORIENTATION", 6}});
    const auto person = builder.person("P-1", "Ann");
    builder.insert("ZDETECTEDFACE", {{"ZUUID", "F-1"},
                                     {"ZASSETFORFACE", asset.key},
                                     {"ZPERSONFORFACE", person},
                                     {"ZCENTERX", 0.5},
                                     {"ZCENTERY", 0.4},
                                     {"ZSIZE", 0.2}});
    const auto schema = resolved(builder);
    EXPECT_TRUE(schema.unresolved().empty());
    EXPECT_EQ(schema.names().faceAsset, "ZASSETFORFACE");
    // The alias keeps the result name, while the column read is the renamed one.
    EXPECT_NE(schema.text(Q::versionQuery).find("za.ZADJUSTMENTSSTATE as ZHASADJUSTMENTS,"),
              std::string::npos);
    EXPECT_NE(schema.text(Q::allDetectedFaces).find("zdf.ZASSETFORFACE as ZASSET,"), std::string::npos);
    EXPECT_NE(schema.text(Q::allDetectedFacesForFace).find("uuid, zdf.ZPERSONFORFACE as ZPERSON, "),
              std::string::npos);
    // The outer SELECT finds the value only through the alias, as the table no longer has a column
    // of that name. The 2 comes through as stored and is not turned into a yes or no.
    EXPECT_EQ(builder.db().fetchValue<std::int64_t>(
                  "SELECT ZHASADJUSTMENTS FROM (" + schema.text(Q::versionQuery) + ")", {asset.key}),
              2);
    builder.db().forEachRow(schema.text(Q::allDetectedFacesForFace), {person}, [&](const Row& row) {
        EXPECT_EQ(row.get<std::int64_t>("ZPERSON"), person);
        EXPECT_EQ(row.get<std::string>("masterId"), "A-1");
    });
    builder.close();

    auto reader = loadPhotosReader(builder.library());
    ASSERT_TRUE(reader);
    const auto faces = reader->detectedFacesByAsset();
    ASSERT_EQ(faces.count("A-1"), 1u);
    const auto& face = faces.at("A-1").front();
    // The uuid of the person, not `F-1` of the face row.
    EXPECT_EQ(face->faceUuid(), "P-1");
    EXPECT_EQ(face->rotation(), 90);
    // The row stores a centre and a full side length, the rectangle its corner: 0.5 - 0.2 / 2 =
    // 0.4 across and 0.4 - 0.2 / 2 = 0.3 down. The tolerance is there because these decimals have
    // no exact binary form.
    EXPECT_NEAR(face->rect().x(), 0.4, 1e-12);
    EXPECT_NEAR(face->rect().y(), 0.3, 1e-12);
    // Made of the asset's uuid and the person's, joined by a bar.
    EXPECT_EQ(face->identifier(), "A-1|P-1");
}

TEST(NewApplePhotosSchema, ALibraryWithoutAnAssetTableCannotBeLoaded) {
    TestFolder folder;
    PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary());
    builder.db().executeScript("DROP TABLE ZASSET");
    // The asset table is not treated like the other roles: without it resolving throws instead of
    // listing something as unresolved.
    EXPECT_THROW(resolved(builder), CatalogError);
    builder.close();
    // Made without loading, so that the test can call `Load` itself and look at the error.
    auto reader = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(builder.library(),
                                                                               CatalogHelperConfiguration{});
    ASSERT_TRUE(reader);
    try {
        reader->Load();
        ADD_FAILURE() << "loaded";
    } catch (const CatalogError& error) {
        // The failure arrives as `cannotLoad`, with the cause in the payload.
        EXPECT_EQ(error.code(), CatalogError::Code::cannotLoad);
        EXPECT_NE(error.payload()->find("no asset table"), std::string::npos) << *error.payload();
    }
    // The database is closed: nothing half-loaded answers later.
    EXPECT_FALSE(reader->isLoaded());
    // A second attempt answers false and does not throw again.
    EXPECT_FALSE(reader->Load());
}

// Entity names are data from the library. This one would end a quoted name and drop a table if it
// ever got into a statement.
TEST(NewApplePhotosSchema, NamesFromTheLibraryAreComparedNeverWritten) {
    TestFolder folder;
    PhotosLibraryBuilder builder(folder.path(), emptyPhotosLibrary());
    const std::string hostile = "Asset\" ; DROP TABLE ZKEYWORD; --";
    // Asset derives from an entity whose name holds a quote and which derives from Asset again (a
    // cycle); Album has a number no table is named after.
    builder.db().execute("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (900, ?, 3, 0)",
                         {hostile});
    // Closes the cycle: Asset is number 3 and derives from 900, which derives from 3. A walk
    // without a check for entities already met would not end.
    builder.db().execute("UPDATE Z_PRIMARYKEY SET Z_SUPER = 900 WHERE Z_NAME = 'Asset'");
    // The largest signed 64-bit number, so the library has no join table to match and the album
    // contents stay unresolved.
    builder.db().execute("UPDATE Z_PRIMARYKEY SET Z_ENT = 9223372036854775807 WHERE Z_NAME = 'Album'");
    const auto schema = resolved(builder);
    // The walk ends at the entity met again; the root's name is no name of the fixed list, so the
    // fixed tables are tried.
    EXPECT_EQ(schema.names().assetTable, "ZASSET");
    // The walk goes from 3 to 900, meets 3 again and stops, so 900 is taken as the root.
    EXPECT_EQ(schema.names().assetEntity, 900);
    // The damage stays with the album contents; the keyword join and the face columns are still
    // resolved.
    ASSERT_EQ(schema.unresolved().size(), 1u);
    EXPECT_EQ(schema.unresolved().front().role, Role::albumContents);
    for (const auto query : new_apple_photos_sql::allCases())
        if (const auto& text = schema.renderedText(query)) {
            // Statements without a text, here the album contents pair, are skipped by the
            // condition above.
            EXPECT_EQ(text->find("DROP"), std::string::npos);
        }
    builder.close();
    auto reader = loadPhotosReader(builder.library());
    ASSERT_TRUE(reader);
    // Looks at the table the name would have dropped, after a full load has run with that name in
    // the library.
    reader->dbQueue->read([](Database& db) { EXPECT_TRUE(db.tableExists("ZKEYWORD")); });
}
