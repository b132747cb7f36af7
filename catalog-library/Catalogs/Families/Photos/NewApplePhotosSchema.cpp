/*
 * Works out what one library calls its tables and columns, then writes the reader's statements
 * with those names. The resolve step reads the entity rows, picks the asset table, derives the
 * numbered join tables and checks them against the columns really present; a role it can't settle
 * is recorded with a reason, except the asset table, whose absence stops the load. The
 * constructors then render each statement template at once from the settled names, so later
 * lookups only hand out stored text. A statement that needs an unsettled role has no text, and
 * asking for it throws an error listing what is lacking.
 */
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSchema.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

namespace quor {

namespace {

using Q = NewApplePhotosSQLQueries;
using Role = NewApplePhotosSchemaRole;

// The statements that name a role, written with placeholders in braces; rendered with the names of
// the usual numbering they give the texts of NewApplePhotosSQLQueries. Every other statement's text
// is its own template. The three statements on assets are the ones NewApplePhotosSQLQueries builds its
// own texts from, with the placeholders in place of the asset table and its adjustment flag.
//   {asset}                the asset table
//   {albumAssets}, {albumAssetsAlbum}, {albumAssetsAsset}
//                          the album contents table and its album and asset columns
//   {keywords}, {keywordsAttributes}, {keywordsKeyword}
//                          the keyword join table and its two columns
//   {adjustments}          the adjustment flag in a select list
//   {faceAsset}, {facePerson}
//                          the face's links in a condition
//   {faceAssetSelected}, {facePersonSelected}
//                          the same in a select list (after "zdf." for the asset, alone for the person)
const std::vector<std::pair<Q, std::string_view>>& templates() {
    // Both forms of the album contents, keywords and keywords-in-versions pairs have the same
    // template, since the entity numbers that set them apart now come from the placeholders. Each
    // case still needs its own entry, because the lookup goes by case. Spacing and line breaks
    // must match the fixed texts exactly, or a library numbered the usual way would no longer
    // render to the same text.
    static const std::vector<std::pair<Q, std::string_view>> list{
        {Q::CountOfMasters, "SELECT ZKIND as type, ZKINDSUBTYPE as subtype, count(*) as numrows\n"
                            "FROM {asset}\n"
                            "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0\n"
                            "GROUP by ZKIND, ZKINDSUBTYPE"},
        {Q::TimelineQuery, "SELECT MIN(ZDATECREATED) as mindate, MAX(ZDATECREATED) as maxdate\n"
                           "FROM {asset}\n"
                           "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0"},
        {Q::lastEditQuery, "SELECT max(ZMODIFICATIONDATE) from {asset}\n"
                           "WHERE ZTRASHEDSTATE == 0 AND ZVISIBILITYSTATE = 0"},
        {Q::albumContentQueryBigSur,
         "SELECT zal.{albumAssetsAlbum}, zal.{albumAssetsAsset} ,za.ZUUID as uuid from {asset} za\n"
         "LEFT OUTER JOIN {albumAssets} zal ON zal.{albumAssetsAsset} = za.Z_PK\n"
         "WHERE zal.{albumAssetsAlbum} = ?"},
        {Q::albumContentQueryMonterrey,
         "SELECT zal.{albumAssetsAlbum}, zal.{albumAssetsAsset} ,za.ZUUID as uuid from {asset} za\n"
         "LEFT OUTER JOIN {albumAssets} zal ON zal.{albumAssetsAsset} = za.Z_PK\n"
         "WHERE zal.{albumAssetsAlbum} = ?"},
        {Q::countOfManagedFolders,
         "SELECT distinct ZDIRECTORY from {asset}\n"
         "WHERE length(ZDIRECTORY) <= 2 AND ZVISIBILITYSTATE == 0 AND ZTRASHEDSTATE = 0"},
        {Q::MasterFileSizeManaged, "select SUM(zaa.ZORIGINALFILESIZE) from {asset} za\n"
                                   "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\n"
                                   "on zaa.ZASSET = za.Z_PK\n"
                                   "WHERE length(za.ZDIRECTORY) < 2"},
        {Q::MasterFileSizeReferenced, "select SUM(zaa.ZORIGINALFILESIZE) from {asset} za\n"
                                      "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa\n"
                                      "on zaa.ZASSET = za.Z_PK\n"
                                      "WHERE length(za.ZDIRECTORY) >= 2"},
        {Q::allImageAssetsIds, "SELECT Z_PK as modelId, ZUUID as uuid from {asset}\n"
                               "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                               "AND ZKIND = 0"},
        {Q::allVideoAssetsIds, "SELECT Z_PK as modelId, ZUUID as uuid from {asset}\n"
                               "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                               "AND ZKIND = 1"},
        {Q::allImageDirectories, "SELECT distinct ZDIRECTORY from {asset}\n"
                                 "WHERE ZKIND = 0"},
        {Q::allVideoDirectories, "SELECT distinct ZDIRECTORY from {asset}\n"
                                 "WHERE ZKIND = 1"},
        {Q::mastersCountQuery, "SELECT count(*) from {asset}\n"
                               "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                               "AND ZKIND = 0"},
        {Q::videosCountQuery, "SELECT count(*) from {asset}\n"
                              "WHERE ZTRASHEDSTATE = 0 AND ZVISIBILITYSTATE = 0\n"
                              "AND ZKIND = 1"},
        {Q::mastersQuery, *new_apple_photos_sql::assetStatementTemplate(Q::mastersQuery)},
        {Q::videosQuery, *new_apple_photos_sql::assetStatementTemplate(Q::videosQuery)},
        {Q::versionQuery, *new_apple_photos_sql::assetStatementTemplate(Q::versionQuery)},
        {Q::allKeywordsQueryBigSur, "SELECT kw.Z_PK, kw.ZTITLE, kw.ZUUID, (select count(*) from {keywords} "
                                    "z1 WHERE z1.{keywordsKeyword} = kw.Z_PK) as count\n"
                                    "FROM ZKEYWORD kw"},
        {Q::allKeywordsQueryMonterey, "SELECT kw.Z_PK, kw.ZTITLE, kw.ZUUID, (select count(*) from {keywords} "
                                      "z1 WHERE z1.{keywordsKeyword} = kw.Z_PK) as count\n"
                                      "FROM ZKEYWORD kw"},
        {Q::allKeywordInVersionsQueryBigSur,
         "SELECT zaa.Z_PK, zk.{keywordsKeyword} as keywordId from {keywords} zk\n"
         "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa on zk.{keywordsAttributes}= zaa.Z_PK\n"
         "WHERE zaa.ZASSET = ?;"},
        {Q::allKeywordInVersionsQueryMonterey,
         "SELECT zaa.Z_PK, zk.{keywordsKeyword} as keywordId from {keywords} zk\n"
         "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaa on zk.{keywordsAttributes}= zaa.Z_PK\n"
         "WHERE zaa.ZASSET = ?;"},
        {Q::Timeline, "    SELECT JULIANDAY(DATE(DATETIME(za.ZDATECREATED + 978307200,'unixepoch'))) as "
                      "julian, count(za.Z_PK) as count\n"
                      "    FROM {asset} za\n"
                      "    WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0\n"
                      "    GROUP BY julian"},
        {Q::_allDetectedFaces_,
         "select zdf.ZUUID as uuid,za.ZUUID as assetUuid,zdf.{faceAssetSelected},za.ZORIENTATION,ZCENTERX, "
         "ZCENTERY, ZSIZE from ZDETECTEDFACE zdf\n"
         "    LEFT JOIN {asset} za on za.Z_PK = zdf.{faceAsset}"},
        {Q::allFacesInMaster,
         "select zdf.ZUUID as detectionUuid, zp.ZPERSONUUID as faceUuid from ZDETECTEDFACE zdf\n"
         "    LEFT JOIN ZPERSON zp on zdf.{facePerson} = zp.Z_PK\n"
         "    LEFT JOIN {asset} za on za.Z_PK = zdf.{faceAsset}\n"
         "    WHERE za.ZUUID = ? AND zp.ZVERIFIEDTYPE == 1;"},
        {Q::allDetectedFacesInMaster,
         "select zdf.Z_PK as modelId,zdf.ZUUID as uuid,za.ZUUID as "
         "assetUuid,zdf.{faceAssetSelected},zp.ZPERSONUUID as faceUuid,za.ZORIENTATION,ZCENTERX, ZCENTERY, "
         "ZSIZE from ZDETECTEDFACE zdf\n"
         "     LEFT JOIN ZPERSON zp on zdf.{facePerson} = zp.Z_PK\n"
         "    LEFT JOIN {asset} za on za.Z_PK = zdf.{faceAsset}\n"
         "     WHERE za.ZUUID = ? AND zp.ZVERIFIEDTYPE == 1;"},
        {Q::allDetectedFacesForFace,
         "select zdf.Z_PK as modelId, zdf.ZUUID as uuid, {facePersonSelected}, zp.ZPERSONUUID as "
         "faceUuid,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE, za.ZUUID as masterId from ZDETECTEDFACE zdf\n"
         "    LEFT JOIN ZPERSON zp on zdf.{facePerson} = zp.Z_PK\n"
         "    LEFT JOIN {asset} za on za.Z_PK = zdf.{faceAsset}\n"
         "    WHERE zp.Z_PK = ? AND zp.ZVERIFIEDTYPE == 1"},
        {Q::allDetectedFaces, "select zdf.Z_PK as modelId,zdf.ZUUID as uuid,za.ZUUID as "
                              "assetUuid,zdf.{faceAssetSelected},zp.ZPERSONUUID as "
                              "faceUuid,za.ZORIENTATION,ZCENTERX, ZCENTERY, ZSIZE from ZDETECTEDFACE zdf\n"
                              "     LEFT JOIN ZPERSON zp on zdf.{facePerson} = zp.Z_PK\n"
                              "    LEFT JOIN {asset} za on za.Z_PK = zdf.{faceAsset}\n"
                              "     WHERE zp.ZVERIFIEDTYPE == 1;"},
    };
    return list;
}

// This statement is no case of the enumeration, so it is rendered and stored apart from the
// others. Its one placeholder is the asset table. The left join and a condition that tests asset
// columns alone keep an asset with no attributes row; its last three columns are then null.
constexpr std::string_view kCaptureDates =
    "SELECT za.ZDATECREATED, za.ZADDEDDATE, zaaa.ZEXIFTIMESTAMPSTRING, zaaa.ZTIMEZONENAME, "
    "zaaa.ZTIMEZONEOFFSET\n"
    "FROM {asset} za\n"
    "LEFT JOIN ZADDITIONALASSETATTRIBUTES zaaa ON zaaa.Z_PK = za.ZADDITIONALATTRIBUTES\n"
    "WHERE za.ZTRASHEDSTATE = 0 AND za.ZVISIBILITYSTATE = 0";

// Placeholders of one role share a prefix, so "albumAssetsAlbum" and "albumAssetsAsset" both lead
// to the album contents, and "faceAssetSelected" to the face's asset link. A new placeholder needs
// a branch here as well as a value in render; without the branch, an error about a lacking role
// could not name it.
std::optional<Role> roleOfPlaceholder(std::string_view placeholder) {
    if (placeholder == "asset")
        return Role::assetTable;
    if (placeholder.starts_with("albumAssets"))
        return Role::albumContents;
    if (placeholder.starts_with("keywords"))
        return Role::keywords;
    if (placeholder == "adjustments")
        return Role::adjustmentFlag;
    if (placeholder.starts_with("faceAsset"))
        return Role::faceAsset;
    if (placeholder.starts_with("facePerson"))
        return Role::facePerson;
    return std::nullopt;
}

// A statement absent from the template list falls back to its fixed text, so a statement that
// names no role needs no entry there.
std::string_view templateOf(Q query) {
    for (const auto& [candidate, text] : templates())
        if (candidate == query)
            return text;
    return new_apple_photos_sql::rawValue(query);
}

// The placeholders of a template, in order.
std::vector<std::string_view> placeholders(std::string_view text) {
    // The views found point into the given text and copy nothing, so that text must outlive them.
    // Repeated placeholders are kept; rolesOf removes the duplicates.
    std::vector<std::string_view> found;
    std::size_t start = 0;
    while ((start = text.find('{', start)) != std::string_view::npos) {
        const auto end = text.find('}', start);
        if (end == std::string_view::npos)
            break;
        // With "{asset} za" the braces stand at 0 and 6, so this takes 5 characters from position
        // 1, "asset", and the search goes on from 7.
        found.push_back(text.substr(start + 1, end - start - 1));
        start = end + 1;
    }
    return found;
}

// Accepts "Z_26ASSETS" but not "26ASSETS", "zasset" or an empty name. The empty test comes first
// because the first character is read right after it.
bool isPlainName(std::string_view name) {
    if (name.empty() || !(name[0] >= 'A' && name[0] <= 'Z'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Changes ASCII letters alone and does not depend on the locale; other bytes pass through. SQLite
// ignores ASCII case in column names, so comparing in capitals finds a column however the library
// spells it.
std::string upper(std::string_view text) {
    std::string result(text);
    for (auto& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Fills a template from the values of its placeholders; nothing when one has no value.
std::optional<std::string> fill(std::string_view text, const std::map<std::string, std::string>& values) {
    std::string result;
    // The spare 32 bytes are a hint to save reallocations, not a limit; longer names still fit.
    result.reserve(text.size() + 32);
    std::size_t position = 0;
    while (position < text.size()) {
        const auto open = text.find('{', position);
        // No placeholder is left, so the rest of the text is copied as it stands. A text without
        // braces comes out unchanged through this branch in the first round.
        if (open == std::string_view::npos) {
            result.append(text.substr(position));
            break;
        }
        const auto close = text.find('}', open);
        result.append(text.substr(position, open - position));
        const auto found = values.find(std::string(text.substr(open + 1, close - open - 1)));
        // One missing value discards the whole text, so a half-filled statement can't reach the
        // database.
        if (found == values.end())
            return std::nullopt;
        result += found->second;
        // The search resumes after the closing brace in the template, not in the result, so an
        // inserted value is never itself searched for placeholders.
        position = close + 1;
    }
    return result;
}

} // namespace

namespace new_apple_photos_schema_role {

// These words are set into the middle of the error sentence that text() builds, so they are lower
// case and carry no article or full stop.
std::string_view description(NewApplePhotosSchemaRole role) {
    switch (role) {
    case Role::assetTable:
        return "asset table";
    case Role::albumContents:
        return "album contents";
    case Role::keywords:
        return "keywords";
    case Role::adjustmentFlag:
        return "adjustment flag";
    case Role::faceAsset:
        return "face to asset link";
    case Role::facePerson:
        return "face to person link";
    }
    // Reached only by a value that is none of the enumerators; the result is then an empty view.
    return {};
}

} // namespace new_apple_photos_schema_role

// Order matters: when the entity rows don't settle the table, resolve takes the first of these
// that exists, so ZASSET wins over ZGENERICASSET if a library has both.
const std::vector<std::pair<std::string_view, std::string_view>>&
NewApplePhotosSchema::assetTableAlternatives() {
    // The root asset entity's name and its table.
    static const std::vector<std::pair<std::string_view, std::string_view>> list{
        {"Asset", "ZASSET"}, {"GenericAsset", "ZGENERICASSET"}};
    return list;
}

// In order of preference: a table with both columns uses ZHASADJUSTMENTS. That first name is also
// the result name render gives the column when the other one is in use.
const std::vector<std::string_view>& NewApplePhotosSchema::adjustmentFlagAlternatives() {
    static const std::vector<std::string_view> list{"ZHASADJUSTMENTS", "ZADJUSTMENTSSTATE"};
    return list;
}

// In order of preference, with the usual name first; the second is selected under the first one's
// name.
const std::vector<std::string_view>& NewApplePhotosSchema::faceAssetAlternatives() {
    static const std::vector<std::string_view> list{"ZASSET", "ZASSETFORFACE"};
    return list;
}

// Ordered like the asset links, the usual name first.
const std::vector<std::string_view>& NewApplePhotosSchema::facePersonAlternatives() {
    static const std::vector<std::string_view> list{"ZPERSON", "ZPERSONFORFACE"};
    return list;
}

// Gives the names the fixed texts are written with. With the second forms these are Z_27ASSETS,
// Z_27ALBUMS and Z_38KEYWORDS, otherwise Z_26ASSETS, Z_26ALBUMS and Z_36KEYWORDS; the other names
// are the same for both. The last album contents name, the order column, stays empty, and no
// template uses it.
NewApplePhotosSchemaNames NewApplePhotosSchema::textNames(bool montereyForms) {
    const int album = montereyForms ? 27 : 26;
    const int keyword = montereyForms ? 38 : 36;
    NewApplePhotosSchemaNames names;
    names.assetTable = "ZASSET";
    names.assetEntity = 3;
    names.albumContents = NewApplePhotosAlbumContentsNames{
        fmt::format("Z_{}ASSETS", album), fmt::format("Z_{}ALBUMS", album), "Z_3ASSETS", std::nullopt};
    names.keywords =
        NewApplePhotosKeywordNames{"Z_1KEYWORDS", "Z_1ASSETATTRIBUTES", fmt::format("Z_{}KEYWORDS", keyword)};
    names.adjustmentFlag = "ZHASADJUSTMENTS";
    names.faceAsset = "ZASSET";
    names.facePerson = "ZPERSON";
    return names;
}

// Renders from the names the members start with, so the text lookups can be called on a default
// schema too.
NewApplePhotosSchema::NewApplePhotosSchema() {
    render();
}

NewApplePhotosSchema::NewApplePhotosSchema(NewApplePhotosSchemaNames names,
                                           std::vector<NewApplePhotosEntityRow> entities,
                                           std::vector<NewApplePhotosUnresolvedRole> unresolved)
    : _names(std::move(names)), _entities(std::move(entities)), _unresolved(std::move(unresolved)) {
    // For a name that occurs twice the later row wins, the same rule resolve follows in its own
    // lookup by name. Numbers are kept as read, including zero or below, which resolve treats as
    // absent when it builds names.
    for (const auto& row : _entities)
        _numbers[row.name] = row.number;
    // Must come last, since it reads the names set above and fills the stored texts from them.
    render();
}

NewApplePhotosSchema NewApplePhotosSchema::resolve(Database& db) {
    // Where the Z_SUPER column is lacking, the query selects NULL in its place, so the row reader
    // below can read three columns either way. Every entity then has no super, and the walk up
    // from Asset ends at Asset itself.
    const bool hasSuper = NewApplePhotosSchema::upperColumnsOf(db, "Z_PRIMARYKEY").count("Z_SUPER") != 0;
    std::vector<NewApplePhotosEntityRow> rows;
    db.forEachRow(hasSuper ? "SELECT Z_ENT, Z_NAME, Z_SUPER FROM Z_PRIMARYKEY"
                           : "SELECT Z_ENT, Z_NAME, NULL FROM Z_PRIMARYKEY",
                  {}, [&](const Row& row) {
                      const auto number = row.get<std::optional<std::int64_t>>(0);
                      const auto name = row.get<std::optional<std::string>>(1);
                      // A row without a number or a name can't serve either lookup, so it is
                      // skipped. A missing super is allowed and marks a root.
                      if (!number || !name)
                          return;
                      rows.push_back({*number, *name, row.get<std::optional<std::int64_t>>(2)});
                  });

    // Lookups by name (a later row wins) and by number (the first row wins).
    std::map<std::string, const NewApplePhotosEntityRow*, std::less<>> byName;
    // Both maps hold pointers into the rows, so the rows must be complete before this point and
    // must not be added to, sorted or moved while the maps are in use. They are moved out only in
    // the return at the end.
    std::map<std::int64_t, const NewApplePhotosEntityRow*> byNumber;
    for (const auto& row : rows) {
        byName[row.name] = &row;
        byNumber.emplace(row.number, &row);
    }
    // A number of zero or below counts as no entity, so a table name such as Z_0ASSETS is never
    // built.
    const auto number = [&](std::string_view name) -> std::optional<std::int64_t> {
        const auto found = byName.find(name);
        if (found == byName.end() || found->second->number <= 0)
            return std::nullopt;
        return found->second->number;
    };

    NewApplePhotosSchemaNames names;
    std::vector<NewApplePhotosUnresolvedRole> unresolved;

    // The asset table: the root entity of Asset, followed up its supers (an entity met again ends the
    // walk).
    const NewApplePhotosEntityRow* root = nullptr;
    if (const auto asset = byName.find(std::string_view("Asset")); asset != byName.end()) {
        root = asset->second;
        std::set<std::int64_t> visited{root->number};
        // Core Data keeps sub-entities in the table of their root entity, hence the walk. If Asset
        // is number 4 with super 3, and GenericAsset is number 3 with super 0, the root moves to
        // GenericAsset and the walk stops there. The set of visited numbers ends a chain that
        // loops back, which would otherwise run forever.
        while (root->super && *root->super != 0) {
            const auto parent = byNumber.find(*root->super);
            if (parent == byNumber.end() || !visited.insert(parent->second->number).second)
                break;
            root = parent->second;
        }
    }
    if (root != nullptr) {
        // The root's name and the table's presence must both agree before the entity rows decide.
        for (const auto& [entityName, table] : assetTableAlternatives())
            if (root->name == entityName && db.tableExists(table))
                names.assetTable = std::string(table);
    }
    // Taken when there is no Asset entity, when its root has neither known name, or when the table
    // of that root is missing. The first existing table in the order of preference is used.
    if (!names.assetTable) {
        for (const auto& [entityName, table] : assetTableAlternatives())
            if (db.tableExists(table)) {
                names.assetTable = std::string(table);
                break;
            }
    }
    // The one role whose absence is fatal here: the asset statements, the album contents and the
    // adjustment flag lookup all build on this table. The lines below may therefore read its name
    // without testing it.
    if (!names.assetTable)
        throw CatalogError::cannotLoad("The library has no asset table (ZASSET or ZGENERICASSET).");
    if (root != nullptr && root->number > 0)
        names.assetEntity = root->number;

    // The album contents.
    std::vector<std::int64_t> albumNumbers;
    // Either entity may give the join table its number, so both are candidates, with Album tried
    // first. Equal numbers are entered once.
    for (const auto* entity : {"Album", "GenericAlbum"})
        if (const auto found = number(entity);
            found && std::find(albumNumbers.begin(), albumNumbers.end(), *found) == albumNumbers.end())
            albumNumbers.push_back(*found);
    // The asset column can carry the number of the root or of Asset itself. With root 3 and Asset
    // 4, Z_3ASSETS is tried before Z_4ASSETS; when both are one entity, there is a single
    // candidate.
    std::vector<std::int64_t> assetNumbers;
    if (names.assetEntity)
        assetNumbers.push_back(*names.assetEntity);
    if (const auto own = number("Asset");
        own && std::find(assetNumbers.begin(), assetNumbers.end(), *own) == assetNumbers.end())
        assetNumbers.push_back(*own);
    // A guess counts only if the table and both of its columns exist. For album 26 and asset 3
    // that means table Z_26ASSETS with columns Z_26ALBUMS and Z_3ASSETS; anything less moves on to
    // the next candidate.
    for (const auto album : albumNumbers) {
        const std::string table = fmt::format("Z_{}ASSETS", album);
        if (!db.tableExists(table))
            continue;
        const auto columns = NewApplePhotosSchema::upperColumnsOf(db, table);
        const std::string albumColumn = fmt::format("Z_{}ALBUMS", album);
        if (!columns.count(albumColumn))
            continue;
        for (const auto asset : assetNumbers) {
            const std::string assetColumn = fmt::format("Z_{}ASSETS", asset);
            if (!columns.count(assetColumn))
                continue;
            // The order column, Z_FOK_3ASSETS for asset 3, is optional: without it the table is
            // still accepted and the name is left empty.
            const std::string order = fmt::format("Z_FOK_{}ASSETS", asset);
            names.albumContents = NewApplePhotosAlbumContentsNames{
                table, albumColumn, assetColumn,
                columns.count(order) ? std::optional<std::string>(order) : std::nullopt};
            break;
        }
        // Leaves the album loop as the break above left the asset loop, so the first full match
        // stands and a later candidate can't replace it.
        if (names.albumContents)
            break;
    }
    if (!names.albumContents) {
        // Lists the tables tried, so albums 26 and 27 give "no table Z_26ASSETS, Z_27ASSETS joins
        // albums and assets". An empty list means that neither entity had a usable number.
        std::string looked;
        for (const auto album : albumNumbers)
            looked += (looked.empty() ? "" : ", ") + fmt::format("Z_{}ASSETS", album);
        unresolved.push_back({Role::albumContents, looked.empty()
                                                       ? "the library lists no entity Album or GenericAlbum"
                                                       : "no table " + looked + " joins albums and assets"});
    }

    // The keywords of the assets' additional attributes.
    const auto attributes = number("AdditionalAssetAttributes");
    const auto keyword = number("Keyword");
    // Two entity numbers give all three names: attributes 1 and keyword 36 lead to table
    // Z_1KEYWORDS with columns Z_1ASSETATTRIBUTES and Z_36KEYWORDS.
    if (attributes && keyword) {
        const std::string table = fmt::format("Z_{}KEYWORDS", *attributes);
        const std::string attributesColumn = fmt::format("Z_{}ASSETATTRIBUTES", *attributes);
        const std::string keywordColumn = fmt::format("Z_{}KEYWORDS", *keyword);
        // A missing table gives an empty column set, which fails the test below and so is recorded
        // in the same way as a table with the wrong columns.
        const auto columns =
            db.tableExists(table) ? NewApplePhotosSchema::upperColumnsOf(db, table) : std::set<std::string>{};
        if (columns.count(attributesColumn) && columns.count(keywordColumn))
            names.keywords = NewApplePhotosKeywordNames{table, attributesColumn, keywordColumn};
        else
            unresolved.push_back({Role::keywords, "no table " + table + " with the columns " +
                                                      attributesColumn + " and " + keywordColumn});
    } else {
        unresolved.push_back(
            {Role::keywords, "the library lists no entity AdditionalAssetAttributes or Keyword"});
    }

    // The columns of fixed tables.
    const auto firstColumn =
        [&](std::string_view table,
            const std::vector<std::string_view>& alternatives) -> std::optional<std::string> {
        // The candidates must be written in capitals, as the column set is.
        const auto columns = NewApplePhotosSchema::upperColumnsOf(db, table);
        for (const auto candidate : alternatives)
            if (columns.count(std::string(candidate)))
                return std::string(candidate);
        return std::nullopt;
    };
    const auto alternativesText = [](std::string_view table,
                                     const std::vector<std::string_view>& alternatives) {
        // Builds a reason such as "no column ZHASADJUSTMENTS or ZADJUSTMENTSSTATE in ZASSET".
        std::string text;
        for (const auto candidate : alternatives)
            text += (text.empty() ? "" : " or ") + std::string(candidate);
        return "no column " + text + " in " + std::string(table);
    };
    names.adjustmentFlag = firstColumn(*names.assetTable, adjustmentFlagAlternatives());
    if (!names.adjustmentFlag)
        unresolved.push_back(
            {Role::adjustmentFlag, alternativesText(*names.assetTable, adjustmentFlagAlternatives())});
    names.faceAsset = firstColumn("ZDETECTEDFACE", faceAssetAlternatives());
    if (!names.faceAsset)
        unresolved.push_back({Role::faceAsset, alternativesText("ZDETECTEDFACE", faceAssetAlternatives())});
    names.facePerson = firstColumn("ZDETECTEDFACE", facePersonAlternatives());
    if (!names.facePerson)
        unresolved.push_back({Role::facePerson, alternativesText("ZDETECTEDFACE", facePersonAlternatives())});

    // Puts the reasons in the order the roles are declared, whatever order the steps above ran in.
    std::stable_sort(unresolved.begin(), unresolved.end(),
                     [](const auto& a, const auto& b) { return a.role < b.role; });
    return NewApplePhotosSchema(std::move(names), std::move(rows), std::move(unresolved));
}

// Runs once in each constructor. Whoever changes the names afterwards must call it again, or the
// stored texts would still carry the old ones. A role without a name puts no value in the map,
// which is what leaves its statements without text.
void NewApplePhotosSchema::render() {
    // Every name written into a text is one of the names of this schema, which only our code makes
    // (formatted from entity numbers or taken from the fixed alternatives); names that are no plain
    // capitalised identifier would be quoted.
    std::vector<std::string> checked;
    const auto add = [&](const std::optional<std::string>& name) {
        if (name)
            checked.push_back(*name);
    };
    add(_names.assetTable);
    if (_names.albumContents) {
        add(_names.albumContents->table);
        add(_names.albumContents->albumColumn);
        add(_names.albumContents->assetColumn);
    }
    if (_names.keywords) {
        add(_names.keywords->table);
        add(_names.keywords->attributesColumn);
        add(_names.keywords->keywordColumn);
    }
    add(_names.adjustmentFlag);
    add(_names.faceAsset);
    add(_names.facePerson);
    // Built after every name has been added; the writer below asks this list about each name it
    // puts into a text.
    const IdentifierAllowList allowed(checked);
    const auto written = [&](const std::string& name) {
        // A plain, listed name is written bare. Quoting it would be valid SQL too, but the result
        // would then differ from the fixed text on a library numbered the usual way.
        return isPlainName(name) ? (allowed.contains(name) ? name : allowed.quoted(name))
                                 : allowed.quoted(name);
    };
    // A column under another name than the usual one keeps the usual one as its result name.
    const auto selected = [&](const std::string& name, std::string_view usual, std::string_view qualifier) {
        // For instance, ZADJUSTMENTSSTATE is written "ZADJUSTMENTSSTATE as ZHASADJUSTMENTS", so a
        // reader that fetches columns by result name works with either. The usual name gets no
        // "as", which keeps the text equal to the fixed one.
        if (name == usual)
            return std::string(qualifier) + written(name);
        return std::string(qualifier) + written(name) + " as " + std::string(usual);
    };

    std::map<std::string, std::string> values;
    if (_names.assetTable)
        values["asset"] = written(*_names.assetTable);
    if (_names.albumContents) {
        values["albumAssets"] = written(_names.albumContents->table);
        values["albumAssetsAlbum"] = written(_names.albumContents->albumColumn);
        values["albumAssetsAsset"] = written(_names.albumContents->assetColumn);
    }
    if (_names.keywords) {
        values["keywords"] = written(_names.keywords->table);
        values["keywordsAttributes"] = written(_names.keywords->attributesColumn);
        values["keywordsKeyword"] = written(_names.keywords->keywordColumn);
    }
    if (_names.adjustmentFlag)
        values["adjustments"] = selected(*_names.adjustmentFlag, "ZHASADJUSTMENTS", "");
    if (_names.faceAsset) {
        // Two values are needed because "as" may stand in a select list but not in a join
        // condition: the condition gets "ZASSETFORFACE", the select list "ZASSETFORFACE as
        // ZASSET". The templates already write "zdf." in front, so the qualifier is empty.
        values["faceAsset"] = written(*_names.faceAsset);
        values["faceAssetSelected"] = selected(*_names.faceAsset, "ZASSET", "");
    }
    if (_names.facePerson) {
        values["facePerson"] = written(*_names.facePerson);
        // The template has no "zdf." before this placeholder, so the usual name stays bare to
        // match the fixed text, while the other name brings its own qualifier: "zdf.ZPERSONFORFACE
        // as ZPERSON".
        values["facePersonSelected"] = *_names.facePerson == "ZPERSON"
                                           ? std::string("ZPERSON")
                                           : selected(*_names.facePerson, "ZPERSON", "zdf.");
    }
    // The enumerator's value is the index, so the cases must stay numbered from zero without gaps
    // and the storage must have a place for each.
    for (const auto query : new_apple_photos_sql::allCases())
        _texts[static_cast<std::size_t>(query)] = fill(templateOf(query), values);
    _captureDates = fill(kCaptureDates, values);
}

// An unknown name gives -1 instead of an error, so callers must test for it before building a name
// or a condition from the number.
std::int64_t NewApplePhotosSchema::entityNumber(std::string_view name) const {
    const auto found = _numbers.find(name);
    return found == _numbers.end() ? -1 : found->second;
}

// Turns the entity into its stored name and uses the lookup above, with the same -1 for an entity
// the library doesn't list.
std::int64_t NewApplePhotosSchema::entityNumber(NewApplePhotosEntity entity) const {
    return entityNumber(new_apple_photos_entity::name(entity));
}

// Answers from the names, not from the rendered texts; text() relies on it to tell which of a
// statement's roles are lacking.
bool NewApplePhotosSchema::hasRole(NewApplePhotosSchemaRole role) const {
    switch (role) {
    case Role::assetTable:
        return _names.assetTable.has_value();
    case Role::albumContents:
        return _names.albumContents.has_value();
    case Role::keywords:
        return _names.keywords.has_value();
    case Role::adjustmentFlag:
        return _names.adjustmentFlag.has_value();
    case Role::faceAsset:
        return _names.faceAsset.has_value();
    case Role::facePerson:
        return _names.facePerson.has_value();
    }
    return false;
}

// Depends on the template alone, not on any library. The album contents statement has six
// placeholders but yields two roles, the asset table and the album contents. Roles come back in
// declaration order, not in the order they appear in the text.
std::vector<NewApplePhotosSchemaRole> NewApplePhotosSchema::rolesOf(NewApplePhotosSQLQueries query) {
    std::vector<Role> roles;
    for (const auto placeholder : placeholders(templateOf(query)))
        if (const auto role = roleOfPlaceholder(placeholder);
            role && std::find(roles.begin(), roles.end(), *role) == roles.end())
            roles.push_back(*role);
    std::sort(roles.begin(), roles.end());
    return roles;
}

// The way to ask without an exception: an empty value means the library lacks something the
// statement needs. The reference points into this schema and must not outlive it.
const std::optional<std::string>& NewApplePhotosSchema::renderedText(NewApplePhotosSQLQueries query) const {
    return _texts[static_cast<std::size_t>(query)];
}

const std::string& NewApplePhotosSchema::text(NewApplePhotosSQLQueries query) const {
    const auto& rendered = renderedText(query);
    if (rendered)
        return *rendered;
    // Only the failing path works out the roles again. A library without an adjustment flag
    // column, asked for a statement that selects it, gets an error with "adjustment flag" in it;
    // several lacking roles are joined by commas.
    std::string lacking;
    for (const auto role : rolesOf(query))
        if (!hasRole(role))
            lacking +=
                (lacking.empty() ? "" : ", ") + std::string(new_apple_photos_schema_role::description(role));
    throw CatalogError::cannotLoad(
        fmt::format("The Apple Photos library has no {} that the statement {} needs.", lacking,
                    new_apple_photos_sql::caseName(query)));
}

const std::string& NewApplePhotosSchema::captureDatesText() const {
    if (_captureDates)
        return *_captureDates;
    // The asset table is the statement's sole placeholder, so the message can name it outright. A
    // schema made by resolve has that table, because resolve throws without it.
    throw CatalogError::cannotLoad("The Apple Photos library has no asset table.");
}

// Callers look names up in this set with exact comparison, so they must pass them in capitals.
std::set<std::string> NewApplePhotosSchema::upperColumnsOf(Database& db, std::string_view table) {
    std::set<std::string> columns;
    for (const auto& name : db.columnNames(table))
        columns.insert(upper(name));
    return columns;
}

} // namespace quor
