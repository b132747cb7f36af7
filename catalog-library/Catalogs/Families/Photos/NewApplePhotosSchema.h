#pragma once

// The schema of one open Photos library, resolved when it is loaded: its entity numbers, and the names
// it gives the tables and columns the reader's statements need, with the statements' texts rendered
// for it.
//
// Core Data names the join tables and their columns after entity numbers ("Z_28ASSETS" joins the
// entity 28, Album, to the assets), and the numbers differ from one library version to the next: a
// macOS 10.15 library keeps its assets in ZGENERICASSET under the root entity GenericAsset and joins
// albums through Z_26ASSETS(Z_26ALBUMS, Z_34ASSETS), a macOS 13 library through
// Z_28ASSETS(Z_28ALBUMS, Z_3ASSETS). So the names are never taken from constants: each role below is
// found in the library, from Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER) and the tables' columns
// (pragma_table_info), trying a small fixed list of alternatives per role:
//
//   role              found as
//   asset table       the table of the root entity of Asset (following Z_SUPER): ZASSET or ZGENERICASSET
//   album contents    Z_<n>ASSETS with Z_<n>ALBUMS and Z_<r>ASSETS, n the number of Album (else of
//                     GenericAlbum), r the root asset entity's (else Asset's); its order column
//                     Z_FOK_<r>ASSETS when there is one
//   keywords          Z_<a>KEYWORDS with Z_<a>ASSETATTRIBUTES and Z_<k>KEYWORDS, a the number of
//                     AdditionalAssetAttributes, k of Keyword
//   adjustment flag   ZHASADJUSTMENTS or ZADJUSTMENTSSTATE of the asset table
//   face → asset      ZASSET or ZASSETFORFACE of ZDETECTEDFACE
//   face → person     ZPERSON or ZPERSONFORFACE of ZDETECTEDFACE
//
// Safe form: a name is only ever formatted from an integer entity number or taken from that fixed
// list, checked to exist with bound questions (sqlite_master, pragma_table_info), and written into a
// text through an IdentifierAllowList of the checked names; a name read from the library (an entity's
// name, say) is compared, never written. Every value a statement needs, entity numbers included, is a
// bound argument.
//
// A role that cannot be found disables only the statements that need it: they have no text, and
// asking for one throws CatalogError naming what the library lacks, so that no statement fails
// quietly into an empty answer. A library without an asset table cannot be read at all (resolve
// throws CatalogError::cannotLoad).
//
// On a library numbered the usual way (Album 26 or 27, Asset 3, AdditionalAssetAttributes 1, Keyword 36
// or 38) the rendered texts equal NewApplePhotosSQLQueries' texts byte for byte. A column whose name
// differs from the usual one is written with the usual name as its result name ("zdf.ZASSETFORFACE as
// ZASSET"), so that rows are read by the same names everywhere; the join columns of the album contents
// keep the library's own names (albumAssets() gives them).
//
// A schema is an immutable value once resolved and may be read from any thread.

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosSQLQueries.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class Database;

enum class NewApplePhotosSchemaRole {
    assetTable,
    albumContents,
    keywords,
    adjustmentFlag,
    faceAsset,
    facePerson,
};

namespace new_apple_photos_schema_role {
// "asset table", "album contents", "keywords", "adjustment flag", "face to asset link",
// "face to person link".
std::string_view description(NewApplePhotosSchemaRole role);
} // namespace new_apple_photos_schema_role

// One row of Z_PRIMARYKEY.
struct NewApplePhotosEntityRow {
    std::int64_t number = 0;
    std::string name;
    // The entity it derives from; 0 (or absent) for a root entity.
    std::optional<std::int64_t> super;
};

struct NewApplePhotosAlbumContentsNames {
    std::string table;
    std::string albumColumn;
    std::string assetColumn;
    // The ordering column of the assets in an album, when the library has one.
    std::optional<std::string> orderColumn;
    bool operator==(const NewApplePhotosAlbumContentsNames&) const = default;
};

