/*
 * Ties each Photos entity to its Core Data name and its table through one constant array, read by
 * position or scanned by name. The largest Z_PK of a table comes in two forms: one logs a failure
 * and gives nothing, the other, for the identifier generator, lets database errors through. The
 * second half turns each record's column table into its definitions by macro, so that names,
 * selection, decoding and binding follow one column order. Queries run on the connection the
 * caller passes.
 */
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/DenseEnumeration.h"
#include "catalog-library/Catalogs/Model/RowDecodingTexts.h"
#include "database/DatabaseError.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fmt/format.h>

namespace quor {

namespace {

constexpr std::string_view kLastLocalId = "lastLocalId(db:)";

using E = NewApplePhotosEntity;
using S = NewApplePhotosStructure;

struct EntityRow {
    E entity;
    std::string_view name;
    std::string_view table;
};

// Position i: the entity, its Core Data name and its table.
constexpr std::array<EntityRow, new_apple_photos_entity::count> kRows{{
    {E::AdditionalAssetAttributes, "AdditionalAssetAttributes", "ZADDITIONALASSETATTRIBUTES"},
    {E::AlbumList, "AlbumList", "ZALBUMLIST"},
    {E::Asset, "Asset", "ZASSET"},
    {E::AssetAnalysisState, "AssetAnalysisState", "ZASSETANALYSISSTATE"},
    {E::AssetDescription, "AssetDescription", "ZASSETDESCRIPTION"},
    {E::CloudFeedEntry, "CloudFeedEntry", "ZCLOUDFEEDENTRY"},
    {E::CloudFeedAssetsEntry, "CloudFeedAssetsEntry", "ZCLOUDFEEDASSETSENTRY"},
    {E::CloudFeedCommentsEntry, "CloudFeedCommentsEntry", "ZCLOUDFEEDCOMMENTSENTRY"},
    {E::CloudMaster, "CloudMaster", "ZCLOUDMASTER"},
    {E::CloudMasterMediaMetadata, "CloudMasterMediaMetadata", "ZCLOUDMASTERMEDIAMETADATA"},
    {E::CloudResource, "CloudResource", "ZCLOUDRESOURCE"},
    {E::CloudSharedAlbumInvitationRecord, "CloudSharedAlbumInvitationRecord",
     "ZCLOUDSHAREDALBUMINVITATIONRecord"},
    {E::CloudSharedComment, "CloudSharedComment", "ZCLOUDSHAREDCOMMENT"},
    {E::Codec, "Codec", "ZCODEC"},
    {E::ComputedAssetAttributes, "ComputedAssetAttributes", "ZCOMPUTEDASSETATTRIBUTES"},
    {E::DeferredRebuildFace, "DeferredRebuildFace", "ZDEFERREDREBUILDFACE"},
    {E::DetectedFace, "DetectedFace", "ZDETECTEDFACE"},
    {E::DetectedFaceGroup, "DetectedFaceGroup", "ZDETECTEDFACEGROUP"},
    {E::DetectedFaceprint, "DetectedFaceprint", "ZDETECTEDFACEPRINT"},
    {E::EditedIPTCAttributes, "EditedIPTCAttributes", "ZEDITEDIPTCATTRIBUTES"},
    {E::ExtendedAttributes, "ExtendedAttributes", "ZEXTENDEDATTRIBUTES"},
    {E::FaceCrop, "FaceCrop", "ZFACECROP"},
    {E::FileSystemBookmark, "FileSystemBookmark", "ZFILESYSTEMBOOKMARK"},
    {E::FileSystemVolume, "FileSystemVolume", "ZFILESYSTEMVOLUME"},
    {E::GenericAlbum, "GenericAlbum", "ZGENERICALBUM"},
    {E::Album, "Album", "ZALBUM"},
    {E::CloudSharedAlbum, "CloudSharedAlbum", "ZCLOUDSHAREDALBUM"},
    {E::LegacyFaceAlbum, "LegacyFaceAlbum", "ZLEGACYFACEALBUM"},
    {E::PhotoStreamAlbum, "PhotoStreamAlbum", "ZPHOTOSTREAMALBUM"},
    {E::ProjectAlbum, "ProjectAlbum", "ZPROJECTALBUM"},
    {E::FetchingAlbum, "FetchingAlbum", "ZFETCHINGALBUM"},
    {E::Folder, "Folder", "ZFOLDER"},
    {E::ImportSession, "ImportSession", "ZIMPORTSESSION"},
    {E::GlobalKeyValue, "GlobalKeyValue", "ZGLOBALKEYVALUE"},
    {E::InternalResource, "InternalResource", "ZINTERNALRESOURCE"},
    {E::Keyword, "Keyword", "ZKEYWORD"},
    {E::LegacyFace, "LegacyFace", "ZLEGACYFACE"},
    {E::LimitedLibraryFetchFilter, "LimitedLibraryFetchFilter", "ZLIMITEDLIBRARYFETCHFILTER"},
    {E::MediaAnalysisAssetAttributes, "MediaAnalysisAssetAttributes", "ZMEDIAANALYSISASSETATTRIBUTEs"},
    {E::Memory, "Memory", "ZMEMORY"},
    {E::MigrationHistory, "MigrationHistory", "ZMIGRATIONHISTORY"},
    {E::Moment, "Moment", "ZMOMENT"},
    {E::MomentList, "MomentList", "ZMOMENTLIST"},
    {E::Person, "Person", "ZPERSON"},
    {E::PersonReference, "PersonReference", "ZPERSONREFERENCE"},
    {E::PhotosHighlight, "PhotosHighlight", "ZPHOTOSHIGHLIGHT"},
    {E::Question, "Question", "ZQUESTION"},
    {E::SceneClassification, "SceneClassification", "ZSCENECLASSIFICATION"},
    {E::Sceneprint, "Sceneprint", "ZSCENEPRINT"},
    {E::SearchData, "SearchData", "ZSEARCHDATA"},
    {E::Share, "Share", "ZSHARE"},
    {E::LibraryScope, "LibraryScope", "ZLIBRARYSCOPE"},
    {E::MomentShare, "MomentShare", "ZMOMENTSHARE"},
    {E::ShareParticipant, "ShareParticipant", "ZSHAREPARTICIPANT"},
    {E::Suggestion, "Suggestion", "ZSUGGESTION"},
    {E::UniformTypeIdentifier, "UniformTypeIdentifier", "ZUNIFORMTYPEIDENTIFIER"},
    {E::UnmanagedAdjustment, "UnmanagedAdjustment", "ZUNMANAGEDADJUSTMENT"},
}};

// Compares each row's entity with its position while compiling, because rowOf takes the position
// for the entity. A missing row is caught too: without the last one, kRows[56] would be
// zero-initialised, hold AdditionalAssetAttributes (0) and differ from 56. The name and table text
// in a row are not compared.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].entity) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "the rows follow the enumerations' order");
// Raw values start at 1, so a last value of 57 means one table per row. A table added alone would
// make it 58 and stop the build.
static_assert(static_cast<int>(S::ZUNMANAGEDADJUSTMENT) == 57);

// Indexes without a range check, so the value has to be a declared enumerator, not one cast from
// an outside number.
const EntityRow& rowOf(E entity) {
    return kRows[static_cast<std::size_t>(entity)];
}

// Raw values count from 1 and positions from 0: ZASSET is 3 and finds row 2, the row of Asset. An
// outside number has to pass fromRawValue first.
const EntityRow& rowOf(S table) {
    return kRows[static_cast<std::size_t>(static_cast<int>(table) - 1)];
}

// A table as the writers' generator takes it: absent when the library lacks it, the maximum query's
// failure passed on.
class GeneratorTable final : public GenericEntityGeneratorProtocol {
public:
    explicit GeneratorTable(S table) : _table(table) {}
    bool seedsIdentifiers() const override { return true; }
    std::string_view tableName() const override { return new_apple_photos_structure::tableName(_table); }
    // A failure of the existence check passes through as well as one of the query. The check comes
    // first because a query on an absent table fails in SQLite and would look like a read error.
    std::optional<std::int64_t> lastLocalId(Database& db) const override {
        const std::string table(tableName());
        if (!db.tableExists(table)) {
            QUOR_CATALOG_LOG(LogLevel::info, kLastLocalId,
                             "DB table {} does not exist in this version of the Apple photos database.",
                             table);
            return std::nullopt;
        }
        // The table name is one of our constants.
        return db.fetchValue<std::int64_t>(fmt::format("SELECT max({0}.Z_PK) FROM {0}", table));
    }

private:
    S _table;
};

} // namespace

// MARK: Entities

namespace new_apple_photos_entity {

std::string_view name(NewApplePhotosEntity entity) {
    return rowOf(entity).name;
}

const std::array<NewApplePhotosEntity, count>& allCases() {
    static const std::array<NewApplePhotosEntity, count> cases = [] {
        std::array<NewApplePhotosEntity, count> list{};
        for (std::size_t i = 0; i < count; ++i)
            list[i] = kRows[i].entity;
        return list;
    }();
    return cases;
}

// Compares whole texts from the first row on: "Asset" gives the entity, while "asset" and the
// table name "ZASSET" give nothing.
std::optional<NewApplePhotosEntity> fromName(std::string_view text) {
    for (const auto& row : kRows)
        if (row.name == text)
            return row.entity;
    return std::nullopt;
}

// The inner object is made explicitly because a default json value is null, which decode would
// refuse.
nlohmann::json encode(NewApplePhotosEntity entity) {
    nlohmann::json json = nlohmann::json::object();
    json[std::string(name(entity))] = nlohmann::json::object();
    return json;
}

// The outer value must be an object, exactly one member name must be an entity's, and that member
// must hold an object. {"Asset": {}, "note": 1} gives Asset; {} and {"Asset": {}, "Album": {}} are
// refused.
NewApplePhotosEntity decode(const nlohmann::json& json) {
    static const std::string kInvalidKeys = "Invalid number of keys found, expected one.";
    if (!json.is_object())
        throw NewApplePhotosEntityDecodingError(kInvalidKeys);
    std::optional<NewApplePhotosEntity> found;
    const nlohmann::json* inner = nullptr;
    for (const auto& [key, value] : json.items()) {
        const auto entity = fromName(key);
        if (!entity)
            continue;
        if (found)
            throw NewApplePhotosEntityDecodingError(kInvalidKeys);
        found = entity;
        // items() yields references into the document, so the pointer still refers to the caller's
        // value after the loop.
        inner = &value;
    }
    if (!found)
        throw NewApplePhotosEntityDecodingError(kInvalidKeys);
    // Comes after the count, so {"Asset": 1, "Album": {}} is reported as a wrong number of keys,
    // not as a bad value. inner is set together with found and is not null here.
    if (!inner->is_object())
        throw NewApplePhotosEntityDecodingError("Expected an object for the entity " +
                                                std::string(name(*found)) + ".");
    return *found;
}

} // namespace new_apple_photos_entity

// MARK: Tables

namespace new_apple_photos_structure {

std::string_view tableName(NewApplePhotosStructure table) {
    return rowOf(table).table;
}

// The last template argument is the first raw value, which matches the enumeration's start at 1.
std::optional<NewApplePhotosStructure> fromRawValue(std::int64_t value) {
    return dense_enumeration::fromRawValue<NewApplePhotosStructure, count, 1>(value);
}

const std::array<NewApplePhotosStructure, count>& allCases() {
    static constexpr auto cases = dense_enumeration::allCases<NewApplePhotosStructure, count, 1>();
    return cases;
}

NewApplePhotosEntity entity(NewApplePhotosStructure table) {
    return rowOf(table).entity;
}

// Relies on both enumerations keeping the same order: Asset is 2, plus 1 gives 3, ZASSET. entity()
// leads back through the rows, whose order is checked at compile time.
NewApplePhotosStructure table(NewApplePhotosEntity entity) {
    return static_cast<NewApplePhotosStructure>(static_cast<int>(entity) + 1);
}

// Two separate try blocks keep the cases apart in the log: a failed existence check ends like a
// missing table at info level, a failed maximum at severe level. The caller gets nothing in both
// cases, as for an empty table, so an absent result does not prove that there are no rows.
std::optional<std::int64_t> lastLocalId(NewApplePhotosStructure table, Database& db) {
    const std::string name(tableName(table));
    bool exists = false;
    try {
        exists = db.tableExists(name);
    } catch (const std::exception&) {
        // A failing question counts as a missing table, and says so below.
    }
    if (!exists) {
        QUOR_CATALOG_LOG(LogLevel::info, kLastLocalId,
                         "DB table {} does not exist in this version of the Apple photos database.", name);
        return std::nullopt;
    }
    try {
        // max over no rows yields a single NULL, which comes back as nothing without a message.
        // For ZASSET the text is SELECT max(ZASSET.Z_PK) FROM ZASSET.
        return db.fetchValue<std::int64_t>(fmt::format("SELECT max({0}.Z_PK) FROM {0}", name));
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, kLastLocalId,
                         "lastLocalId can't be retreived for {}, due to the following error: {}", name,
                         failure.what());
        return std::nullopt;
    }
}

// A largest key of 41 gives 42. An empty table gives nothing and not 1, so the first key is the
// caller's choice. The number is not reserved: two calls without an insert between them give the
// same one.
std::optional<std::int64_t> nextLocalId(NewApplePhotosStructure table, Database& db) {
    if (const auto last = lastLocalId(table, db))
        return *last + 1;
    return std::nullopt;
}

const std::vector<const GenericEntityGeneratorProtocol*>& generatorTables() {
    static const std::vector<GeneratorTable> tables = [] {
        std::vector<GeneratorTable> list;
        for (const auto table : allCases())
            list.emplace_back(table);
        return list;
    }();
    // Addresses are taken only once the table list is complete, because a growing vector moves its
    // elements and would leave earlier pointers dangling. The list keeps ownership, so callers
    // must not delete what the pointers refer to.
    static const std::vector<const GenericEntityGeneratorProtocol*> pointers = [] {
        std::vector<const GenericEntityGeneratorProtocol*> list;
        for (const auto& table : tables)
            list.push_back(&table);
        return list;
    }();
    return pointers;
}

} // namespace new_apple_photos_structure

