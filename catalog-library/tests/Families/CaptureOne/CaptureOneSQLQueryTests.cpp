// The Capture One reader's statements: their texts (the unchanged ones compared byte for byte), the
// values they bind, that they prepare on both empty catalogs and on generated ones, and what they
// answer where reads and counts must agree.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
namespace sql = capture_one_sql_query;
using Q = CaptureOneSQLQuery;
using E = CaptureOneEntity;
using testing::CaptureOneFixture;
using testing::CaptureOneRows;
using testing::CaptureOneVariantRows;

// One statement paired with the exact text it must have. The text is a view of a string literal,
// so it stays valid for the whole run and nothing has to own it.
struct Golden {
    Q query;
    std::string_view text;
};

// The statements as Capture One's schema needs them, unchanged.
const Golden kGoldens[] = {
    {Q::InfoAppVersion, "SELECT ZAUTHOR, ZVERSION FROM ZVERSIONINFO ORDER BY Z_PK DESC LIMIT 1"},
    {Q::DocumentInfo, "SELECT * FROM ZDOCUMENTCONTENT ORDER BY Z_PK DESC LIMIT 1"},
    {Q::allImagesCollection, "SELECT Z_PK FROM ZCOLLECTION\n"
                             "WHERE Z_ENT = ?"},
    {Q::variantForUUIDQuery, "SELECT Z_PK FROM ZVARIANT\n"
                             "WHERE ZVARIANTUUID = ?"},
    {Q::updateOpeningVariant, "UPDATE ZDOCUMENTCONTENT\n"
                              "SET ZSELECTEDCOLLECTION = ?"},
    {Q::DateRange,
     "SELECT (SELECT MIN(ZEXP_DATE) FROM ZIMAGE WHERE typeof(ZEXP_DATE) IN ('integer', 'real')\n"
     "AND ZEXP_DATE >= -5364662400 AND ZEXP_DATE < 7289654400) as mindate,\n"
     "(SELECT MAX(ZEXP_DATE) FROM ZIMAGE WHERE typeof(ZEXP_DATE) IN ('integer', 'real')\n"
     "AND ZEXP_DATE >= -5364662400 AND ZEXP_DATE < 7289654400) as maxdate,\n"
     "(SELECT max(ZIMPORTDATE) FROM ZIMAGE) as lastimportdate"},
    {Q::LastEditDate, "SELECT  MAX(max(coalesce(ZLASTMETADATAMODIFICATIONDATE,0)), "
                      "max(coalesce(ZRAWMETADATAMODIFICATIONDATE,0)), "
                      "max(coalesce(ZXMPMETADATAMODIFICATIONDATE,0))) as modificationDate\n"
                      "FROM ZVARIANT"},
    {Q::VideosFileSize, "SELECT\n"
                        "sum(ma.ZFILE_SIZE) AS fileSize,\n"
                        "( SELECT NOT(pl.ZISRELATIVE) FROM ZPATHLOCATION pl WHERE pl.Z_PK = "
                        "ma.ZIMAGELOCATION ) as fileIsReference\n"
                        "FROM ZIMAGE ma WHERE ma.ZEXP_FORMAT == 'MOVIE' GROUP BY fileIsReference"},
    {Q::MasterMetaDataQuery, "SELECT zvl.Z_ENT as LAYER_ENTITY,\n"
                             "zvl.Z_PK as LAYER_PK,\n"
                             "zvl.ZVARIANT,\n"
                             "zvmd.ZSTATUS_TITLE as title,\n"
                             "zvmd.ZCONTENT_DESCRIPTION as caption,\n"
                             "zvmd.ZSTATUS_COPYRIGHTNOTICE as rights,\n"
                             "zvmd.ZCONTACT_CREATOR as creator,\n"
                             "zvmd.ZSTATUS_USAGETERMS as usageTerms,\n"
                             "zvmd.ZBASIC_RATING as rating,\n"
                             "zvmd.ZIMAGE_DATECREATED as captureDate,\n"
                             "\n"
                             "zvmd.ZCONTACT_EMAILS as contact_emails,\n"
                             "zvmd.ZCONTACT_PHONES as contact_phones,\n"
                             "zvmd.ZCONTACT_POSTALCODE as contact_postalcode,\n"
                             "zvmd.ZCONTACT_WEBSITES as contact_websites,\n"
                             "zvmd.ZCONTACT_ADDRESS as contact_address,\n"
                             "zvmd.ZCONTACT_CITY as contact_city,\n"
                             "zvmd.ZCONTACT_COUNTRY as contact_country,\n"
                             "zvmd.ZCONTACT_CREATORSTITLE as contact_creatorstitle,\n"
                             "zvmd.ZCONTENT_SUBJECTCODE as content_subjectcode,\n"
                             "zvmd.ZCONTENT_DESCRIPTIONWRITER as content_descriptionwriter,\n"
                             "zvmd.ZCONTENT_HEADLINE as content_headline,\n"
                             "zvmd.ZCONTENT_KEYWORDS as content_keywords,\n"
                             "zvmd.ZCONTACT_STATE_PROVINCE as contact_state_province,\n"
                             "zvmd.ZIMAGE_CITY as image_city,\n"
                             "zvmd.ZIMAGE_LOCATION as image_location,\n"
                             "zvmd.ZIMAGE_INTELLECTUALGENRE as image_intellectualgenre,\n"
                             "zvmd.ZIMAGE_ISOCOUNTRYCODE image_isocountrycode,\n"
                             "zvmd.ZIMAGE_SCENE as image_scene,\n"
                             "zvmd.ZIMAGE_STATE as image_state,\n"
                             "zvmd.ZSTATUS_SOURCE as status_source,\n"
                             "zvmd.ZSTATUS_JOBIDENTIFIER as status_jobidentifier,\n"
                             "zvmd.ZSTATUS_PROVIDER as status_provider,\n"
                             "zvmd.ZSTATUS_INSTRUCTIONS as status_instructions,\n"
                             "zvmd.ZSTATUS_TITLE as status_title,\n"
                             "zvmd.ZCONTENT_CATEGORY as content_category,\n"
                             "zvmd.ZCONTENT_SUPPLEMENTALCATEGORIES as content_supplementalCategories,\n"
                             "zvmd.ZIMAGE_COUNTRY as image_county\n"
                             "\n"
                             "FROM ZVARIANTMETADATA zvmd\n"
                             "LEFT OUTER JOIN ZVARIANTLAYER zvl ON zvmd.ZLAYER = zvl.Z_PK\n"
                             "WHERE zvl.ZVARIANT = ? AND zvl.Z_ENT = 20"},
    {Q::FindPKOfRoot, "select Z_PK from ZCOLLECTION where ZNAME = 'root' AND Z_ENT = ?"},
    {Q::FindPKOfImportSessionRoot,
     "select Z_PK from ZCOLLECTION where ZNAME = 'Recent Imports' AND Z_ENT = ?"},
    {Q::FindPKOfCaptureSessionRoot,
     "select Z_PK from ZCOLLECTION where ZNAME = 'Recent Captures' AND Z_ENT = ?"},
    {Q::GetAlbumsId, "SELECT zc.Z_PK, zc.ZDATECREATED, zc.Z_ENT, zc.ZPARENT FROM ZCOLLECTION zc WHERE "
                     "(zc.Z_ENT = ? AND zc.ZPARENT IS NOT NULL)"},
    {Q::GetProjectsId, "SELECT zc.Z_PK, zc.ZDATECREATED, zc.Z_ENT  FROM ZCOLLECTION zc WHERE (zc.Z_ENT "
                       "= ?) AND zc.ZPARENT IS NOT NULL AND zc.Z_PK <> 1"},
    {Q::GetCollectionFromZPK, "SELECT  zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZDATECREATED, "
                              "zc.ZCOLLECTIONINDEX, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
                              "zc.ZPARENT) as ZPARENT_ENT FROM ZCOLLECTION zc WHERE zc.Z_PK = ?"},
    {Q::GetAllAlbumsForEntity, "SELECT  zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZDATECREATED, "
                               "zc.ZCOLLECTIONINDEX, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
                               "zc.ZPARENT) as ZPARENT_ENT  FROM ZCOLLECTION zc WHERE zc.Z_ENT = ? AND "
                               "zc.ZPARENT  IS NOT NULL"},
    {Q::GetAllProjectsOrFoldersForEntities,
     "SELECT  zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZDATECREATED, "
     "zc.ZCOLLECTIONINDEX, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
     "zc.ZPARENT) as ZPARENT_ENT  FROM ZCOLLECTION zc WHERE (zc.Z_ENT = ?)  AND "
     "zc.ZPARENT  IS NOT NULL AND zc.Z_PK <> 1"},
    {Q::GetAllCollections, "SELECT  Z_ENT, Z_PK,ZNAME, ZPARENT, ZCOLLECTIONINDEX FROM ZCOLLECTION zc WHERE "
                           "ZPARENT is not null AND zc.Z_PK <> 1"},
    {Q::GetAllVolumes, "SELECT  Z_PK, Z_ENT, ZMACROOT, ZVOLUME FROM ZPATHLOCATION WHERE ZISRELATIVE = 0"},
    {Q::GetCollectionContentQuery_v1310, "SELECT  zi.Z_PK, zi.Z_ENT, zv.ZVARIANTUUID as vuuid\n"
                                         "    FROM ZCOLLECTION zl\n"
                                         "INNER JOIN ZSTACK zs ON zs.ZCOLLECTION = zl.Z_PK AND zl.Z_PK= ?\n"
                                         "INNER JOIN ZSTACKIMAGELINK zsil on zsil.ZSTACK = zs.Z_PK\n"
                                         "INNER JOIN ZIMAGE zi on zsil.ZIMAGE = zi.Z_PK\n"
                                         "INNER JOIN ZVARIANT zv on zv.ZIMAGE = zi.Z_PK"},
    {Q::GetCollectionContentQuery_v1410, "SELECT  zi.Z_PK, zi.Z_ENT, zv.ZVARIANTUUID as vuuid\n"
                                         "    FROM ZCOLLECTION zc\n"
                                         "INNER JOIN ZIMAGEINCOLLECTION ziic ON ziic.ZCOLLECTION = zc.Z_PK\n"
                                         "INNER JOIN ZIMAGE zi on ziic.ZIMAGE = zi.Z_PK\n"
                                         "INNER JOIN ZVARIANT zv on zv.ZIMAGE = zi.Z_PK\n"
                                         "WHERE zc.Z_PK= ?"},
    {Q::GetEntities, "SELECT Z_ENT, ZNAME FROM ZENTITIES ORDER BY Z_ENT ASC"},
    {Q::GetCatalogInternalImagesCollectionIndex,
     "SELECT zc.ZCOLLECTIONINDEX  FROM ZCOLLECTION zc WHERE zc.Z_ENT = ?"},
    {Q::GetImportSessionsId,
     "SELECT zc.Z_PK, zc.Z_ENT  FROM ZCOLLECTION zc WHERE zc.Z_ENT = ? AND zc.ZPARENT = ?"},
    {Q::GetImportSessions, "SELECT zc.Z_PK, zc.Z_ENT, zc.ZDATECREATED, ZNAME FROM ZCOLLECTION zc WHERE "
                           "zc.Z_ENT = ? AND zc.ZPARENT = ?"},
    {Q::GetVersionIds, "SELECT Z_PK, Z_ENT FROM ZVARIANT"},
};

