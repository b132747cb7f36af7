#pragma once

// The declarations of the Capture One tables, made from the same column tables (Columns/*.def) as the
// records, so that the records, the empty catalogs the writer copies and the catalogs the tests build
// cannot drift apart. Header-only and free of the rest of the library: the build tool that makes the
// empty catalogs includes it alone.
//
// Declared types follow the records' field types (integers and flags INTEGER, reals REAL, texts
// TEXT); Z_PK is the INTEGER PRIMARY KEY of every table that has one. No foreign keys and no
// triggers: the writer reserves a parent's identifier before it writes the parent's row. The indexes
// are ours, for the plans of our own reads; Capture One's own indexes are not known.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace quor::capture_one_schema {

enum class DeclaredType { integer, real, text };

template <class T>
constexpr DeclaredType declaredTypeOf() {
    static_assert(std::is_same_v<T, std::int64_t> || std::is_same_v<T, bool> || std::is_same_v<T, double> ||
                      std::is_same_v<T, std::string>,
                  "Capture One columns are integers, flags, reals or texts");
    if constexpr (std::is_same_v<T, double>)
        return DeclaredType::real;
    else if constexpr (std::is_same_v<T, std::string>)
        return DeclaredType::text;
    else
        return DeclaredType::integer;
}

constexpr bool isPrimaryKey(std::string_view column) {
    return column == "Z_PK";
}

// The text after the column's name in CREATE TABLE.
constexpr std::string_view declarationText(DeclaredType type, std::string_view column) {
    if (isPrimaryKey(column))
        return "INTEGER PRIMARY KEY";
    switch (type) {
    case DeclaredType::integer:
        return "INTEGER";
    case DeclaredType::real:
        return "REAL";
    case DeclaredType::text:
        return "TEXT";
    }
    return "";
}

struct ColumnDeclaration {
    std::string_view name;
    DeclaredType type;
};

struct TableDeclaration {
    std::string_view name;
    std::span<const ColumnDeclaration> columns;
};

struct IndexDeclaration {
    std::string_view name;
    std::string_view table;
    std::string_view column;
};

namespace declarations {

#define QUOR_CAPTURE_ONE_DECLARATION(name, type, ...) ColumnDeclaration{#name, declaredTypeOf<type>()},
#define QUOR_CAPTURE_ONE_UNMAPPED_DECLARATION(name, type) ColumnDeclaration{#name, declaredTypeOf<type>()},

// clang-format off
inline constexpr ColumnDeclaration ZDOCUMENTCONTENT[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZDOCUMENTCONTENTColumns.def"
};
inline constexpr ColumnDeclaration ZVERSIONINFO[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVERSIONINFOColumns.def"
};
inline constexpr ColumnDeclaration ZENTITIES[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZENTITIESColumns.def"
};
inline constexpr ColumnDeclaration KeysOnly[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/KeysOnlyColumns.def"
};
inline constexpr ColumnDeclaration ZCOLLECTION[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZCOLLECTIONColumns.def"
};
inline constexpr ColumnDeclaration ZKEYWORD[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZKEYWORDColumns.def"
};
inline constexpr ColumnDeclaration ZIMAGE[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEColumns.def"
};
inline constexpr ColumnDeclaration ZIMAGEINCOLLECTION[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONColumns.def"
};
inline constexpr ColumnDeclaration ZIMAGEINCOLLECTIONPROPERTIES[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONPROPERTIESColumns.def"
};
inline constexpr ColumnDeclaration ZPATHLOCATION[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZPATHLOCATIONColumns.def"
};
inline constexpr ColumnDeclaration ZSELECTEDVARIANTS[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#define CAPTURE_ONE_UNMAPPED_COLUMN QUOR_CAPTURE_ONE_UNMAPPED_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSELECTEDVARIANTSColumns.def"
};
inline constexpr ColumnDeclaration ZSTACK[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKColumns.def"
};
inline constexpr ColumnDeclaration ZSTACKIMAGELINK[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKIMAGELINKColumns.def"
};
inline constexpr ColumnDeclaration ZVARIANT[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTColumns.def"
};
inline constexpr ColumnDeclaration ZVARIANTLAYER[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTLAYERColumns.def"
};
inline constexpr ColumnDeclaration ZVARIANTMETADATA[] = {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_DECLARATION
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTMETADATAColumns.def"
};
// clang-format on

#undef QUOR_CAPTURE_ONE_UNMAPPED_DECLARATION
#undef QUOR_CAPTURE_ONE_DECLARATION

} // namespace declarations

