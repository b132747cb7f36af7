#pragma once

// The vocabulary of a current Photos library database ("database/Photos.sqlite", a Core Data store):
// its entities by Core Data name, its tables, the largest key of a table, and the records of the
// tables this side of the library reads row by row.
//
// Entity numbers (the Z_ENT of every row) differ between library versions, so nothing here holds
// one: the reader looks them up by name in the open library's Z_PRIMARYKEY (NewApplePhotosSchema.h).
//
// Records. One plain value per table, named like the table, one field per column named like the
// column, in the column table's order (NewApplePhotosRecords.def); they live in the namespace
// new_apple_photos, since other Core Data catalogs have tables of the same names. Each record has:
// - `databaseTableName`, its nested `Columns` (the house's record form, database/Record.h) and a
//   `ColumnKey` enumeration in field order, whose text is the column name (`columnName`,
//   `columnKey`: an exact, case-sensitive match of the whole text);
// - `fromRow`: records read by name (ZMOMENT, ZMOMENTLIST, ZPERSON, ZDETECTEDFACE) take each field from
//   the row's column of that name, a missing column or NULL leaving a nullable field absent; records
//   read by position (ZEXTENDEDATTRIBUTES, ZEDITEDIPTCATTRIBUTES) take field i of their selection from
//   position i of a row fetched with that selection (`selectionSQL`, `fetchFirst`). A required field
//   that is missing or NULL fails with DatabaseError (SQLITE_MISMATCH) naming the column, never a
//   value;
// - `bind` (the encoding: every field in field order, NULL for an absent one, single-precision
//   fields widened), which Database::insert uses for one plain INSERT naming every column: a clash
//   with an existing row fails with SQLite's error, unchanged;
// - `id()`: Z_PK, or -1 when a nullable Z_PK is absent.
//
// Values that are not of the field's kind follow the house's rules for rows (database/Row.h): a
// number read as text becomes its decimal text, a text that is not wholly a number is no number.
//
// Everything here is immutable or a plain value and may be used from any thread; lastLocalId runs on
// the connection it is given.

#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "database/Database.h"
#include "database/Record.h"
#include "database/Row.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosRecords.def"