// Builds the name once and uses it for the resource and for its folder: "21" gives COCatalogBase21
// inside Assets/COCatalogBase21/COCatalogBase21.cocatalog.template. A template that isn't in the
// bundle comes back as an empty path, which the caller has to check before opening it.
fs::path templatePath(std::string_view generation) {
    const std::string name = "COCatalogBase" + std::string(generation);
    return Bundle::main()
        .url(name, "cocatalogdb", "Assets/" + name + "/" + name + ".cocatalog.template")
        .value_or(fs::path());
}

// Counts by stepping through the result, so it measures how many rows a read returns. A statement
// that computes a single total would give 1 here; read those with firstInteger instead.
std::int64_t count(Database& db, Q query, const StatementArguments& arguments = {}) {
    std::int64_t rows = 0;
    db.forEachRow(sql::rawValue(query), arguments, [&](const Row&) { ++rows; });
    return rows;
}

// Reads the value of the first column of the first row. The fallback of -1 covers a missing row
// and a value that is not a number, and it can't be mistaken for a count, since a count is never
// negative.
std::int64_t firstInteger(Database& db, Q query, const StatementArguments& arguments = {}) {
    return db.fetchValue<std::int64_t>(sql::rawValue(query), arguments).value_or(-1);
}

// Whitespace is part of the comparison: doubled spaces, line breaks and the indented FROM lines
// must all match. An edit that means the same to SQLite still fails here.
TEST(CaptureOneSQLQuery, theUnchangedStatementsAreTheirTextsByteForByte) {
    std::set<Q> compared;
    for (const auto& golden : kGoldens) {
        EXPECT_EQ(sql::rawValue(golden.query), golden.text) << sql::name(golden.query);
        compared.insert(golden.query);
    }
    // The set drops repeated queries, so 26 means that each entry of the table covers a different
    // statement. Adding a golden text means raising this number too.
    EXPECT_EQ(compared.size(), 26u);

    // Three details are held apart from the golden text, so that tidying the statement and its
    // golden together still fails: the layer filter is the very end of the text with nothing after
    // it, the country column is returned as image_county, and the ISO code gets its alias without
    // AS.
    const auto metadata = sql::rawValue(Q::MasterMetaDataQuery);
    EXPECT_TRUE(metadata.ends_with("WHERE zvl.ZVARIANT = ? AND zvl.Z_ENT = 20"));
    EXPECT_NE(metadata.find("zvmd.ZIMAGE_COUNTRY as image_county\n"), std::string_view::npos);
    EXPECT_NE(metadata.find("zvmd.ZIMAGE_ISOCOUNTRYCODE image_isocountrycode,"), std::string_view::npos);
}