// The tables of a Capture One catalog, in the order of CaptureOneStructure (CaptureOneEntity.h).
inline constexpr std::array<TableDeclaration, 19> tables{{
    {"ZDOCUMENTCONTENT", declarations::ZDOCUMENTCONTENT},
    {"ZVERSIONINFO", declarations::ZVERSIONINFO},
    {"ZENTITIES", declarations::ZENTITIES},
    {"ZCAPTUREPILOT", declarations::KeysOnly},
    {"ZCOLLECTION", declarations::ZCOLLECTION},
    {"ZENABLEDOUTPUTRECIPE", declarations::KeysOnly},
    {"ZKEYWORD", declarations::ZKEYWORD},
    {"ZIMAGE", declarations::ZIMAGE},
    {"ZIMAGEINCOLLECTION", declarations::ZIMAGEINCOLLECTION},
    {"ZIMAGEINCOLLECTIONPROPERTIES", declarations::ZIMAGEINCOLLECTIONPROPERTIES},
    {"ZPATHLOCATION", declarations::ZPATHLOCATION},
    {"ZPROCESSHISTORY", declarations::KeysOnly},
    {"ZSELECTEDVARIANTS", declarations::ZSELECTEDVARIANTS},
    {"ZSIDECAR", declarations::KeysOnly},
    {"ZSTACK", declarations::ZSTACK},
    {"ZSTACKIMAGELINK", declarations::ZSTACKIMAGELINK},
    {"ZVARIANT", declarations::ZVARIANT},
    {"ZVARIANTLAYER", declarations::ZVARIANTLAYER},
    {"ZVARIANTMETADATA", declarations::ZVARIANTMETADATA},
}};

// Our indexes, one per join or filter column of the reads: a variant's image, a layer's variant, a
// metadata row's layer, an image's folder, a collection's members and stacks, a stack's links, a
// collection's children.
inline constexpr std::array<IndexDeclaration, 8> indexes{{
    {"quor_ZVARIANT_ZIMAGE", "ZVARIANT", "ZIMAGE"},
    {"quor_ZVARIANTLAYER_ZVARIANT", "ZVARIANTLAYER", "ZVARIANT"},
    {"quor_ZVARIANTMETADATA_ZLAYER", "ZVARIANTMETADATA", "ZLAYER"},
    {"quor_ZIMAGE_ZIMAGELOCATION", "ZIMAGE", "ZIMAGELOCATION"},
    {"quor_ZIMAGEINCOLLECTION_ZCOLLECTION", "ZIMAGEINCOLLECTION", "ZCOLLECTION"},
    {"quor_ZSTACK_ZCOLLECTION", "ZSTACK", "ZCOLLECTION"},
    {"quor_ZSTACKIMAGELINK_ZSTACK", "ZSTACKIMAGELINK", "ZSTACK"},
    {"quor_ZCOLLECTION_ZPARENT", "ZCOLLECTION", "ZPARENT"},
}};

// The table of that exact name, or nullptr.
constexpr const TableDeclaration* table(std::string_view name) {
    for (const auto& declaration : tables) {
        if (declaration.name == name)
            return &declaration;
    }
    return nullptr;
}

// "CREATE TABLE <name> (<column> <type>, …)". The names are constants of this header.
inline std::string createTableSQL(std::string_view name, std::span<const ColumnDeclaration> columns) {
    std::string sql = "CREATE TABLE ";
    sql.append(name);
    sql.append(" (");
    bool first = true;
    for (const auto& column : columns) {
        if (!first)
            sql.append(", ");
        first = false;
        sql.append(column.name);
        sql.push_back(' ');
        sql.append(declarationText(column.type, column.name));
    }
    sql.push_back(')');
    return sql;
}

inline std::string createTableSQL(const TableDeclaration& declaration) {
    return createTableSQL(declaration.name, declaration.columns);
}

inline std::string createIndexSQL(const IndexDeclaration& index) {
    std::string sql = "CREATE INDEX ";
    sql.append(index.name);
    sql.append(" ON ");
    sql.append(index.table);
    sql.append(" (");
    sql.append(index.column);
    sql.push_back(')');
    return sql;
}

} // namespace quor::capture_one_schema
