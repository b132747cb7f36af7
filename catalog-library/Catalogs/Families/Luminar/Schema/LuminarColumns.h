#pragma once

// The shapes of the Luminar catalog tables that have records, from their column tables: each table's
// columns are listed once, in `<Table>Columns.def`, as
//
//     LUMINAR_COLUMN(name, C++ type, presence)
//
// and everything that names those columns expands from that one list: the record structs, their
// column lists, decoders and encoders (LuminarRecords.h), the CREATE TABLE texts of the empty
// catalogs the writer copies (built by the host tool build-empty-luminar-catalog, which includes only
// this header), and the tables of the test catalogs. So the code, the templates and the test catalogs
// cannot disagree on a column.
//
// The presence of a column:
//   required   the field holds the value; a NULL cannot be decoded (the row fails, naming the column)
//   optional   the field is a std::optional; NULL is absent
//   defaulted  the field holds the value; NULL reads the record's `defaultOf_<column>`
//   ignored    never read (the table may lack it); decoding gives the record's `defaultOf_<column>`
// Every column is written by an insert, whatever its presence.
//
// The C++ types are std::int64_t (integer columns, flags kept as the stored integer), bool (flags read
// as true for any non-zero integer), double and std::string. `_id_int_64` is the row identifier of
// every table that has one, declared INTEGER PRIMARY KEY.
//
// This header uses only the standard library: the host tool is built before anything else.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace quor::luminar_columns {

enum class Presence { required, optional, defaulted, ignored };

template <class T, Presence P>
using FieldType = std::conditional_t<P == Presence::optional, std::optional<T>, T>;

// The declared SQL type of a column of C++ type T.
template <class T>
constexpr std::string_view sqlType() {
    if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool>)
        return "INTEGER";
    else if constexpr (std::is_same_v<T, double>)
        return "REAL";
    else {
        static_assert(std::is_same_v<T, std::string>, "Luminar columns are integers, flags, reals or texts");
        return "TEXT";
    }
}

constexpr bool isRowIdentifier(std::string_view column) {
    return column == "_id_int_64";
}

struct ColumnShape {
    std::string_view name;
    std::string_view sqlType;
    Presence presence;
    // The row identifier (INTEGER PRIMARY KEY).
    bool primaryKey;
};

struct TableShape {
    std::string_view name;
    std::span<const ColumnShape> columns;
};

#define LUMINAR_COLUMN(name, type, presence)                                                                 \
    ColumnShape{#name, ::quor::luminar_columns::sqlType<type>(), Presence::presence,                         \
                ::quor::luminar_columns::isRowIdentifier(#name)},

inline constexpr ColumnShape volumesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/VolumesColumns.def"
};
inline constexpr ColumnShape pathsColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsColumns.def"
};
inline constexpr ColumnShape refFoldersColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFoldersColumns.def"
};
inline constexpr ColumnShape refFolderSystemColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFolderSystemColumns.def"
};
inline constexpr ColumnShape filtersColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersColumns.def"
};
inline constexpr ColumnShape filterAttributeColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterAttributeColumns.def"
};
inline constexpr ColumnShape filtersImagesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersImagesColumns.def"
};
inline constexpr ColumnShape filterSystemColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterSystemColumns.def"
};
inline constexpr ColumnShape pathsImagesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsImagesColumns.def"
};
inline constexpr ColumnShape settingsColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/SettingsColumns.def"
};
inline constexpr ColumnShape imagesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImagesColumns.def"
};
inline constexpr ColumnShape imageExivAttributesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageExivAttributesColumns.def"
};
inline constexpr ColumnShape imageUserAttributesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageUserAttributesColumns.def"
};
inline constexpr ColumnShape imgHistoryStatesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImgHistoryStatesColumns.def"
};
inline constexpr ColumnShape imageHistoryStateProxyColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageHistoryStateProxyColumns.def"
};
inline constexpr ColumnShape migratedImagesColumns[] = {
#include "catalog-library/Catalogs/Families/Luminar/Schema/MigratedImagesColumns.def"
};

#undef LUMINAR_COLUMN

inline constexpr TableShape volumes{"volumes", volumesColumns};
inline constexpr TableShape paths{"paths", pathsColumns};
inline constexpr TableShape reffolders{"reffolders", refFoldersColumns};
inline constexpr TableShape reffolder_system{"reffolder_system", refFolderSystemColumns};
inline constexpr TableShape filters{"filters", filtersColumns};
inline constexpr TableShape filter_attribute{"filter_attribute", filterAttributeColumns};
inline constexpr TableShape filters_images{"filters_images", filtersImagesColumns};
inline constexpr TableShape filter_system{"filter_system", filterSystemColumns};
inline constexpr TableShape paths_images{"paths_images", pathsImagesColumns};
inline constexpr TableShape settings{"settings", settingsColumns};
inline constexpr TableShape images{"images", imagesColumns};
inline constexpr TableShape image_exiv_attributes{"image_exiv_attributes", imageExivAttributesColumns};
inline constexpr TableShape image_user_attributes{"image_user_attributes", imageUserAttributesColumns};
inline constexpr TableShape img_history_states{"img_history_states", imgHistoryStatesColumns};
inline constexpr TableShape image_history_state_proxy{"image_history_state_proxy",
                                                      imageHistoryStateProxyColumns};
// The one table of the migration database.
inline constexpr TableShape migrated_images{"migrated_images", migratedImagesColumns};

// Every table with a record: the fifteen of the catalog, then the migration database's.
inline constexpr std::array<const TableShape*, 16> recordTables{&volumes,
                                                                &paths,
                                                                &reffolders,
                                                                &reffolder_system,
                                                                &filters,
                                                                &filter_attribute,
                                                                &filters_images,
                                                                &filter_system,
                                                                &paths_images,
                                                                &settings,
                                                                &images,
                                                                &image_exiv_attributes,
                                                                &image_user_attributes,
                                                                &img_history_states,
                                                                &image_history_state_proxy,
                                                                &migrated_images};

// The shape of the table of that name; nullptr for a table without record.
inline const TableShape* findRecordTable(std::string_view name) {
    for (const TableShape* table : recordTables)
        if (table->name == name)
            return table;
    return nullptr;
}

// A name in double quotes (the names here are constants of our code).
inline std::string quotedName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// The definition of one column in CREATE TABLE: `"name" TYPE`, `"_id_int_64" INTEGER PRIMARY KEY`.
inline std::string columnDefinition(const ColumnShape& column) {
    std::string text = quotedName(column.name) + " " + std::string(column.sqlType);
    if (column.primaryKey)
        text += " PRIMARY KEY";
    return text;
}

// "CREATE TABLE "<table>" (<columns in order>[, <extra columns>])": the table as the templates
// declare it. `extraColumns` are further column definitions of columns the record does not carry.
// Nothing is NOT NULL: what Luminar itself declares is not known, and the decoders already refuse a
// NULL where a value is needed.
inline std::string createTableSQL(const TableShape& table, std::string_view extraColumns = {}) {
    std::string sql = "CREATE TABLE " + quotedName(table.name) + " (";
    bool first = true;
    for (const ColumnShape& column : table.columns) {
        if (!first)
            sql += ", ";
        first = false;
        sql += columnDefinition(column);
    }
    if (!extraColumns.empty()) {
        sql += ", ";
        sql += extraColumns;
    }
    sql += ')';
    return sql;
}

} // namespace quor::luminar_columns