// Checks the lookup from text back to statement. It has to be an exact inverse of rawValue over
// all 39 statements.
TEST(CaptureOneSQLQuery, aTextNamesItsStatementOnlyWhenItIsExactlyTheSame) {
    ASSERT_EQ(sql::allCases().size(), 39u);
    std::set<std::string_view> texts;
    for (const auto query : sql::allCases()) {
        EXPECT_EQ(sql::fromRawValue(sql::rawValue(query)), query) << sql::name(query);
        texts.insert(sql::rawValue(query));
    }
    // Two statements sharing one text would collapse in this set. The lookup from text could then
    // return only one of them, so the texts have to be distinct.
    EXPECT_EQ(texts.size(), 39u);
    const std::string metadata(sql::rawValue(Q::MasterMetaDataQuery));
    // Four near misses that SQLite would run just the same: a trailing space, a leading space, the
    // space at index 6 (right after SELECT) turned into a line break, and the first line break
    // turned into a space. None of them may be recognised, which shows that the lookup does not
    // normalise whitespace.
    for (const auto& changed : {metadata + " ", " " + metadata, std::string(metadata).replace(6, 1, "\n"),
                                std::string(metadata).replace(metadata.find("\n"), 1, " ")})
        EXPECT_FALSE(sql::fromRawValue(changed));
    EXPECT_FALSE(sql::fromRawValue(""));
    EXPECT_EQ(sql::name(Q::GetCollectionContentQuery_v1410), "GetCollectionContentQuery_v1410");
}