namespace quor {

// MARK: Entities and tables

// The 57 Core Data entities, in table order. An entity's name is its enumerator's name, letter case
// included; it is what Z_PRIMARYKEY.Z_NAME holds for it.
enum class NewApplePhotosEntity {
    AdditionalAssetAttributes,
    AlbumList,
    Asset,
    AssetAnalysisState,
    AssetDescription,
    CloudFeedEntry,
    CloudFeedAssetsEntry,
    CloudFeedCommentsEntry,
    CloudMaster,
    CloudMasterMediaMetadata,
    CloudResource,
    CloudSharedAlbumInvitationRecord,
    CloudSharedComment,
    Codec,
    ComputedAssetAttributes,
    DeferredRebuildFace,
    DetectedFace,
    DetectedFaceGroup,
    DetectedFaceprint,
    EditedIPTCAttributes,
    ExtendedAttributes,
    FaceCrop,
    FileSystemBookmark,
    FileSystemVolume,
    GenericAlbum,
    Album,
    CloudSharedAlbum,
    LegacyFaceAlbum,
    PhotoStreamAlbum,
    ProjectAlbum,
    FetchingAlbum,
    Folder,
    ImportSession,
    GlobalKeyValue,
    InternalResource,
    Keyword,
    LegacyFace,
    LimitedLibraryFetchFilter,
    MediaAnalysisAssetAttributes,
    Memory,
    MigrationHistory,
    Moment,
    MomentList,
    Person,
    PersonReference,
    PhotosHighlight,
    Question,
    SceneClassification,
    Sceneprint,
    SearchData,
    Share,
    LibraryScope,
    MomentShare,
    ShareParticipant,
    Suggestion,
    UniformTypeIdentifier,
    UnmanagedAdjustment,
};

// Reading the serialised form of an entity failed.
class NewApplePhotosEntityDecodingError : public Error {
public:
    explicit NewApplePhotosEntityDecodingError(const std::string& description) : Error(description) {}
};

namespace new_apple_photos_entity {

inline constexpr std::size_t count = 57;

std::string_view name(NewApplePhotosEntity entity);
const std::array<NewApplePhotosEntity, count>& allCases();
// The entity of that name (exact, case-sensitive); nothing for any other text.
std::optional<NewApplePhotosEntity> fromName(std::string_view name);

// The serialised form: an object with one member named after the entity holding an empty object
// ({"Asset": {}}). Decoding takes the one member whose name is an entity's and ignores the others
// and the inner object's members; no such member, or more than one, throws
// NewApplePhotosEntityDecodingError "Invalid number of keys found, expected one.", and an inner value
// that is no object throws it naming the entity. Entities are kept in memory only; nothing stores
// this form.
nlohmann::json encode(NewApplePhotosEntity entity);
NewApplePhotosEntity decode(const nlohmann::json& json);

} // namespace new_apple_photos_entity

// The 57 tables, one per entity at the same position; the raw value is the position + 1.
enum class NewApplePhotosStructure : int {
    ZADDITIONALASSETATTRIBUTES = 1,
    ZALBUMLIST,
    ZASSET,
    ZASSETANALYSISSTATE,
    ZASSETDESCRIPTION,
    ZCLOUDFEEDENTRY,
    ZCLOUDFEEDASSETSENTRY,
    ZCLOUDFEEDCOMMENTSENTRY,
    ZCLOUDMASTER,
    ZCLOUDMASTERMEDIAMETADATA,
    ZCLOUDRESOURCE,
    ZCLOUDSHAREDALBUMINVITATIONRecord,
    ZCLOUDSHAREDCOMMENT,
    ZCODEC,
    ZCOMPUTEDASSETATTRIBUTES,
    ZDEFERREDREBUILDFACE,
    ZDETECTEDFACE,
    ZDETECTEDFACEGROUP,
    ZDETECTEDFACEPRINT,
    ZEDITEDIPTCATTRIBUTES,
    ZEXTENDEDATTRIBUTES,
    ZFACECROP,
    ZFILESYSTEMBOOKMARK,
    ZFILESYSTEMVOLUME,
    ZGENERICALBUM,
    ZALBUM,
    ZCLOUDSHAREDALBUM,
    ZLEGACYFACEALBUM,
    ZPHOTOSTREAMALBUM,
    ZPROJECTALBUM,
    ZFETCHINGALBUM,
    ZFOLDER,
    ZIMPORTSESSION,
    ZGLOBALKEYVALUE,
    ZINTERNALRESOURCE,
    ZKEYWORD,
    ZLEGACYFACE,
    ZLIMITEDLIBRARYFETCHFILTER,
    ZMEDIAANALYSISASSETATTRIBUTEs,
    ZMEMORY,
    ZMIGRATIONHISTORY,
    ZMOMENT,
    ZMOMENTLIST,
    ZPERSON,
    ZPERSONREFERENCE,
    ZPHOTOSHIGHLIGHT,
    ZQUESTION,
    ZSCENECLASSIFICATION,
    ZSCENEPRINT,
    ZSEARCHDATA,
    ZSHARE,
    ZLIBRARYSCOPE,
    ZMOMENTSHARE,
    ZSHAREPARTICIPANT,
    ZSUGGESTION,
    ZUNIFORMTYPEIDENTIFIER,
    ZUNMANAGEDADJUSTMENT,
};

namespace new_apple_photos_structure {

inline constexpr std::size_t count = 57;

// "Z" and the entity's name in capitals, except at positions 11 and 38, which keep their mixed case
// ("ZCLOUDSHAREDALBUMINVITATIONRecord", "ZMEDIAANALYSISASSETATTRIBUTEs"); SQLite matches table names
// without regard to case, so they find a table written in capitals throughout.
std::string_view tableName(NewApplePhotosStructure table);
constexpr int rawValue(NewApplePhotosStructure table) {
    return static_cast<int>(table);
}
// 1 to 57; nothing for any other integer.
std::optional<NewApplePhotosStructure> fromRawValue(std::int64_t rawValue);
const std::array<NewApplePhotosStructure, count>& allCases();
NewApplePhotosEntity entity(NewApplePhotosStructure table);
NewApplePhotosStructure table(NewApplePhotosEntity entity);

// The largest Z_PK of the table, or nothing: for a table the library lacks (logged at info level,
// "DB table <T> does not exist in this version of the Apple photos database."), an empty table (no
// message), and a failing maximum query (logged at severe level with the error). Never throws.
std::optional<std::int64_t> lastLocalId(NewApplePhotosStructure table, Database& db);
// lastLocalId + 1; nothing when that gives nothing.
std::optional<std::int64_t> nextLocalId(NewApplePhotosStructure table, Database& db);

// The tables as the writers' identifier generator takes them, every one seeding its category (named
// by tableName). Unlike lastLocalId, a table that exists but cannot be read throws the DatabaseError:
// a generator seeded from nothing would hand out identifiers that collide with stored rows.
const std::vector<const GenericEntityGeneratorProtocol*>& generatorTables();

} // namespace new_apple_photos_structure

// MARK: Record conventions

namespace new_apple_photos::record {

enum class Use { required, optional, unselected };
enum class Reading { byName, byPosition };

// The field kinds of the column tables.
struct Key {
    using type = std::int64_t;
    static constexpr std::string_view definition = "INTEGER";
    static constexpr bool primaryKey = true;
};
struct Int {
    using type = std::int64_t;
    static constexpr std::string_view definition = "INTEGER";
    static constexpr bool primaryKey = false;
};
struct Real {
    using type = double;
    static constexpr std::string_view definition = "FLOAT";
    static constexpr bool primaryKey = false;
};
struct Float {
    using type = float;
    static constexpr std::string_view definition = "FLOAT";
    static constexpr bool primaryKey = false;
};
struct Text {
    using type = std::string;
    static constexpr std::string_view definition = "VARCHAR";
    static constexpr bool primaryKey = false;
};
struct Bytes {
    using type = ::quor::Bytes;
    static constexpr std::string_view definition = "BLOB";
    static constexpr bool primaryKey = false;
};

template <class Kind, Use use>
using Field =
    std::conditional_t<use == Use::required, typename Kind::type, std::optional<typename Kind::type>>;

// One column of a column table with its use, for the positional selections.
struct ColumnUse {
    std::string_view name;
    Use use;
};

[[noreturn]] void throwUndecodable(const Row& row, std::string_view column, std::string_view found);

// The value of a field from a row, by name or by position (see the top of this file).
template <class Kind, Use use>
Field<Kind, use> byName(const Row& row, std::string_view column) {
    using T = typename Kind::type;
    std::optional<T> value;
    if (row.hasColumn(column)) {
        if constexpr (std::is_same_v<T, float>) {
            if (const auto wide = row.get<std::optional<double>>(column))
                value = static_cast<float>(*wide);
        } else {
            value = row.get<std::optional<T>>(column);
        }
    }
    if constexpr (use == Use::required) {
        if (!value)
            throwUndecodable(row, column,
                             row.hasColumn(column) ? "a NULL or non-numeric value" : "no column");
        return *value;
    } else {
        return value;
    }
}

template <class Kind, Use use>
Field<Kind, use> atPosition(const Row& row, int& position, std::string_view column) {
    using T = typename Kind::type;
    if constexpr (use == Use::unselected) {
        return std::nullopt;
    } else {
        const int index = position++;
        if (index >= row.count())
            throwUndecodable(row, column, "a row without that position");
        std::optional<T> value;
        if constexpr (std::is_same_v<T, float>) {
            if (const auto wide = row.get<std::optional<double>>(index))
                value = static_cast<float>(*wide);
        } else {
            value = row.get<std::optional<T>>(index);
        }
        if constexpr (use == Use::required) {
            if (!value)
                throwUndecodable(row, column, "a NULL or non-numeric value");
            return *value;
        } else {
            return value;
        }
    }
}

template <class V>
void bind(RecordValues& values, const Column& column, const V& value) {
    values.set(column, value);
}

inline std::int64_t identifier(std::int64_t key) {
    return key;
}
inline std::int64_t identifier(const std::optional<std::int64_t>& key) {
    return key.value_or(-1);
}

// "SELECT <the selected columns> FROM <table> WHERE <column> = ? LIMIT 1".
std::string filteredSelectSQL(std::string_view table, std::string_view selection, std::string_view column);
// The selected columns of a column table, comma-separated.
std::string selectionList(std::span<const ColumnUse> uses);

} // namespace new_apple_photos::record

// MARK: Records

// The pieces every record declares, from its column table.
#define QUOR_PHOTOS_RECORD_KEY(Kind, Name, U) Name,
#define QUOR_PHOTOS_RECORD_COLUMN(Kind, Name, U)                                                             \
    static constexpr ::quor::Column Name{#Name, ::quor::new_apple_photos::record::Kind::definition,          \
                                         ::quor::new_apple_photos::record::Kind::primaryKey};
#define QUOR_PHOTOS_RECORD_COLUMN_ITEM(Kind, Name, U) Name,
#define QUOR_PHOTOS_RECORD_USE(Kind, Name, U)                                                                \
    ::quor::new_apple_photos::record::ColumnUse{#Name, ::quor::new_apple_photos::record::Use::U},
#define QUOR_PHOTOS_RECORD_FIELD(Kind, Name, U)                                                              \
    ::quor::new_apple_photos::record::Field<::quor::new_apple_photos::record::Kind,                          \
                                            ::quor::new_apple_photos::record::Use::U>                        \
        Name{};

#define QUOR_PHOTOS_RECORD_DECLARATIONS(Record, COLUMNS, ReadingKind)                                        \
    static constexpr std::string_view databaseTableName = #Record;                                           \
    static constexpr ::quor::new_apple_photos::record::Reading reading =                                     \
        ::quor::new_apple_photos::record::Reading::ReadingKind;                                              \
    enum class ColumnKey { COLUMNS(QUOR_PHOTOS_RECORD_KEY) };                                                \
    struct Columns {                                                                                         \
        COLUMNS(QUOR_PHOTOS_RECORD_COLUMN)                                                                   \
        static constexpr std::array all{COLUMNS(QUOR_PHOTOS_RECORD_COLUMN_ITEM)};                            \
        static constexpr std::array uses{COLUMNS(QUOR_PHOTOS_RECORD_USE)};                                   \
    };                                                                                                       \
    static constexpr std::size_t fieldCount = Columns::all.size();                                           \
    COLUMNS(QUOR_PHOTOS_RECORD_FIELD)                                                                        \
    /* The column text of a key, and the key of a column text (exact and whole). */                          \
    static std::string_view columnName(ColumnKey key);                                                       \
    static std::optional<ColumnKey> columnKey(std::string_view text);                                        \
    /* What a fetch of the record selects: "*" for a record read by name, its column list for one */         \
    /* read by position. */                                                                                  \
    static const std::string& selectionSQL();                                                                \
    static Record fromRow(const ::quor::Row& row);                                                           \
    void bind(::quor::RecordValues& values) const;                                                           \
    ::quor::RecordValues encode() const {                                                                    \
        ::quor::RecordValues values;                                                                         \
        bind(values);                                                                                        \
        return values;                                                                                       \
    }                                                                                                        \
    std::int64_t id() const {                                                                                \
        return ::quor::new_apple_photos::record::identifier(Z_PK);                                           \
    }                                                                                                        \
    /* The first row whose column equals the value, fetched with the record's selection. */                  \
    static std::optional<Record> fetchFirst(::quor::Database& db, ColumnKey column,                          \
                                            const ::quor::DatabaseValue& value);                             \
    bool operator==(const Record&) const = default;

namespace new_apple_photos {

struct ZEXTENDEDATTRIBUTES {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZEXTENDEDATTRIBUTES, NEW_APPLE_PHOTOS_ZEXTENDEDATTRIBUTES_COLUMNS,
                                    byPosition)
};

struct ZEDITEDIPTCATTRIBUTES {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZEDITEDIPTCATTRIBUTES, NEW_APPLE_PHOTOS_ZEDITEDIPTCATTRIBUTES_COLUMNS,
                                    byPosition)
};

struct ZMOMENT {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZMOMENT, NEW_APPLE_PHOTOS_ZMOMENT_COLUMNS, byName)
};