struct NewApplePhotosKeywordNames {
    std::string table;
    std::string attributesColumn;
    std::string keywordColumn;
    bool operator==(const NewApplePhotosKeywordNames&) const = default;
};

// The names of the roles in one library; absent where a role was not found.
struct NewApplePhotosSchemaNames {
    std::optional<std::string> assetTable;
    // The root asset entity's number, the asset side of the join tables.
    std::optional<std::int64_t> assetEntity;
    std::optional<NewApplePhotosAlbumContentsNames> albumContents;
    std::optional<NewApplePhotosKeywordNames> keywords;
    std::optional<std::string> adjustmentFlag;
    std::optional<std::string> faceAsset;
    std::optional<std::string> facePerson;
    bool operator==(const NewApplePhotosSchemaNames&) const = default;
};

// A role the library lacks, with what was looked for.
struct NewApplePhotosUnresolvedRole {
    NewApplePhotosSchemaRole role;
    std::string reason;
};

class NewApplePhotosSchema {
public:
    // The fixed alternatives per role, in the order they are tried.
    static const std::vector<std::pair<std::string_view, std::string_view>>& assetTableAlternatives();
    static const std::vector<std::string_view>& adjustmentFlagAlternatives();
    static const std::vector<std::string_view>& faceAssetAlternatives();
    static const std::vector<std::string_view>& facePersonAlternatives();

    // The names the statements' texts are written with: the first forms' numbering (Album 26, Keyword
    // 36) or the second forms' (Album 27, Keyword 38).
    static NewApplePhotosSchemaNames textNames(bool montereyForms);

    // Reads Z_PRIMARYKEY and the tables' columns of the open library (inside the caller's read access)
    // and resolves every role. Throws CatalogError::cannotLoad when the library has no asset table,
    // DatabaseError when Z_PRIMARYKEY cannot be read.
    static NewApplePhotosSchema resolve(Database& db);
    // The column names of a table in capitals (SQLite compares them without regard to ASCII case);
    // none without the table.
    static std::set<std::string> upperColumnsOf(Database& db, std::string_view table);

    // A schema of given names and entities (the resolution's result; tests of the rendering).
    NewApplePhotosSchema(NewApplePhotosSchemaNames names, std::vector<NewApplePhotosEntityRow> entities,
                         std::vector<NewApplePhotosUnresolvedRole> unresolved = {});
    // A schema that resolved nothing: no statement that needs a role has a text.
    NewApplePhotosSchema();

    const NewApplePhotosSchemaNames& names() const { return _names; }
    const std::vector<NewApplePhotosEntityRow>& entities() const { return _entities; }
    // The number of the entity of that name (a later row of one name wins), or -1.
    std::int64_t entityNumber(std::string_view name) const;
    std::int64_t entityNumber(NewApplePhotosEntity entity) const;
    // The roles that were not found, in role order, each once.
    const std::vector<NewApplePhotosUnresolvedRole>& unresolved() const { return _unresolved; }
    bool hasRole(NewApplePhotosSchemaRole role) const;

    // The statement's text for this library; nothing when it needs a role the library lacks.
    const std::optional<std::string>& renderedText(NewApplePhotosSQLQueries query) const;
    // The same, or CatalogError::cannotLoad saying which role the library lacks.
    const std::string& text(NewApplePhotosSQLQueries query) const;
    // The roles a statement needs.
    static std::vector<NewApplePhotosSchemaRole> rolesOf(NewApplePhotosSQLQueries query);

    // The columns the capture date of every visible asset (photos and videos) is read from: its creation
    // date, added date, EXIF time stamp and zone. Needs the asset table.
    const std::string& captureDatesText() const;

private:
    void render();

    NewApplePhotosSchemaNames _names;
    std::vector<NewApplePhotosEntityRow> _entities;
    std::map<std::string, std::int64_t, std::less<>> _numbers;
    std::vector<NewApplePhotosUnresolvedRole> _unresolved;
    std::array<std::optional<std::string>, new_apple_photos_sql::count> _texts;
    std::optional<std::string> _captureDates;
};

} // namespace quor