TEST(CaptureOneSQLQuery, theChoicesBetweenStatements) {
    // 1409 and 1410 are the two sides of the switch: anything below 1410 takes the older
    // statement, 1410 and above the newer one. 1310 and 1600 check values further away on each
    // side.
    EXPECT_EQ(sql::collectionContentQuery(1409), Q::GetCollectionContentQuery_v1310);
    EXPECT_EQ(sql::collectionContentQuery(1310), Q::GetCollectionContentQuery_v1310);
    EXPECT_EQ(sql::collectionContentQuery(1410), Q::GetCollectionContentQuery_v1410);
    EXPECT_EQ(sql::collectionContentQuery(1600), Q::GetCollectionContentQuery_v1410);
    // The flag picks the InSession form of both the key read and the count. The two choices have
    // to go together, or a count would cover other images than the read it belongs to.
    EXPECT_EQ(sql::mastersIDQuery(true), Q::MastersIDInSession);
    EXPECT_EQ(sql::mastersIDQuery(false), Q::MastersID);
    EXPECT_EQ(sql::masterPhotoQueryCount(true), Q::MasterPhotoQueryCountInSession);
    EXPECT_EQ(sql::masterPhotoQueryCount(false), Q::MasterPhotoQueryCount);
}

// Every statement prepares against both empty catalogs and a generated one, with as many
// placeholders as it says it binds.
TEST(CaptureOneSQLQuery, everyStatementPreparesOnTheEmptyCatalogsAndTheKit) {
    // Declared first so that it is destroyed last: the databases and the kit inside the folder are
    // closed before the folder object goes away.
    testing::TestFolder folder;
    auto kit = CaptureOneFixture::catalog(folder.path(), "Prepare");
    kit.rows().addStandardRows();
    std::vector<std::unique_ptr<Database>> databases;
    Configuration readOnly;
    // The templates are resources of the bundle and must not change. Read-only is enough, because
    // the statements are only prepared here and never stepped, the UPDATE among them included.
    readOnly.readonly = true;
    for (const auto generation : {"21", "20"}) {
        const auto path = templatePath(generation);
        // Stops the test at a missing template, so the loop below can index databases[0] and
        // databases[1] without a further check.
        ASSERT_FALSE(path.empty()) << generation;
        databases.push_back(std::make_unique<Database>(path, readOnly));
    }
    for (auto* db : {databases[0].get(), databases[1].get(), &kit.rows().db()}) {
        for (const auto query : sql::allCases()) {
            // SQLite resolves table and column names while preparing, so a name missing from one
            // of the three schemas shows up here without any rows. Both album content statements
            // must therefore prepare on both generations, whichever one is later chosen to run.
            const auto statement = db->makeStatement(sql::rawValue(query));
            // SQLite reports the largest parameter index, which for plain question marks equals
            // their number. An argumentCount that disagrees would mean binding too few or too many
            // values.
            EXPECT_EQ(sqlite3_bind_parameter_count(statement->handle()), sql::argumentCount(query))
                << sql::name(query);
        }
    }
}