// MARK: Record conventions

namespace new_apple_photos::record {

void throwUndecodable(const Row& row, std::string_view column, std::string_view found) {
    throw DatabaseError(SQLITE_MISMATCH,
                        fmt::format("could not decode the required column {} from {} in the row ({})", column,
                                    found, row_decoding::columnList(row)),
                        row.sql());
}

// Has to skip the same columns as atPosition, which leaves its counter alone for an unselected
// one. With a required Z_PK, an unselected second and an optional third column, the list names the
// first and third, and the third is read from position 1.
std::string selectionList(std::span<const ColumnUse> uses) {
    std::string list;
    for (const auto& column : uses) {
        if (column.use == Use::unselected)
            continue;
        // Tests the text so far and not the index, so a leading unselected column leaves no stray
        // comma.
        if (!list.empty())
            list += ", ";
        list += column.name;
    }
    return list;
}

// SQL takes no parameter for a table or column name, so only the compared value is bound. Without
// ORDER BY, SQLite decides which of several matching rows comes back.
std::string filteredSelectSQL(std::string_view table, std::string_view selection, std::string_view column) {
    // Table and column are names of the column tables, constants of our code.
    return fmt::format("SELECT {} FROM {} WHERE {} = ? LIMIT 1", selection, table, column);
}

} // namespace new_apple_photos::record

