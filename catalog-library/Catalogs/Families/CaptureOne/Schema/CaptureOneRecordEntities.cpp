/*
 * Supports the table records at three points: finding a row's columns and reporting those that are
 * missing or unreadable, building new layer rows, and listing a table's columns. The detail
 * functions take the row and a column name, and their failures leave as DatabaseError carrying the
 * row's SQL. The layer factories fill plain values without touching a database, so the caller
 * supplies every key.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"

#include "catalog-library/Catalogs/Model/RowDecodingTexts.h"

#include <fmt/format.h>

#include <sqlite3.h>

#include <type_traits>
#include <utility>

namespace quor {

namespace capture_one_schema {

// Returns a copy of the first match. Unlike findColumn, it has no fallback that ignores case.
std::optional<Column> columnNamed(std::span<const Column> columns, std::string_view name) {
    for (const auto& column : columns) {
        if (column.name == name)
            return column;
    }
    return std::nullopt;
}

namespace detail {

// Searches only [begin, end), so equal names elsewhere in a joined row are not seen. The caller
// keeps hint between calls: when fields are asked for in row order, each lookup costs one
// comparison. With Z_ENT at 0 and Z_PK at 1, a hint of 0 finds Z_ENT and becomes 1, which then
// finds Z_PK. A miss returns -1 and leaves hint as it was.
int findColumn(const Row& row, std::string_view name, int begin, int end, int& hint) {
    if (hint >= begin && hint < end && row.columnName(hint) == name)
        return hint++;
    for (int i = begin; i < end; ++i) {
        if (row.columnName(i) == name) {
            hint = i + 1;
            return i;
        }
    }
    // Runs after the whole range has failed to match exactly, so an exact name further right wins
    // over an earlier one that differs in case.
    for (int i = begin; i < end; ++i) {
        if (row_decoding::sameNameIgnoringASCIICase(row.columnName(i), name)) {
            hint = i + 1;
            return i;
        }
    }
    return -1;
}

void throwMissingColumn(const Row& row, std::string_view column) {
    throw DatabaseError(
        SQLITE_RANGE,
        fmt::format("no column named {} in the row ({})", column, row_decoding::columnList(row)), row.sql());
}

// Fetches the value again as a DatabaseValue, because the message names the storage class actually
// found beside the expected type.
void throwUnreadable(const Row& row, std::string_view column, std::string_view expected, int index) {
    const auto found = row.get<DatabaseValue>(index).storageClass();
    throw DatabaseError(SQLITE_MISMATCH,
                        fmt::format("could not decode {} from {} in column {} of the row ({})", expected,
                                    row_decoding::storedKind(found), column, row_decoding::columnList(row)),
                        row.sql());
}

} // namespace detail

namespace {

// What a column table's fourth value means in defaultLayer: a constant, absent, or an argument the
// operation sets afterwards.
struct LayerArgument {};
// Both names stand as bare words in the column table's fourth value, so defaultLayer must bring
// them into scope before including it.
constexpr LayerArgument argument{};
constexpr std::nullopt_t absent = std::nullopt;

// Accepts optional fields only; the constraint leaves LayerArgument to the overload below.
// Assigning absent clears the field.
template <class T, class V>
requires(!std::is_same_v<std::remove_cvref_t<V>, LayerArgument>) void setLayerDefault(std::optional<T>& field,
                                                                                      V&& value) {
    field = std::forward<V>(value);
}
// Takes a field of any type, so required keys that are not optional can be marked as arguments
// too.
template <class T>
void setLayerDefault(T&, LayerArgument) {}

} // namespace

} // namespace capture_one_schema

namespace {

// The path-component join of a folder root and a path below it.
std::string appendingPathComponent(std::string root, std::string_view component) {
    // Leading slashes go first, so "/Volumes/Disk/" and "/Photos" give "/Volumes/Disk/Photos". A
    // component of slashes alone counts as empty and returns the root unchanged.
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (component.empty())
        return root;
    // Stopping at one character keeps the root "/" intact: "/" and "a" give "/a". An empty root
    // gets no slash, leaving the component relative.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!root.empty() && root.back() != '/')
        root.push_back('/');
    root.append(component);
    return root;
}

} // namespace

std::string ZPATHLOCATION::description() const {
    if (!ZISRELATIVE)
        return "Undefined path";
    if (*ZISRELATIVE)
        return fmt::format("Relative Path={}", ZRELATIVEPATH.value_or("?"));
    // Without ZMACROOT the whole path becomes "?", even when ZRELATIVEPATH is present.
    const std::string path =
        ZMACROOT ? appendingPathComponent(*ZMACROOT, ZRELATIVEPATH ? std::string_view(*ZRELATIVEPATH) : "?")
                 : "?";
    return fmt::format("Absolute Path={} on volume:{}", path, ZVOLUME.value_or("?"));
}

ZVARIANTLAYER ZVARIANTLAYER::init(std::int64_t Z_ENT, std::int64_t Z_PK, std::int64_t ZMETADATA,
                                  std::int64_t ZVARIANT) {
    ZVARIANTLAYER layer;
    layer.Z_ENT = Z_ENT;
    layer.Z_PK = Z_PK;
    layer.ZMETADATA = ZMETADATA;
    layer.ZVARIANT = ZVARIANT;
    layer.ZCOLORCORRECTIONS = std::string();
    return layer;
}

ZVARIANTLAYER ZVARIANTLAYER::defaultLayer(std::int64_t Z_ENT, std::int64_t Z_PK, std::int64_t ZMETADATA,
                                          std::int64_t ZVARIANT, std::string filmCurve,
                                          std::string iccProfile) {
    using capture_one_schema::absent;
    using capture_one_schema::argument;
    ZVARIANTLAYER layer;
// Expands to one setLayerDefault call per column of the table.
#define CAPTURE_ONE_LAYER_COLUMN(name, type, presence, layerDefault)                                         \
    capture_one_schema::setLayerDefault(layer.name, layerDefault);
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTLAYERColumns.def"
    // These fields are set after the table's defaults, so the caller's values are the ones that
    // remain.
    layer.Z_ENT = Z_ENT;
    layer.Z_PK = Z_PK;
    layer.ZMETADATA = ZMETADATA;
    layer.ZVARIANT = ZVARIANT;
    layer.ZFILMCURVE = std::move(filmCurve);
    layer.ZICCPROFILE = std::move(iccProfile);
    return layer;
}

namespace capture_one_structure {

// The spans view static constexpr arrays, so they stay valid after the call. A table without a
// case here answers an empty span, with no error.
std::span<const Column> recordColumns(CaptureOneStructure table) {
    using S = CaptureOneStructure;
    switch (table) {
    case S::S_ZCOLLECTION:
        return ZCOLLECTION::Columns::all;
    case S::S_ZKEYWORD:
        return ZKEYWORD::Columns::all;
    case S::S_ZIMAGE:
        return ZIMAGE::Columns::all;
    case S::S_ZIMAGEINCOLLECTION:
        return ZIMAGEINCOLLECTION::Columns::all;
    case S::S_ZPATHLOCATION:
        return ZPATHLOCATION::Columns::all;
    case S::S_ZSTACK:
        return ZSTACK::Columns::all;
    case S::S_ZSTACKIMAGELINK:
        return ZSTACKIMAGELINK::Columns::all;
    case S::S_ZVARIANT:
        return ZVARIANT::Columns::all;
    case S::S_ZVARIANTLAYER:
        return ZVARIANTLAYER::Columns::all;
    case S::S_ZVARIANTMETADATA:
        return ZVARIANTMETADATA::Columns::all;
    default:
        return {};
    }
}

} // namespace capture_one_structure

} // namespace quor