// A catalog of every kind of image the counts and the reads must agree on.
class CaptureOneStatements : public ::testing::Test {
protected:
    CaptureOneStatements() : catalog(CaptureOneFixture::catalog(folder.path(), "Statements")) {}
    CaptureOneRows& rows() { return catalog.rows(); }
    // The same connection the rows are written through, so a statement sees each insert at once.
    Database& db() { return rows().db(); }

    // Inserts an image that differs from the others only in the fields the statements filter or
    // sum on. An empty format, trash flag or location stands for NULL in its column. The returned
    // key is what variants and album memberships refer to.
    std::int64_t image(std::optional<std::string> format, std::optional<bool> trashed, std::int64_t size,
                       std::optional<std::int64_t> location) {
        auto record = rows().newImage("IMG.CR2", location);
        record.ZEXP_FORMAT = std::move(format);
        record.ZISTRASHED = trashed;
        record.ZFILE_SIZE = size;
        rows().insert(record);
        return *record.Z_PK;
    }

    // Must stay above catalog: members are initialised in declaration order, and the constructor
    // builds catalog from folder.path(). Destruction runs the other way, so the catalog goes
    // before its folder.
    testing::TestFolder folder;
    CaptureOneFixture catalog;
};

TEST_F(CaptureOneStatements, countsEqualTheLengthsOfTheReads) {
    // The fixed collections under other keys than the empty catalogs give them.
    rows().addVersionInfo(1410, "14.1.0");
    const auto root = rows().addCollection(E::ProjectCollection, "root", std::nullopt);
    rows().addCollection(E::AlbumCollection, "Before the roots", root);
    const auto imports = rows().addCollection(E::VirtualFolderCollection, "Recent Imports", root);
    const auto captures = rows().addCollection(E::VirtualFolderCollection, "Recent Captures", root);
    rows().addCollection(E::AlbumCollection, "Import of Monday", imports);
    rows().addCollection(E::AlbumCollection, "Capture of Monday", captures);
    rows().addCollection(E::AlbumCollection, "Trip", root);
    // An album that must not be counted: GetAlbumsId asks for a parent that is not NULL.
    rows().addCollection(E::AlbumCollection, "Without parent", std::nullopt);
    // A folder of the same entity as the import and capture roots but with another name. The album
    // inside it must still count, so the exclusion can't go by the parent's entity alone.
    const auto group = rows().addCollection(E::VirtualFolderCollection, "Family", root);
    rows().addCollection(E::AlbumCollection, "Summer", group);

    // The two locations, together with the image that has none, give the three possible answers to
    // whether a file is referenced: 1, 0 and NULL.
    const auto outside = rows().addPathLocation("/Volumes/Photos", "2021");
    const auto inside = rows().addRelativePathLocation("Images");
    // Each size is double the one before, so every subset has its own sum and a wrongly kept or
    // dropped image changes the total. The photos that count are 10 + 20 + 80 + 160 + 2560 = 2830;
    // the trashed RAW (40) and the three movies stay out.
    const std::vector<std::int64_t> images{
        image("RAW", false, 10, outside),         image("JPEG", false, 20, inside),
        image("RAW", true, 40, outside),          image(std::nullopt, false, 80, outside),
        image("TIFF", std::nullopt, 160, inside), image("MOVIE", false, 320, outside),
        image("MOVIE", true, 640, outside),       image("MOVIE", std::nullopt, 1280, inside),
        image("JPEG", false, 2560, std::nullopt),
    };
    // Two variants for each image, so a read that joins variants without choosing one would return
    // 10 photo rows instead of 5.
    for (const auto pk : images) {
        rows().addVariant(pk, 127);
        rows().addVariant(pk, 255);
    }

    std::int64_t photoRows = 0;
    std::int64_t photoSize = 0;
    db().forEachRow(sql::rawValue(Q::MasterPhotoQuery), {}, [&](const Row& row) {
        ++photoRows;
        photoSize += row.get<std::int64_t>("fileSize");
    });
    EXPECT_EQ(photoRows, 5); // RAW, JPEG, NULL format, NULL trash flag, JPEG without location
    // The same set is reached in three ways: the full read, the read of keys only, and the count
    // computed by SQLite. A filter changed in one of them has to change in the others.
    EXPECT_EQ(count(db(), Q::MastersID), photoRows);
    EXPECT_EQ(firstInteger(db(), Q::MasterPhotoQueryCount), photoRows);
    const auto videoRows = count(db(), Q::VideoQuery);
    // Of the three movies the trashed one is left out. The one with a NULL trash flag counts as
    // not trashed, just as for photos.
    EXPECT_EQ(videoRows, 2);
    EXPECT_EQ(count(db(), Q::VideosID), videoRows);
    EXPECT_EQ(firstInteger(db(), Q::VideoQueryCount), videoRows);

    std::int64_t stills = 0;
    std::int64_t movies = 0;
    // The counts come split by format, so they are added up again into movies and everything else:
    // 5 and 2 for this catalog.
    db().forEachRow(sql::rawValue(Q::PhotoCount), {}, [&](const Row& row) {
        (row.get<std::string>("ZEXP_FORMAT") == "MOVIE" ? movies : stills) +=
            row.get<std::int64_t>("numrows");
        // A NULL format is counted as a still image of no format, never left as NULL.
        EXPECT_FALSE(row.isNull("ZEXP_FORMAT"));
    });
    EXPECT_EQ(stills, photoRows);
    EXPECT_EQ(movies, videoRows);

    // The count of versions is checked against the one from ZVARIANTQUERY and against a number
    // worked out by hand: 2 variants for each of 5 photos is 10, out of 18 variants in the table.
    // Variants of movies and of trashed images don't count.
    EXPECT_EQ(firstInteger(db(), Q::VersionCount), ZVARIANTQUERY::fetchCount(db(), VersionExpFormat::OTHER));
    EXPECT_EQ(firstInteger(db(), Q::VersionCount), 2 * photoRows);

    std::int64_t sizes = 0;
    std::set<std::optional<std::int64_t>> references;
    // The sizes come grouped by kind of location. Summing the groups must give the same 2830 as
    // the photo read, so the image without a location needs a group of its own, under NULL, rather
    // than being lost.
    db().forEachRow(sql::rawValue(Q::MastersFileSize), {}, [&](const Row& row) {
        sizes += row.get<std::int64_t>("fileSize");
        references.insert(row.get<std::optional<std::int64_t>>("fileIsReference"));
    });
    EXPECT_EQ(sizes, photoSize);
    EXPECT_EQ(references, (std::set<std::optional<std::int64_t>>{std::nullopt, 0, 1}));

    std::int64_t days = 0;
    db().forEachRow(sql::rawValue(Q::Timeline), {},
                    [&](const Row& row) { days += row.get<std::int64_t>("count"); });
    // The timeline covers photos and movies together, 5 + 2 = 7 here, still without the trashed
    // ones.
    EXPECT_EQ(days, photoRows + videoRows);

    // The album read: albums with a parent, but those under the import and capture roots.
    const auto importRoot = firstInteger(db(), Q::FindPKOfImportSessionRoot, {8});
    const auto captureRoot = firstInteger(db(), Q::FindPKOfCaptureSessionRoot, {8});
    EXPECT_EQ(importRoot, imports);
    EXPECT_EQ(captureRoot, captures);
    std::int64_t albums = 0;
    // Applies the album rule by hand, row by row, as a check on AlbumCount. Six albums were added;
    // the one without a parent is already missing from this read, and the two directly under the
    // import and capture roots are skipped. That leaves "Before the roots", "Trip" and "Summer".
    db().forEachRow(sql::rawValue(Q::GetAlbumsId), {2}, [&](const Row& row) {
        const auto parent = row.get<std::int64_t>("ZPARENT");
        albums += parent != importRoot && parent != captureRoot;
    });
    EXPECT_EQ(albums, 3);
    EXPECT_EQ(firstInteger(db(), Q::AlbumCount, sql::albumCountArguments()), albums);
    // Sessions are the direct children of the root: just "Import of Monday".
    EXPECT_EQ(count(db(), Q::GetImportSessionsId, {2, importRoot}), 1);
}