struct ZMOMENTLIST {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZMOMENTLIST, NEW_APPLE_PHOTOS_ZMOMENTLIST_COLUMNS, byName)
};

struct ZPERSON {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZPERSON, NEW_APPLE_PHOTOS_ZPERSON_COLUMNS, byName)
};

struct ZDETECTEDFACE {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZDETECTEDFACE, NEW_APPLE_PHOTOS_ZDETECTEDFACE_COLUMNS, byName)
};

// The rows the writer inserts.
struct ZALBUMLIST {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZALBUMLIST, NEW_APPLE_PHOTOS_ZALBUMLIST_COLUMNS, byName)
};

struct ZGENERICALBUM {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZGENERICALBUM, NEW_APPLE_PHOTOS_ZGENERICALBUM_COLUMNS, byName)
};

struct ZFILESYSTEMBOOKMARK {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZFILESYSTEMBOOKMARK, NEW_APPLE_PHOTOS_ZFILESYSTEMBOOKMARK_COLUMNS, byName)
};

struct ZFILESYSTEMVOLUME {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZFILESYSTEMVOLUME, NEW_APPLE_PHOTOS_ZFILESYSTEMVOLUME_COLUMNS, byName)
};

struct ZKEYWORD {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZKEYWORD, NEW_APPLE_PHOTOS_ZKEYWORD_COLUMNS, byName)
};