// The operations every record declares (QUOR_PHOTOS_RECORD_DECLARATIONS), from its column table.
#define QUOR_PHOTOS_RECORD_NAME_CASE(Kind, Name, U)                                                          \
    case ColumnKey::Name:                                                                                    \
        return #Name;
#define QUOR_PHOTOS_RECORD_TEXT_CASE(Kind, Name, U)                                                          \
    if (text == #Name)                                                                                       \
        return ColumnKey::Name;
#define QUOR_PHOTOS_RECORD_BY_NAME(Kind, Name, U)                                                            \
    result.Name = record::byName<record::Kind, record::Use::U>(row, #Name);
// The expansions in one fromRow share the counter position, which atPosition advances for selected
// columns only. They must therefore run in column-table order, the order selectionList used.
#define QUOR_PHOTOS_RECORD_AT_POSITION(Kind, Name, U)                                                        \
    result.Name = record::atPosition<record::Kind, record::Use::U>(row, position, #Name);
// Columns::Name is the column's description, Name alone the record's field. The record:: prefix is
// needed because the member bind, in whose body this expands, would hide the helper of the same
// name.
#define QUOR_PHOTOS_RECORD_BIND(Kind, Name, U) record::bind(values, Columns::Name, Name);

// COLUMNS is itself a macro that applies the macro it is given to the record's columns. fromRow is
// no template, so both branches of its if constexpr are compiled for every record, and a field's
// kind and use must suit both helpers although one of them runs. columnName gives an empty text
// for a value that is no enumerator. fetchFirst compares with =, which in SQL is not true for
// NULL, so a NULL value finds no row.
#define QUOR_PHOTOS_RECORD_DEFINITIONS(Record, COLUMNS)                                                      \
    std::string_view Record::columnName(ColumnKey key) {                                                     \
        switch (key) { COLUMNS(QUOR_PHOTOS_RECORD_NAME_CASE) }                                               \
        return {};                                                                                           \
    }                                                                                                        \
    std::optional<Record::ColumnKey> Record::columnKey(std::string_view text) {                              \
        COLUMNS(QUOR_PHOTOS_RECORD_TEXT_CASE)                                                                \
        return std::nullopt;                                                                                 \
    }                                                                                                        \
    const std::string& Record::selectionSQL() {                                                              \
        static const std::string selection =                                                                 \
            reading == record::Reading::byName ? std::string("*") : record::selectionList(Columns::uses);    \
        return selection;                                                                                    \
    }                                                                                                        \
    Record Record::fromRow(const Row& row) {                                                                 \
        Record result;                                                                                       \
        if constexpr (reading == record::Reading::byName) {                                                  \
            COLUMNS(QUOR_PHOTOS_RECORD_BY_NAME)                                                              \
        } else {                                                                                             \
            int position = 0;                                                                                \
            COLUMNS(QUOR_PHOTOS_RECORD_AT_POSITION)                                                          \
        }                                                                                                    \
        return result;                                                                                       \
    }                                                                                                        \
    void Record::bind(RecordValues& values) const {COLUMNS(QUOR_PHOTOS_RECORD_BIND)} std::optional<Record>   \
    Record::fetchFirst(Database& db, ColumnKey column, const DatabaseValue& value) {                         \
        const std::string sql =                                                                              \
            record::filteredSelectSQL(databaseTableName, selectionSQL(), columnName(column));                \
        return db.fetchOne<Record>(sql, StatementArguments{value});                                          \
    }

namespace new_apple_photos {

// Each line must pass the same column table as the record's declaration in the header, or the
// definitions and the fields would disagree. The expansions belong in this namespace, where the
// short record:: prefix resolves. A record declared without a line here compiles, but fails to
// link once one of these members is used.
QUOR_PHOTOS_RECORD_DEFINITIONS(ZEXTENDEDATTRIBUTES, NEW_APPLE_PHOTOS_ZEXTENDEDATTRIBUTES_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZEDITEDIPTCATTRIBUTES, NEW_APPLE_PHOTOS_ZEDITEDIPTCATTRIBUTES_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZMOMENT, NEW_APPLE_PHOTOS_ZMOMENT_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZMOMENTLIST, NEW_APPLE_PHOTOS_ZMOMENTLIST_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZPERSON, NEW_APPLE_PHOTOS_ZPERSON_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZDETECTEDFACE, NEW_APPLE_PHOTOS_ZDETECTEDFACE_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZALBUMLIST, NEW_APPLE_PHOTOS_ZALBUMLIST_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZGENERICALBUM, NEW_APPLE_PHOTOS_ZGENERICALBUM_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZFILESYSTEMBOOKMARK, NEW_APPLE_PHOTOS_ZFILESYSTEMBOOKMARK_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZFILESYSTEMVOLUME, NEW_APPLE_PHOTOS_ZFILESYSTEMVOLUME_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZKEYWORD, NEW_APPLE_PHOTOS_ZKEYWORD_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZASSET, NEW_APPLE_PHOTOS_ZASSET_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZINTERNALRESOURCE, NEW_APPLE_PHOTOS_ZINTERNALRESOURCE_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZADDITIONALASSETATTRIBUTES,
                               NEW_APPLE_PHOTOS_ZADDITIONALASSETATTRIBUTES_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZUNIFORMTYPEIDENTIFIER, NEW_APPLE_PHOTOS_ZUNIFORMTYPEIDENTIFIER_COLUMNS)
QUOR_PHOTOS_RECORD_DEFINITIONS(ZUNMANAGEDADJUSTMENT, NEW_APPLE_PHOTOS_ZUNMANAGEDADJUSTMENT_COLUMNS)

} // namespace new_apple_photos

} // namespace quor