// Guards against NULL in the exclusion. In SQL a comparison with NULL is never true, so comparing
// each parent with the key of a root that does not exist would drop every album and give 0 instead
// of 2.
TEST_F(CaptureOneStatements, theAlbumCountWithoutImportOrCaptureRootsCountsEveryAlbumWithAParent) {
    const auto root = rows().addCollection(E::ProjectCollection, "root", std::nullopt);
    rows().addCollection(E::AlbumCollection, "One", root);
    rows().addCollection(E::AlbumCollection, "Two", root);
    EXPECT_EQ(firstInteger(db(), Q::AlbumCount, sql::albumCountArguments()), 2);
    // Without the root found, the reader keeps key 0, under which nothing lies.
    EXPECT_EQ(db().fetchValue<std::int64_t>(sql::rawValue(Q::FindPKOfImportSessionRoot), {8}), std::nullopt);
    EXPECT_EQ(count(db(), Q::GetImportSessionsId, {2, 0}), 0);
    EXPECT_EQ(count(db(), Q::GetImportSessions, {2, 0}), 0);
}

TEST_F(CaptureOneStatements, theMasterVariantIsTheLowestIndexThenTheLowestKey) {
    const auto location = rows().addPathLocation("/", "Photos");
    const auto bare = image("RAW", false, 1, location);
    const auto two = image("RAW", false, 1, location);
    // The higher index goes in first, so the variant with index 0 has to win by its index and not
    // by being the earlier row.
    rows().addVariant(two, 1);
    const auto first = rows().addVariant(two, 0);
    const auto tie = image("JPEG", false, 1, location);
    // Both variants have index 127, so only the key can decide, and the one added first is
    // expected.
    const auto tieFirst = rows().addVariant(tie, 127);
    rows().addVariant(tie, 127);
    const auto noIndex = image("JPEG", false, 1, location);
    // A variant without an index, added before the indexed one. SQLite sorts NULL before any
    // number, so a plain ascending sort would pick this row; the expected master is the variant
    // with index 5.
    rows().addVariant(noIndex, 0, [](CaptureOneVariantRows& v) { v.variant.ZINDEX = std::nullopt; });
    const auto indexed = rows().addVariant(noIndex, 5);

    std::map<std::int64_t, std::optional<std::int64_t>> master;
    db().forEachRow(sql::rawValue(Q::MasterPhotoQuery), {}, [&](const Row& row) {
        master[row.get<std::int64_t>("modelId")] = row.get<std::optional<std::int64_t>>("ZMASTERVARIANT_PK");
        // An image without variants must still come back as a row, with NULL in the columns taken
        // from the variant and its layer. An inner join would lose the image.
        if (row.get<std::int64_t>("modelId") == bare) {
            EXPECT_TRUE(row.isNull("ZMASTERVARIANT_ZINDEX"));
            EXPECT_TRUE(row.isNull("rotation"));
        }
    });
    // Has to come before the lookups below: operator[] adds an empty entry for a missing key, and
    // that would pass as the expected "no variant" even if the image had not been returned at all.
    ASSERT_EQ(master.size(), 4u);
    // No variant: no key, and then no metadata statement for it.
    EXPECT_EQ(master[bare], std::nullopt);
    EXPECT_EQ(master[two], first);
    EXPECT_EQ(master[tie], tieFirst);
    EXPECT_EQ(master[noIndex], indexed);
}

