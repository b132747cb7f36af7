/*
 * Keeps the reader's SQL statements in one constant table and looks them up by enum case or by
 * exact text. The enum value is the index into the table, so the order of the rows ties a case to
 * its name, its argument count and its text. The photo and video reads share one long column list
 * and differ in the WHERE clause joined to it. Small selectors choose between statement pairs by
 * database version or by session, and one helper supplies the values for the album count. Nothing
 * here opens a database or runs a statement.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"

#include "catalog-library/Catalogs/Model/DenseEnumeration.h"
#include "catalog-library/Catalogs/Model/JoinedText.h"

#include <unordered_map>

namespace quor {

namespace {

using Q = CaptureOneSQLQuery;

// One row of the table below. A row has no field for its enum case, its position alone decides
// that, so a row inserted or moved without the same change in the enum shifts the cases after it
// to the wrong SQL. The array takes its length from caseCount: a surplus row fails to compile, but
// a lacking one compiles and leaves an empty entry at the end. Change the enum, caseCount and the
// table together.
struct StatementEntry {
    std::string_view name;
    // Written by hand, not counted from the text: adding or removing a question mark in a
    // statement means changing this number too. AlbumCount has one placeholder in each of its two
    // subqueries, hence 2.
    int argumentCount;
    // Refers to characters that live as long as the program, either a literal or the constant
    // result of joinedText, so views of it can be handed out and used as map keys without a copy.
    // It is also the key of fromRawValue, so even a change of spacing changes which text is
    // recognised.
    std::string_view text;
};

// The photo and the video statements read the same columns of an image, of its first variant and
// of that variant's first adjustment layer; they differ only in the images they take.
constexpr std::string_view kImageAndFirstVariantColumns =
    "SELECT zi.Z_PK as modelId,\n"
    "zi.Z_ENT,\n"
    "zi.ZIMAGEUUID as uuid,\n"
    "zv.Z_PK as ZMASTERVARIANT_PK,\n"
    "zv.ZINDEX as ZMASTERVARIANT_ZINDEX,\n"
    "zi.ZDISPLAYNAME as name,\n"
    "zi.ZEXP_FORMAT as type,\n"
    "zi.ZIMAGEFILENAME as imagePath,\n"
    "zi.ZEXP_DATE as imageDate,\n"
    "zi.zFILE_SIZE as fileSize,\n"
    "zi.ZWIDTH as masterWidth,\n"
    "zi.ZHEIGHT as masterHeight,\n"
    "zi.ZEXP_DRIVEMODE as driveMode,\n"
    "zi.ZEXP_FOCALLENGTH as focalLength,\n"
    "zi.ZEXP_EXPOSUREPROG as exposureProg,\n"
    "zi.ZEXP_FLASHMODE as flashMode,\n"
    "zi.ZEXP_WHITEBALANCE as whiteBalance,\n"
    "zi.ZEXP_METERINGMODE as meteringMode,\n"
    "zi.ZEXP_EXPOSURECOMPENSATION as exposureCompensation,\n"
    "zi.ZEXP_FORMAT as format,\n"
    "zi.ZEXP_FLASHCOMPENSATION as flashCompensation,\n"
    "zi.ZEXP_COLORSPACE as colorSpace,\n"
    "zi.ZEXP_APERTURE as aperture,\n"
    "zi.ZEXP_SHUTTERSPEED as shutterSpeed,\n"
    "zi.ZEXP_EXPOSUREMODE as exposureMode,\n"
    "zi.ZCAMERA_SOFTWARE as cameraSoftware,\n"
    "zi.ZCAMERA_SERIAL as cameraSerial,\n"
    "zi.ZCAMERA_FIRMWARE as cameraFirmWare,\n"
    "zi.ZCAMERA_MODEL as cameraModel,\n"
    "zi.ZCAMERA_MAKE as cameraMake,\n"
    "zi.ZCAMERA_OWNER as cameraOwner,\n"
    "zi.ZCAMERA_LENS as cameraLens,\n"
    "zi.ZCAMERADISPLAYNAME as cameraDisplayName,\n"
    "zi.ZISO as iso,\n"
    "zi.ZMULTISHOT_SEQUENCEID as multiShot_SequenceId,\n"
    "zi.ZMULTISHOT_TYPE as multiShot_Type,\n"
    "zi.ZMULTISHOT_COUNT as multiShot_Count,\n"
    "zi.ZMULTISHOT_TOTAL as multiShot_Total,\n"
    "zi.ZGPSALTITUDE as gpsAltitude,\n"
    "zi.ZGPSLATITUDE as gpsLatitude,\n"
    "zi.ZGPSLONGITUDE as gpsLongitude,\n"
    "zi.ZIMAGELOCATION as pathLocation,\n"
    "\n"
    "zvl.ZROTATION as rotation\n"
    "\n"
    "FROM ZIMAGE zi\n"
    "LEFT OUTER JOIN ZVARIANT zv ON zv.Z_PK = (SELECT v.Z_PK FROM ZVARIANT v WHERE "
    "v.ZIMAGE = zi.Z_PK\n"
    "    ORDER BY v.ZINDEX IS NULL, v.ZINDEX, v.Z_PK LIMIT 1)\n"
    "LEFT OUTER JOIN ZVARIANTLAYER zvl ON zvl.Z_PK = (SELECT l.Z_PK FROM ZVARIANTLAYER l "
    "WHERE l.ZVARIANT = zv.Z_PK\n"
    "    AND l.Z_ENT = 18 ORDER BY l.Z_PK LIMIT 1)\n";
// Completes the shared column list for still images. The IFNULL calls matter because a comparison
// with NULL gives NULL, which WHERE treats as not true: with a bare ZEXP_FORMAT != 'MOVIE', an
// image without a format would vanish. As written, an image with both fields NULL compares 0 =
// false and '' != 'MOVIE' and is kept. The shared text ends in a line break, so WHERE can follow
// it directly.
constexpr std::string_view kPhotosOnly =
    "WHERE IFNULL(zi.ZISTRASHED, 0) = false AND IFNULL(zi.ZEXP_FORMAT, '') != 'MOVIE'\n"
    "ORDER BY zi.Z_PK";
// Takes the movies with the same trash test. The format needs no IFNULL here, as NULL = 'MOVIE' is
// not true and the row drops out, which is right for a still image. Each untrashed image therefore
// falls under exactly one of the two filters. The shared joins pick their variant and layer
// through LIMIT 1 subqueries, so they never multiply an image, and being outer joins they keep one
// without variants, with NULL in those columns. Variants with ZINDEX NULL, 2 and 1 yield the one
// with 1, because the IS NULL key sorts the NULL last.
constexpr std::string_view kVideosOnly =
    "WHERE IFNULL(zi.ZISTRASHED, 0) = false AND zi.ZEXP_FORMAT = 'MOVIE'\n"
    "ORDER BY zi.Z_PK";

// In the order of CaptureOneSQLQuery.
constexpr std::array<StatementEntry, capture_one_sql_query::caseCount> kStatements{{
    {"InfoAppVersion", 0, "SELECT ZAUTHOR, ZVERSION FROM ZVERSIONINFO ORDER BY Z_PK DESC LIMIT 1"},
    {"DocumentInfo", 0, "SELECT * FROM ZDOCUMENTCONTENT ORDER BY Z_PK DESC LIMIT 1"},
    {"allImagesCollection", 1,
     "SELECT Z_PK FROM ZCOLLECTION\n"
     "WHERE Z_ENT = ?"},
    {"variantForUUIDQuery", 1,
     "SELECT Z_PK FROM ZVARIANT\n"
     "WHERE ZVARIANTUUID = ?"},
    {"updateOpeningVariant", 1,
     "UPDATE ZDOCUMENTCONTENT\n"
     "SET ZSELECTEDCOLLECTION = ?"},
    {"PhotoCount", 0,
     "SELECT IFNULL(ZEXP_FORMAT, '') AS ZEXP_FORMAT, count(*) AS numrows\n"
     "FROM ZIMAGE zi\n"
     "WHERE IFNULL(zi.ZISTRASHED, 0) = false\n"
     "GROUP BY IFNULL(zi.ZEXP_FORMAT, '')"},
    {"AlbumCount", 2,
     "SELECT count(*) as numalbums\n"
     "FROM ZCOLLECTION\n"
     "WHERE Z_ENT = 2 AND ZPARENT IS NOT NULL\n"
     "AND ZPARENT IS NOT (SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = ? AND Z_ENT = 8 LIMIT 1)\n"
     "AND ZPARENT IS NOT (SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = ? AND Z_ENT = 8 LIMIT 1)"},
    {"VersionCount", 0,
     "SELECT count(*) AS numrows\n"
     "    FROM ZVARIANT zv  INNER JOIN ZIMAGE zi ON zi.Z_PK = zv.ZIMAGE\n"
     "WHERE IFNULL(zi.ZEXP_FORMAT, '') != 'MOVIE' AND IFNULL(zi.ZISTRASHED, 0) = false"},
    // Only exposure dates of the years 1800 to 2200 (Unix seconds) make the range: a damaged one does
    // not stretch it.
    {"DateRange", 0,
     "SELECT (SELECT MIN(ZEXP_DATE) FROM ZIMAGE WHERE typeof(ZEXP_DATE) IN ('integer', 'real')\n"
     "AND ZEXP_DATE >= -5364662400 AND ZEXP_DATE < 7289654400) as mindate,\n"
     "(SELECT MAX(ZEXP_DATE) FROM ZIMAGE WHERE typeof(ZEXP_DATE) IN ('integer', 'real')\n"
     "AND ZEXP_DATE >= -5364662400 AND ZEXP_DATE < 7289654400) as maxdate,\n"
     "(SELECT max(ZIMPORTDATE) FROM ZIMAGE) as lastimportdate"},
    {"Timeline", 0,
     "SELECT JULIANDAY(DATE(DATETIME(ZEXP_DATE,'unixepoch'))) as julian, count(Z_PK) as count\n"
     "FROM ZIMAGE\n"
     "WHERE IFNULL(ZISTRASHED, 0) = false\n"
     "GROUP BY julian"},
    {"LastEditDate", 0,
     "SELECT  MAX(max(coalesce(ZLASTMETADATAMODIFICATIONDATE,0)), "
     "max(coalesce(ZRAWMETADATAMODIFICATIONDATE,0)), "
     "max(coalesce(ZXMPMETADATAMODIFICATIONDATE,0))) as modificationDate\n"
     "FROM ZVARIANT"},
    {"MastersID", 0,
     "SELECT Z_PK, Z_ENT\n"
     "FROM ZIMAGE zi\n"
     "WHERE IFNULL(zi.ZEXP_FORMAT, '') != 'MOVIE' AND IFNULL(zi.ZISTRASHED, 0) = false"},
    {"MastersIDInSession", 0,
     "SELECT zi.Z_PK, zi.Z_ENT\n"
     "FROM ZIMAGE zi\n"
     "LEFT JOIN ZPATHLOCATION zpl on zpl.Z_PK = zi.ZIMAGELOCATION\n"
     "WHERE zpl.ZISRELATIVE = true AND  IFNULL(zi.ZEXP_FORMAT, '') != 'MOVIE' AND "
     "IFNULL(zi.ZISTRASHED, 0) = false AND zpl.Z_PK != 4"},
    {"VideosID", 0,
     "SELECT Z_PK, Z_ENT, ZIMAGEUUID\n"
     "FROM ZIMAGE ma\n"
     "WHERE ma.ZEXP_FORMAT = 'MOVIE' AND IFNULL(ma.ZISTRASHED, 0) = false"},
    {"MastersFileSize", 0,
     "SELECT\n"
     "sum(ma.ZFILE_SIZE) AS fileSize,\n"
     "( SELECT NOT(pl.ZISRELATIVE) FROM ZPATHLOCATION pl WHERE pl.Z_PK = ma.ZIMAGELOCATION "
     ") as fileIsReference\n"
     "FROM ZIMAGE ma WHERE IFNULL(ma.ZEXP_FORMAT, '') != 'MOVIE' AND IFNULL(ma.ZISTRASHED, "
     "0) = false GROUP BY fileIsReference"},
    {"VideosFileSize", 0,
     "SELECT\n"
     "sum(ma.ZFILE_SIZE) AS fileSize,\n"
     "( SELECT NOT(pl.ZISRELATIVE) FROM ZPATHLOCATION pl WHERE pl.Z_PK = ma.ZIMAGELOCATION "
     ") as fileIsReference\n"
     "FROM ZIMAGE ma WHERE ma.ZEXP_FORMAT == 'MOVIE' GROUP BY fileIsReference"},
    {"MasterPhotoQuery", 0, joinedText<kImageAndFirstVariantColumns, kPhotosOnly>},
    {"MasterMetaDataQuery", 1,
     "SELECT zvl.Z_ENT as LAYER_ENTITY,\n"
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
    {"VideoQuery", 0, joinedText<kImageAndFirstVariantColumns, kVideosOnly>},
    {"MasterPhotoQueryCountInSession", 0,
     "SELECT\n"
     "COUNT(*) as numrows\n"
     "FROM ZIMAGE zi\n"
     "LEFT JOIN ZPATHLOCATION zpl on zpl.Z_PK = zi.ZIMAGELOCATION\n"
     "WHERE zpl.ZISRELATIVE = true AND IFNULL(zi.ZISTRASHED, 0) = false AND "
     "IFNULL(zi.ZEXP_FORMAT, '') != 'MOVIE'"},
    {"MasterPhotoQueryCount", 0,
     "SELECT\n"
     "COUNT(*) as numrows\n"
     "FROM ZIMAGE zi WHERE IFNULL(zi.ZISTRASHED, 0) = false AND IFNULL(zi.ZEXP_FORMAT, '') != 'MOVIE'"},
    {"VideoQueryCount", 0,
     "SELECT\n"
     "COUNT(*) as numrows\n"
     "FROM ZIMAGE zi WHERE IFNULL(zi.ZISTRASHED, 0) = false AND zi.ZEXP_FORMAT = 'MOVIE'"},
    {"FindPKOfRoot", 1, "select Z_PK from ZCOLLECTION where ZNAME = 'root' AND Z_ENT = ?"},
    {"FindPKOfImportSessionRoot", 1,
     "select Z_PK from ZCOLLECTION where ZNAME = 'Recent Imports' AND Z_ENT = ?"},
    {"FindPKOfCaptureSessionRoot", 1,
     "select Z_PK from ZCOLLECTION where ZNAME = 'Recent Captures' AND Z_ENT = ?"},
    {"GetAlbumsId", 1,
     "SELECT zc.Z_PK, zc.ZDATECREATED, zc.Z_ENT, zc.ZPARENT FROM ZCOLLECTION zc WHERE "
     "(zc.Z_ENT = ? AND zc.ZPARENT IS NOT NULL)"},
    {"GetProjectsId", 1,
     "SELECT zc.Z_PK, zc.ZDATECREATED, zc.Z_ENT  FROM ZCOLLECTION zc WHERE (zc.Z_ENT = ?) "
     "AND zc.ZPARENT IS NOT NULL AND zc.Z_PK <> 1"},
    {"GetCollectionFromZPK", 1,
     "SELECT  zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZDATECREATED, "
     "zc.ZCOLLECTIONINDEX, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
     "zc.ZPARENT) as ZPARENT_ENT FROM ZCOLLECTION zc WHERE zc.Z_PK = ?"},
    {"GetAllAlbumsForEntity", 1,
     "SELECT  zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZDATECREATED, "
     "zc.ZCOLLECTIONINDEX, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
     "zc.ZPARENT) as ZPARENT_ENT  FROM ZCOLLECTION zc WHERE zc.Z_ENT = ? AND zc.ZPARENT  IS NOT NULL"},
    {"GetAllProjectsOrFoldersForEntities", 1,
     "SELECT  zc.Z_PK, zc.ZNAME, zc.ZPARENT, zc.Z_ENT, zc.ZDATECREATED, "
     "zc.ZCOLLECTIONINDEX, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
     "zc.ZPARENT) as ZPARENT_ENT  FROM ZCOLLECTION zc WHERE (zc.Z_ENT = ?)  AND zc.ZPARENT  "
     "IS NOT NULL AND zc.Z_PK <> 1"},
    {"GetAllCollections", 0,
     "SELECT  Z_ENT, Z_PK,ZNAME, ZPARENT, ZCOLLECTIONINDEX FROM ZCOLLECTION zc WHERE "
     "ZPARENT is not null AND zc.Z_PK <> 1"},
    {"GetAllVolumes", 0, "SELECT  Z_PK, Z_ENT, ZMACROOT, ZVOLUME FROM ZPATHLOCATION WHERE ZISRELATIVE = 0"},
    {"GetCollectionContentQuery_v1310", 1,
     "SELECT  zi.Z_PK, zi.Z_ENT, zv.ZVARIANTUUID as vuuid\n"
     "    FROM ZCOLLECTION zl\n"
     "INNER JOIN ZSTACK zs ON zs.ZCOLLECTION = zl.Z_PK AND zl.Z_PK= ?\n"
     "INNER JOIN ZSTACKIMAGELINK zsil on zsil.ZSTACK = zs.Z_PK\n"
     "INNER JOIN ZIMAGE zi on zsil.ZIMAGE = zi.Z_PK\n"
     "INNER JOIN ZVARIANT zv on zv.ZIMAGE = zi.Z_PK"},
    {"GetCollectionContentQuery_v1410", 1,
     "SELECT  zi.Z_PK, zi.Z_ENT, zv.ZVARIANTUUID as vuuid\n"
     "    FROM ZCOLLECTION zc\n"
     "INNER JOIN ZIMAGEINCOLLECTION ziic ON ziic.ZCOLLECTION = zc.Z_PK\n"
     "INNER JOIN ZIMAGE zi on ziic.ZIMAGE = zi.Z_PK\n"
     "INNER JOIN ZVARIANT zv on zv.ZIMAGE = zi.Z_PK\n"
     "WHERE zc.Z_PK= ?"},
    {"GetEntities", 0, "SELECT Z_ENT, ZNAME FROM ZENTITIES ORDER BY Z_ENT ASC"},
    {"GetCatalogInternalImagesCollectionIndex", 1,
     "SELECT zc.ZCOLLECTIONINDEX  FROM ZCOLLECTION zc WHERE zc.Z_ENT = ?"},
    {"GetImportSessionsId", 2,
     "SELECT zc.Z_PK, zc.Z_ENT  FROM ZCOLLECTION zc WHERE zc.Z_ENT = ? AND zc.ZPARENT = ?"},
    {"GetImportSessions", 2,
     "SELECT zc.Z_PK, zc.Z_ENT, zc.ZDATECREATED, ZNAME FROM ZCOLLECTION zc WHERE zc.Z_ENT = "
     "? AND zc.ZPARENT = ?"},
    {"GetVersionIds", 0, "SELECT Z_PK, Z_ENT FROM ZVARIANT"},
}};

} // namespace

namespace capture_one_sql_query {

// The cast enum value indexes the table, and at() throws std::out_of_range for a value that is no
// case, such as an integer cast to the enum. The text goes out with its placeholders still open.
// All statements read, except updateOpeningVariant, which is an UPDATE and needs a writable
// connection.
std::string_view rawValue(CaptureOneSQLQuery query) {
    return kStatements.at(static_cast<std::size_t>(query)).text;
}

// Gives the count stored beside the text, 0 when there is nothing to bind, without parsing the
// SQL.
int argumentCount(CaptureOneSQLQuery query) {
    return kStatements.at(static_cast<std::size_t>(query)).argumentCount;
}

// The name comes from the table, not from the enum, so renaming a case leaves this result
// unchanged until its row is edited as well.
std::string_view name(CaptureOneSQLQuery query) {
    return kStatements.at(static_cast<std::size_t>(query)).name;
}

// Reverse of rawValue: for each case, passing its text back in returns that case. The comparison
// covers the whole text, with no trimming or case folding, so "select" for "SELECT" finds nothing.
std::optional<CaptureOneSQLQuery> fromRawValue(std::string_view text) {
    // Built on the first call and kept for later ones; the initialisation of a local static is
    // thread-safe, and the map is only read afterwards. Its keys are views into kStatements, so no
    // SQL is copied.
    static const auto byText = [] {
        std::unordered_map<std::string_view, CaptureOneSQLQuery> map;
        // The index becomes the case by a cast, which works because the enum counts up from 0
        // without gaps. emplace keeps the first entry for a key, so if two rows ever had the same
        // text, the earlier case would be returned.
        for (std::size_t i = 0; i < caseCount; ++i)
            map.emplace(kStatements[i].text, static_cast<CaptureOneSQLQuery>(i));
        return map;
    }();
    if (auto it = byText.find(text); it != byText.end())
        return it->second;
    // An unknown text is an ordinary result, not an error, so callers must test the optional
    // before using it.
    return std::nullopt;
}

// The list is computed at compile time and has static storage, so the returned reference stays
// valid for the whole program.
const std::array<CaptureOneSQLQuery, caseCount>& allCases() {
    static constexpr auto cases = dense_enumeration::allCases<CaptureOneSQLQuery, caseCount>();
    return cases;
}

// Version 1409 still gets the stack tables and 1410 is the first to get ZIMAGEINCOLLECTION. Both
// statements bind one value, the collection's Z_PK, and return the same three columns, so a caller
// can bind and read without knowing which was chosen. They join ZVARIANT with an inner join: an
// image with two variants gives two rows that differ in vuuid, and an image without one gives
// none.
CaptureOneSQLQuery collectionContentQuery(std::int64_t databaseVersion) {
    return databaseVersion < 1410 ? Q::GetCollectionContentQuery_v1310 : Q::GetCollectionContentQuery_v1410;
}

// Both choices return Z_PK and Z_ENT and bind nothing, so they are interchangeable for the caller.
// The session statement needs ZISRELATIVE from ZPATHLOCATION; an image without a matching location
// gets NULL from the left join, fails the test and is left out.
CaptureOneSQLQuery mastersIDQuery(bool isSession) {
    return isSession ? Q::MastersIDInSession : Q::MastersID;
}

// Either statement yields a single row with the column numrows, holding 0 when no image matches.
// Pass the same isSession as for mastersIDQuery, or the count and the identifiers describe
// different sets of images.
CaptureOneSQLQuery masterPhotoQueryCount(bool isSession) {
    return isSession ? Q::MasterPhotoQueryCountInSession : Q::MasterPhotoQueryCount;
}

// The names must equal those written into FindPKOfImportSessionRoot and
// FindPKOfCaptureSessionRoot. AlbumCount compares with IS NOT, so a missing root does no harm:
// with the import root at 5 and no capture root, an album under 7 passes both tests and is
// counted, while one under 5 is not. With != the missing root would make the test NULL and the
// count 0.
StatementArguments albumCountArguments() {
    return StatementArguments{"Recent Imports", "Recent Captures"};
}

} // namespace capture_one_sql_query

} // namespace quor
