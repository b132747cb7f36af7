/*
 * Keeps the SQL statements for the Photos library database in one table, indexed by the numeric
 * value of the query enumeration. rawValue and caseName index that table directly, and
 * fromRawValue searches it by text. The three long asset statements are joined from shared pieces
 * at compile time, once with the usual table and column names and once with placeholders, which
 * assetStatementTemplate hands out. Statements whose join table or column names depend on the
 * library's model come in two forms; usesMontereyForms turns the model version into the flag that
 * the chooser functions take.
 */
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSQLQueries.h"

#include "catalog-library/Catalogs/Model/DenseEnumeration.h"
#include "catalog-library/Catalogs/Model/JoinedText.h"

#include <cmath>
#include <utility>

namespace quor::new_apple_photos_sql {

namespace {

using Q = NewApplePhotosSQLQueries;

// One entry of the query table. Both views point at string literals or compile-time joined text,
// so they stay valid for the whole run. An entry's position is its only link to its enumerator:
// inserting or moving one without the same change in the enumeration gives every later case the
// wrong SQL.
struct QueryText {
    std::string_view name;
    std::string_view text;
};

// The masters, the videos and one version read the same columns of an asset, of its additional
// attributes and of its description; they differ in a few columns of the asset and in the assets
// they take.
constexpr std::string_view kAssetColumns =
    "    SELECT za.Z_PK, za.ZUUID, za.ZFILENAME, za.ZDIRECTORY, za.ZFAVORITE, za.ZWIDTH, za.ZHEIGHT, "
    "za.ZORIENTATION,  za.ZORIGINALCOLORSPACE, za.ZSAVEDASSETTYPE,\n";
// Every column piece ends with a comma because another column always follows; the list closes with
// caption, which has none. The dates come back as stored, in seconds from the start of 2001, which
// is why the Timeline statement adds 978307200 before treating them as Unix time.
constexpr std::string_view kMasterColumns = "    za.ZDATECREATED, za.ZADDEDDATE,za.ZEXTENDEDATTRIBUTES,\n"
                                            "    za.ZIMPORTSESSION, za.ZMASTER,\n";
// Used by the videos statement alone, where it moves the later columns along by one. Ten shared
// columns and five master columns come first, so counting from 0 title is column 15 for masters,
// while for videos ZDURATION is 15 and title is 16. Code that reads columns by position has to
// allow for this.
constexpr std::string_view kDurationColumn = "    za.ZDURATION,\n";
// After the version's adjustment flag.
constexpr std::string_view kVersionColumns = "    za.ZDATECREATED, za.ZADDEDDATE,\n"
                                             "    za.ZIMPORTSESSION, za.ZMASTER,\n"
                                             "    za.ZADJUSTMENTTIMESTAMP,\n";
// The asset table goes between these two.
constexpr std::string_view kAttributesAndDescription =
    "    zaaa.ZTITLE as title,\n"
    "    zaaa.ZORIGINALFILESIZE, zaaa.ZORIGINALWIDTH, zaaa.ZORIGINALHEIGHT, zaaa.ZORIGINALFILENAME, "
    "za.ZLONGITUDE, za.ZLATITUDE,\n"
    "    zaaa.ZEXIFTIMESTAMPSTRING,zaaa.ZTIMEZONENAME,zaaa.ZTIMEZONEOFFSET,zaaa.ZORIGINALORIENTATION,\n"
    "    zad.ZLONGDESCRIPTION as caption\n"
    "    FROM ";
// The leading space and alias attach to the table name placed just before, giving "FROM ZASSET
// za". Both joins are LEFT joins so that an asset without an attributes row or a description still
// comes back, with NULL in those columns.
constexpr std::string_view kAttributeJoins =
    " za\n"
    "    LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES\n"
    "    LEFT JOIN ZASSETDESCRIPTION zad ON zad.ZASSETATTRIBUTES = za.ZADDITIONALATTRIBUTES\n";
// Leaves out trashed and hidden assets and keeps kind 0, images. allImageAssetsIds and
// mastersCountQuery repeat these conditions, so change them together or the count and the lists
// stop agreeing. ZKIND has no alias, which works as long as no joined table has a column of that
// name, since SQLite rejects an ambiguous one.
constexpr std::string_view kVisibleImages = "    WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0\n"
                                            "    AND ZKIND = 0";
// Differs from the image filter only in the kind, 1 for videos. allVideoAssetsIds and
// videosCountQuery carry the same conditions and have to change with it.
constexpr std::string_view kVisibleVideos = "    WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0\n"
                                            "    AND ZKIND = 1";
// The one bound parameter is the asset's Z_PK, not its UUID. There is no trash or visibility test
// here, so a trashed or hidden asset is also found when its key is given.
constexpr std::string_view kAssetOfKey = "    WHERE za.Z_PK = ?";

// The three statements on assets with `asset` as the asset table and `adjustments` as the version's
// line that selects its adjustment flag.
template <const std::string_view& asset, const std::string_view& adjustments>
struct AssetStatements {
    // The pieces are template arguments, so the joining happens at compile time and the result has
    // static storage. Their order is fixed by the SQL: columns, then the piece ending in "FROM ",
    // then the table, its alias and joins, and the filter last.
    static constexpr std::string_view masters =
        joinedText<kAssetColumns, kMasterColumns, kAttributesAndDescription, asset, kAttributeJoins,
                   kVisibleImages>;
    static constexpr std::string_view videos =
        joinedText<kAssetColumns, kMasterColumns, kDurationColumn, kAttributesAndDescription, asset,
                   kAttributeJoins, kVisibleVideos>;
    // The adjustment line goes between the shared asset columns and the version columns, so it is
    // column 10 counting from 0, and title is column 16. Unlike the other two statements, this one
    // needs a value bound before it runs and does not select ZEXTENDEDATTRIBUTES.
    static constexpr std::string_view version =
        joinedText<kAssetColumns, adjustments, kVersionColumns, kAttributesAndDescription, asset,
                   kAttributeJoins, kAssetOfKey>;
};

// A named constant because AssetStatements takes its arguments by reference, and a string literal
// cannot be passed that way. It reaches only the three joined statements; the others in the table
// spell out ZASSET themselves.
constexpr std::string_view kAssetTable = "ZASSET";
// A whole line of the select list, with alias, comma and line break, since it is inserted between
// two other pieces as it stands.
constexpr std::string_view kAdjustmentFlag = "    za.ZHASADJUSTMENTS,\n";
using UsualAssets = AssetStatements<kAssetTable, kAdjustmentFlag>;
// Stands where the table name goes, giving "FROM {asset} za". The braces are not valid SQL, so a
// template cannot be prepared until the name has been filled in.
constexpr std::string_view kAssetPlaceholder = "{asset}";
// Only the column name is left open; the alias and the comma are already there. Putting
// ZHASADJUSTMENTS here and ZASSET for {asset} gives exactly the text of versionQuery. The masters
// and videos templates do not contain this placeholder.
constexpr std::string_view kAdjustmentsPlaceholder = "    za.{adjustments},\n";
using AssetTemplates = AssetStatements<kAssetPlaceholder, kAdjustmentsPlaceholder>;

// In case order.
constexpr std::array<QueryText, count> kTexts{{
    // 0
    {"allPKs", "SELECT Z_ENT as entity, Z_NAME as name from Z_PRIMARYKEY"},
    // 1
    {"rootStructureNodeQuery", "SELECT Z_PK from ZGENERICALBUM WHERE ZKIND = 3999"},
    // 2
    {"CountOfMastersInCloud", "SELECT count(Z_PK) as numMasters from ZCLOUDMASTER"},
    // 3
    {"CountOfMasters", "SELECT ZKIND as type, ZKINDSUBTYPE as subtype, count(*) as numrows\n"
                       "FROM ZASSET\n"
                       "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0\n"
                       "GROUP by ZKIND, ZKINDSUBTYPE"},
    // 4
    {"TimelineQuery", "SELECT MIN(ZDATECREATED) as mindate, MAX(ZDATECREATED) as maxdate\n"
                      "FROM ZASSET\n"
                      "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0"},
    // 5
    {"lastImportDateQuery", "SELECT max(ZCREATIONDATE) from ZGENERICALBUM\n"
                            "WHERE Z_ENT = ?"},
    // 6
    {"lastEditQuery", "SELECT max(ZMODIFICATIONDATE) from ZASSET\n"
                      "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0"},
    // 7
    {"catalogUUIDQuery", "SELECT Z_UUID as uuid, Z_PLIST as plist\n"
                         "FROM Z_METADATA\n"
                         "LIMIT 1"},
    // 8
    {"allImagesCollection", "SELECT Z_PK FROM ZCOLLECTION\n"
                            "WHERE Z_ENT = ?"},
    // 9
    {"variantForUUIDQuery", "SELECT Z_PK FROM ZVARIANT\n"
                            "WHERE ZVARIANTUUID = ?"},
    // 10
    {"updateOpeningVariant", "UPDATE ZDOCUMENTCONTENT\n"
                             "SET ZSELECTEDCOLLECTION = ?"},
    // 11
    {"importSessionsIds", "select Z_PK,ZUUID as uuid,ZIMPORTSESSIONID from ZGENERICALBUM\n"
                          "WHERE Z_ENT = ?"},
    // 12
    {"importSessions", "select Z_PK as modelId,Z_ENT,ZIMPORTSESSIONID as sessionId, ZCREATIONDATE as "
                       "importDate, ZUUID as uuid from ZGENERICALBUM\n"
                       "WHERE Z_ENT = ?"},
    // 13
    {"allAlbumIds", "select ZUUID as uuid from ZGENERICALBUM\n"
                    "WHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0"},
    // 14
    {"allAlbumCount", "select count(*) from ZGENERICALBUM\n"
                      "WHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0"},
    // 15
    {"allAlbums", "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, "
                  "Z_FOK_PARENTFOLDER as orderNumber from ZGENERICALBUM\n"
                  "WHERE Z_ENT = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0"},
    // 16
    {"albumQuery", "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, "
                   "Z_FOK_PARENTFOLDER as orderNumber from ZGENERICALBUM\n"
                   "WHERE ZUUID = ? and ZKIND == 2 AND ZTRASHEDSTATE = 0"},
    // 17
    {"albumContentQueryBigSur", "SELECT zal.Z_26ALBUMS, zal.Z_3ASSETS ,za.ZUUID as uuid from ZASSET za\n"
                                "LEFT OUTER JOIN Z_26ASSETS zal ON zal.Z_3ASSETS = za.Z_PK\n"
                                "WHERE zal.Z_26ALBUMS = ?"},
    // 18
    {"albumContentQueryMonterrey", "SELECT zal.Z_27ALBUMS, zal.Z_3ASSETS ,za.ZUUID as uuid from ZASSET za\n"
                                   "LEFT OUTER JOIN Z_27ASSETS zal ON zal.Z_3ASSETS = za.Z_PK\n"
                                   "WHERE zal.Z_27ALBUMS = ?"},
    // 19
    {"albumParent", "SELECT ZUUID as uuid from ZGENERICALBUM\n"
                    "WHERE Z_PK = ?"},
    // 20
    {"allFolderIds", "select ZUUID as uuid from ZGENERICALBUM\n"
                     "WHERE Z_ENT = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0"},
    // 21
    {"allFolders", "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, "
                   "Z_FOK_PARENTFOLDER as orderNumber from ZGENERICALBUM\n"
                   "WHERE Z_ENT = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0"},
    // 22
    {"folderQuery", "select Z_PK as modelId, ZUUID as uuid, ZTITLE as name, ZPARENTFOLDER as parent, "
                    "Z_FOK_PARENTFOLDER as orderNumber from ZGENERICALBUM\n"
                    "WHERE ZUUID = ? and ZKIND == 4000 AND ZTRASHEDSTATE = 0"},
    // 23
    {"referencedVolumes", "SELECT * from ZFILESYSTEMVOLUME"},
    // 24
    {"countOfManagedFolders",
     "SELECT distinct ZDIRECTORY from ZASSET\n"
     "WHERE length(ZDIRECTORY) <= 2 AND ZVISIBILITYSTATE == 0 AND ZTRASHEDSTATE = 0"},
    // 25
    {"countOfMastersOnVolume", "SELECT count(distinct ZASSET) from ZINTERNALRESOURCE zir\n"
                               "LEFT JOIN ZFILESYSTEMVOLUME zfv ON zfv.Z_PK = zir.ZFILESYSTEMVOLUME\n"
                               "WHERE ZFILESYSTEMVOLUME = ?"},
    // 26
    {"MasterFileSizeManaged", "select SUM(zaa.ZORIGINALFILESIZE) from ZASSET za\n"
                              "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\n"
                              "on zaa.ZASSET = za.Z_PK\n"
                              "WHERE length(za.ZDIRECTORY) < 2"},
    // 27
    {"MasterFileSizeReferenced", "select SUM(zaa.ZORIGINALFILESIZE) from ZASSET za\n"
                                 "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\n"
                                 "on zaa.ZASSET = za.Z_PK\n"
                                 "WHERE length(za.ZDIRECTORY) >= 2"},
    // 28
    {"allImageAssetsIds", "SELECT Z_PK as modelId, ZUUID as uuid from ZASSET\n"
                          "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                          "AND ZKIND = 0"},
    // 29
    {"allVideoAssetsIds", "SELECT Z_PK as modelId, ZUUID as uuid from ZASSET\n"
                          "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                          "AND ZKIND = 1"},
    // 30
    {"allImageDirectories", "SELECT distinct ZDIRECTORY from ZASSET\n"
                            "WHERE ZKIND = 0"},
    // 31
    {"allVideoDirectories", "SELECT distinct ZDIRECTORY from ZASSET\n"
                            "WHERE ZKIND = 1"},
    // 32
    {"mastersCountQuery", "SELECT count(*) from ZASSET\n"
                          "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                          "AND ZKIND = 0"},
    // 33
    {"videosCountQuery", "SELECT count(*) from ZASSET\n"
                         "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                         "AND ZKIND = 1"},
    // 34
    {"mastersQuery", UsualAssets::masters},
    // 35
    {"videosQuery", UsualAssets::videos},
    // 36
    {"versionQuery", UsualAssets::version},
    // 37
    {"allKeywordsQueryBigSur", "SELECT kw.Z_PK, kw.ZTITLE, kw.ZUUID, (select count(*) from Z_1KEYWORDS z1 "
                               "WHERE z1.Z_36KEYWORDS = kw.Z_PK) as count\n"
                               "FROM ZKEYWORD kw"},
    // 38
    {"allKeywordsQueryMonterey", "SELECT kw.Z_PK, kw.ZTITLE, kw.ZUUID, (select count(*) from Z_1KEYWORDS z1 "
                                 "WHERE z1.Z_38KEYWORDS = kw.Z_PK) as count\n"
                                 "FROM ZKEYWORD kw"},
    // 39
    {"allKeywordInVersionsQueryBigSur",
     "SELECT zaa.Z_PK, zk.Z_36KEYWORDS as keywordId from Z_1KEYWORDS zk\n"
     "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa on zk.Z_1ASSETATTRIBUTES= zaa.Z_PK\n"
     "WHERE zaa.ZASSET = ?;"},
    // 40
    {"allKeywordInVersionsQueryMonterey",
     "SELECT zaa.Z_PK, zk.Z_38KEYWORDS as keywordId from Z_1KEYWORDS zk\n"
     "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa on zk.Z_1ASSETATTRIBUTES= zaa.Z_PK\n"
     "WHERE zaa.ZASSET = ?;"},
    // 41
    {"Timeline", "    SELECT JULIANDAY(DATE(DATETIME(za.ZDATECREATED + 978307200,'unixepoch'))) as julian, "
                 "count(za.Z_PK) as count\n"
                 "    FROM ZASSET za\n"
                 "    WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0\n"
                 "    GROUP BY julian"},
    // 42
    {"allPersonsCountQuery", "select count(*) from ZPERSON\n"
                             "        WHERE Z_ENT = ? and ZVERIFIEDTYPE == 1;"},
    // 43
    {"allDetectedFacesCountQuery", "select count(*) from ZDETECTEDFACE"},
    // 44
    {"allPersonsQuery", "select Z_PK as modelId, ZPERSONUUID as uuid, ZDISPLAYNAME as displayName, ZFULLNAME "
                        "as fullName from ZPERSON\n"
                        "        WHERE Z_ENT = ? and ZVERIFIEDTYPE == 1;"},
    // 45
    {"__allDetectedFaces__",
     "select zdf.ZUUID as uuid,za.ZUUID as assetUuid,zdf.ZASSET,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE "
     "from ZDETECTEDFACE zdf\n"
     "    LEFT JOIN ZASSET za on za.Z_PK = zdf.ZASSET"},
    // 46
    {"allFacesInMaster",
     "select zdf.ZUUID as detectionUuid, zp.ZPERSONUUID as faceUuid from ZDETECTEDFACE zdf\n"
     "    LEFT JOIN ZPERSON zp on zdf.ZPERSON = zp.Z_PK\n"
     "    LEFT JOIN ZASSET za on za.Z_PK = zdf.ZASSET\n"
     "    WHERE za.ZUUID = ? AND zp.ZVERIFIEDTYPE == 1;"},
    // 47
    {"allDetectedFacesInMaster",
     "select zdf.Z_PK as modelId,zdf.ZUUID as uuid,za.ZUUID as assetUuid,zdf.ZASSET,zp.ZPERSONUUID as "
     "faceUuid,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE from ZDETECTEDFACE zdf\n"
     "     LEFT JOIN ZPERSON zp on zdf.ZPERSON = zp.Z_PK\n"
     "    LEFT JOIN ZASSET za on za.Z_PK = zdf.ZASSET\n"
     "     WHERE za.ZUUID = ? AND zp.ZVERIFIEDTYPE == 1;"},
    // 48
    {"allDetectedFacesForFace",
     "select zdf.Z_PK as modelId, zdf.ZUUID as uuid, ZPERSON, zp.ZPERSONUUID as "
     "faceUuid,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE, za.ZUUID as masterId from ZDETECTEDFACE zdf\n"
     "    LEFT JOIN ZPERSON zp on zdf.ZPERSON = zp.Z_PK\n"
     "    LEFT JOIN ZASSET za on za.Z_PK = zdf.ZASSET\n"
     "    WHERE zp.Z_PK = ? AND zp.ZVERIFIEDTYPE == 1"},
    // 49
    {"allDetectedFaces",
     "select zdf.Z_PK as modelId,zdf.ZUUID as uuid,za.ZUUID as assetUuid,zdf.ZASSET,zp.ZPERSONUUID as "
     "faceUuid,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE from ZDETECTEDFACE zdf\n"
     "     LEFT JOIN ZPERSON zp on zdf.ZPERSON = zp.Z_PK\n"
     "    LEFT JOIN ZASSET za on za.Z_PK = zdf.ZASSET\n"
     "     WHERE zp.ZVERIFIEDTYPE == 1;"},
}};

} // namespace

// Uses the enumerator's value as the index, so mastersQuery, entry 34, yields the joined masters
// statement. The index is not checked, so the value must be a declared case. Each ? in the text is
// left for the caller to bind; where it is compared with Z_ENT, it takes an entity number, which
// allPKs lists by entity name.
std::string_view rawValue(NewApplePhotosSQLQueries query) {
    return kTexts[static_cast<std::size_t>(query)].text;
}

// Compares the complete SQL text, so a difference in spacing or a line break means no match. Text
// that still holds a placeholder from assetStatementTemplate is not in the table and gives
// nullopt.
std::optional<NewApplePhotosSQLQueries> fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (kTexts[i].text == text)
            return static_cast<NewApplePhotosSQLQueries>(i);
    return std::nullopt;
}

// The name is the string stored beside the SQL and is not derived from the enumerator, so renaming
// an enumerator leaves this result as it was. The index must be a declared case here too.
std::string_view caseName(NewApplePhotosSQLQueries query) {
    return kTexts[static_cast<std::size_t>(query)].name;
}

// Gives the placeholder form of the three asset statements, for a library whose asset table or
// adjustment column has another name. For any other query the result is nullopt, which means that
// its text has no part to fill in and rawValue is the one to use.
std::optional<std::string_view> assetStatementTemplate(NewApplePhotosSQLQueries query) {
    static constexpr std::pair<Q, std::string_view> templates[]{{Q::mastersQuery, AssetTemplates::masters},
                                                                {Q::videosQuery, AssetTemplates::videos},
                                                                {Q::versionQuery, AssetTemplates::version}};
    for (const auto& [each, text] : templates)
        if (each == query)
            return text;
    return std::nullopt;
}

// The array is a static constant, so the returned reference stays valid for the whole run and
// callers may keep it.
const std::array<NewApplePhotosSQLQueries, count>& allCases() {
    static constexpr auto cases = dense_enumeration::allCases<NewApplePhotosSQLQueries, count>();
    return cases;
}

// Decides by the thousands of the model version: 14999 gives 14 and false, while 15000 and 15100
// both give 15 and true. A library whose version is unknown falls back to the Big Sur forms.
bool usesMontereyForms(std::optional<double> modelVersion) {
    // The finite test matters for positive infinity, which would otherwise pass the comparison
    // below and select the Monterey forms.
    if (!modelVersion || !std::isfinite(*modelVersion))
        return false;
    return std::floor(*modelVersion / 1000.0) >= 15.0;
}

// Core Data puts entity numbers into the names of its join tables, so albums are linked to assets
// through Z_26ASSETS in one model and Z_27ASSETS in the other. A statement naming a table that the
// database lacks fails when prepared, so the flag must come from the same library. Both forms bind
// the album's Z_PK and return the asset's UUID as uuid, but their first column has a different
// name.
NewApplePhotosSQLQueries albumContentQuery(bool montereyForms) {
    return montereyForms ? Q::albumContentQueryMonterrey : Q::albumContentQueryBigSur;
}

// Both forms read Z_1KEYWORDS; only the keyword column differs, Z_36KEYWORDS or Z_38KEYWORDS. The
// use count is a subquery, so a keyword attached to nothing is still returned, with count 0.
NewApplePhotosSQLQueries allKeywordsQuery(bool montereyForms) {
    return montereyForms ? Q::allKeywordsQueryMonterey : Q::allKeywordsQueryBigSur;
}

// The bound value is the asset's Z_PK, although the Z_PK that comes back belongs to its attributes
// row. Both forms name the keyword column keywordId, so the reading code need not know which one
// ran, and its values match the Z_PK returned by allKeywordsQuery. An asset without keywords gives
// no rows.
NewApplePhotosSQLQueries allKeywordInVersionsQuery(bool montereyForms) {
    return montereyForms ? Q::allKeywordInVersionsQueryMonterey : Q::allKeywordInVersionsQueryBigSur;
}

} // namespace quor::new_apple_photos_sql