TEST_F(CaptureOneStatements, theMasterRotationIsItsDefaultLayersWhateverTheOrderOfTheRows) {
    const auto location = rows().addPathLocation("/", "Photos");
    // A fixed seed, so a failing round fails again on the next run with the same standard library.
    // The round number is printed with each failure.
    std::mt19937 random(65);
    for (int round = 0; round < 100; ++round) {
        // Clears the previous round, so each one holds exactly one photo and one movie. The path
        // location is kept, since the new images point to it.
        db().execute("DELETE FROM ZIMAGE");
        db().execute("DELETE FROM ZVARIANT");
        db().execute("DELETE FROM ZVARIANTLAYER");
        db().execute("DELETE FROM ZVARIANTMETADATA");
        const auto still = image("RAW", false, 1, location);
        const auto movie = image("MOVIE", false, 1, location);
        for (const auto pk : {still, movie}) {
            auto variant = rows().newVariant(pk, 127);
            // The values tell which row was picked: 90 is the right layer, 0 is another layer of
            // the right variant, and 180 is the default layer of the second variant.
            variant.defaultLayer.ZROTATION = 90.0;
            variant.adjustmentLayer.ZROTATION = 0.0;
            variant.combinedLayer.ZROTATION = 0.0;
            // A second variant of the image, whose layers are rotated otherwise.
            auto other = rows().newVariant(pk, 255);
            other.defaultLayer.ZROTATION = 180.0;
            // Pointers into variant and other, which live until the end of this pass of the loop.
            // The originals are only read; the new keys go into copies.
            std::vector<const ZVARIANTLAYER*> layers{&variant.defaultLayer, &variant.adjustmentLayer,
                                                     &variant.combinedLayer, &other.defaultLayer,
                                                     &other.combinedLayer};
            // Layer keys taken in a shuffled order, rows inserted in another one.
            std::vector<std::int64_t> keys;
            for (const auto* layer : layers)
                keys.push_back(layer->Z_PK);
            std::shuffle(keys.begin(), keys.end(), random);
            std::vector<ZVARIANTLAYER> shuffled;
            for (std::size_t i = 0; i < layers.size(); ++i) {
                shuffled.push_back(*layers[i]);
                // The copies share out the same five keys among themselves, so the keys stay
                // unique. Only Z_PK changes, which leaves each layer attached to its variant while
                // its place in key order varies.
                shuffled.back().Z_PK = keys[i];
            }
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            rows().insert(variant.variant);
            rows().insert(other.variant);
            for (const auto& layer : shuffled)
                rows().insert(layer);
        }
        // The photo read sees only the still and the video read only the movie, so the same
        // expectations hold for both.
        for (const auto query : {Q::MasterPhotoQuery, Q::VideoQuery}) {
            std::int64_t seen = 0;
            db().forEachRow(sql::rawValue(query), {}, [&](const Row& row) {
                ++seen;
                EXPECT_EQ(row.get<std::optional<double>>("rotation"), 90.0) << round;
                EXPECT_EQ(row.get<std::optional<std::int64_t>>("ZMASTERVARIANT_ZINDEX"), 127);
            });
            // One row exactly. More would mean that joining the layers multiplies the image, and
            // with none the expectations inside the callback would never have run.
            EXPECT_EQ(seen, 1) << round;
        }
    }
}