struct ZASSET {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZASSET, NEW_APPLE_PHOTOS_ZASSET_COLUMNS, byName)
};

struct ZINTERNALRESOURCE {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZINTERNALRESOURCE, NEW_APPLE_PHOTOS_ZINTERNALRESOURCE_COLUMNS, byName)
};

struct ZADDITIONALASSETATTRIBUTES {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZADDITIONALASSETATTRIBUTES,
                                    NEW_APPLE_PHOTOS_ZADDITIONALASSETATTRIBUTES_COLUMNS, byName)
};

struct ZUNIFORMTYPEIDENTIFIER {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZUNIFORMTYPEIDENTIFIER, NEW_APPLE_PHOTOS_ZUNIFORMTYPEIDENTIFIER_COLUMNS,
                                    byName)
};

struct ZUNMANAGEDADJUSTMENT {
    QUOR_PHOTOS_RECORD_DECLARATIONS(ZUNMANAGEDADJUSTMENT, NEW_APPLE_PHOTOS_ZUNMANAGEDADJUSTMENT_COLUMNS,
                                    byName)
};

static_assert(Record<ZEXTENDEDATTRIBUTES> && Record<ZEDITEDIPTCATTRIBUTES> && Record<ZMOMENT> &&
              Record<ZMOMENTLIST> && Record<ZPERSON> && Record<ZDETECTEDFACE> && Record<ZALBUMLIST> &&
              Record<ZGENERICALBUM> && Record<ZFILESYSTEMBOOKMARK> && Record<ZFILESYSTEMVOLUME> &&
              Record<ZKEYWORD> && Record<ZASSET> && Record<ZINTERNALRESOURCE> &&
              Record<ZADDITIONALASSETATTRIBUTES> && Record<ZUNIFORMTYPEIDENTIFIER> &&
              Record<ZUNMANAGEDADJUSTMENT>);

} // namespace new_apple_photos

} // namespace quor