TEST_F(CaptureOneStatements, albumContentFollowsTheDatabaseVersion) {
    const auto location = rows().addPathLocation("/", "Photos");
    // One variant for each image, because the content statements return a row for every variant of
    // an image in the album.
    const auto a = image("RAW", false, 1, location);
    const auto b = image("JPEG", false, 1, location);
    const auto variantA = rows().newVariant(a);
    rows().insert(variantA);
    const auto variantB = rows().newVariant(b);
    rows().insert(variantB);
    const auto root = rows().addCollection(E::ProjectCollection, "root", std::nullopt);
    const auto older = rows().addCollection(E::AlbumCollection, "Older", root);
    const auto newer = rows().addCollection(E::AlbumCollection, "Newer", root);
    // Each membership is written the way one library version stores it: v20 through stacks, v21
    // through ZIMAGEINCOLLECTION. Each album is thus visible to only one of the two content
    // statements.
    rows().addMembership(older, a, CaptureOneLibraryVersion::v20);
    rows().addMembership(newer, b, CaptureOneLibraryVersion::v21);

    // Picks the statement by version and binds the album key to its single placeholder, as both
    // statements take just that one value.
    const auto content = [&](std::int64_t version, std::int64_t album) {
        std::vector<std::string> uuids;
        db().forEachRow(sql::rawValue(sql::collectionContentQuery(version)), {album},
                        [&](const Row& row) { uuids.push_back(row.get<std::string>("vuuid")); });
        return uuids;
    };
    EXPECT_EQ(content(1409, older), std::vector<std::string>{*variantA.variant.ZVARIANTUUID});
    // The empty results matter as much as the found ones: they show that neither statement reads
    // the other version's tables.
    EXPECT_TRUE(content(1409, newer).empty());
    EXPECT_EQ(content(1410, newer), std::vector<std::string>{*variantB.variant.ZVARIANTUUID});
    EXPECT_TRUE(content(1410, older).empty());
}

TEST_F(CaptureOneStatements, theReadsOfAnEmptyCatalog) {
    rows().addStandardRows();
    std::int64_t rowsOfDates = 0;
    db().forEachRow(sql::rawValue(Q::DateRange), {}, [&](const Row& row) {
        ++rowsOfDates;
        EXPECT_TRUE(row.isNull("mindate"));
        EXPECT_TRUE(row.isNull("maxdate"));
        EXPECT_TRUE(row.isNull("lastimportdate"));
    });
    // The three values are subqueries in a SELECT without FROM, so there is one row even without
    // images, and MIN and MAX over nothing are NULL. Counting the row proves that the checks in
    // the callback ran.
    EXPECT_EQ(rowsOfDates, 1);
    EXPECT_EQ(firstInteger(db(), Q::InfoAppVersion), -1); // ZAUTHOR first: a text, not a number
    // Wraps the statement as a subquery to reach its second column, since fetchValue reads only
    // the first. This works as long as the text has no closing semicolon.
    EXPECT_EQ(db().fetchValue<std::int64_t>("SELECT ZVERSION FROM (" +
                                            std::string(sql::rawValue(Q::InfoAppVersion)) + ")"),
              1410);
    // The keys that the standard rows give the fixed collections: root 1, imports 3, captures 4.
    EXPECT_EQ(firstInteger(db(), Q::FindPKOfRoot, {7}), 1);
    EXPECT_EQ(firstInteger(db(), Q::FindPKOfImportSessionRoot, {8}), 3);
    EXPECT_EQ(firstInteger(db(), Q::FindPKOfCaptureSessionRoot, {8}), 4);
    // The standard rows bring collections but no album that counts, so a new catalog shows zero
    // albums.
    EXPECT_EQ(firstInteger(db(), Q::AlbumCount, sql::albumCountArguments()), 0);
    EXPECT_EQ(count(db(), Q::GetEntities), 47);
    EXPECT_EQ(count(db(), Q::MasterPhotoQuery), 0);
}

} // namespace
} // namespace quor
