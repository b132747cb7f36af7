/*
 * Builds the SQL for the variant and layer reads and cuts each joined row back into its records.
 * The statements share their format and trash conditions, so both reads select images alike. A
 * RowSplit first takes column counts from the open database, then turns them into ranges and
 * column positions when locate() sees a row; reading values relies on that second step. The
 * fetchAll functions collect what the streaming forms deliver.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"

#include <fmt/format.h>

#include <sqlite3.h>

#include <string>

namespace quor {

namespace {

constexpr std::string_view kVariantTable = "ZVARIANT";
constexpr std::string_view kLayerTable = "ZVARIANTLAYER";
constexpr std::string_view kMetadataTable = "ZVARIANTMETADATA";

// The image conditions of both reads. A NULL format is a still image and a NULL trash flag is not
// trashed; the image row itself must exist (the joins are inner).
constexpr std::string_view kStillImage = "IFNULL(ZIMAGE.ZEXP_FORMAT, '') != 'MOVIE'";
// Needs no IFNULL: comparing NULL with 'MOVIE' gives NULL, which WHERE does not accept, so the row
// drops out. The still image condition would lose the same row without its IFNULL. Together the
// two put each image in exactly one format.
constexpr std::string_view kMovie = "ZIMAGE.ZEXP_FORMAT = 'MOVIE'";
constexpr std::string_view kNotTrashed = "IFNULL(ZIMAGE.ZISTRASHED, 0) = false";

std::string_view formatCondition(VersionExpFormat format) {
    return format == VersionExpFormat::MOVIE ? kMovie : kStillImage;
}

std::string layerRequestText(VersionExpFormat format, bool oneImage) {
    const bool movie = format == VersionExpFormat::MOVIE;
    // The order of the three column groups is the one locate() assumes: layer, variant, metadata.
    // ZIMAGE serves the conditions only; selecting its columns too would make the column count
    // check fail.
    std::string sql = "SELECT\nZVARIANTLAYER.*,\nZVARIANT.*,\nZVARIANTMETADATA.*\n"
                      "FROM ZVARIANTLAYER\n"
                      "JOIN ZVARIANT ON ZVARIANTLAYER.ZVARIANT = ZVARIANT.Z_PK\n"
                      "LEFT JOIN ZVARIANTMETADATA ON ZVARIANTLAYER.ZMETADATA = ZVARIANTMETADATA.Z_PK\n"
                      "JOIN ZIMAGE ON ZVARIANT.ZIMAGE = ZIMAGE.Z_PK\n";
    sql += fmt::format("WHERE {}\n", formatCondition(format));
    // The only placeholder of the statement, added just when the caller has a key to bind to it.
    if (oneImage)
        sql += "AND ZIMAGE.Z_PK = ?\n";
    sql += fmt::format("AND {}\n", kNotTrashed);
    // By CaptureOneEntity, 18 is VariantDefaultLayer and 20 VariantCombinedLayer, so 17 and 19 are
    // left out for both formats. The parentheses matter: AND binds tighter than OR, and without
    // them a layer of kind 18 would pass whatever its image's format, key or trash flag.
    sql += movie ? "AND ZVARIANTLAYER.Z_ENT >= 20\n"
                 : "AND ( ZVARIANTLAYER.Z_ENT >= 20 OR ZVARIANTLAYER.Z_ENT == 18)\n";
    // Keeps the layers of one variant adjacent, but sets no order among them.
    sql += "ORDER BY ZVARIANT.Z_PK";
    return sql;
}

int columnCount(Database& db, std::string_view table) {
    return static_cast<int>(db.columnNames(table).size());
}

} // namespace

namespace capture_one_layer_queries {

// The layer and metadata counts stay 0, so their ranges are empty and the variant's columns start
// at 0.
RowSplit RowSplit::variantsOf(Database& db) {
    RowSplit split;
    split._variantCount = columnCount(db, kVariantTable);
    return split;
}

RowSplit RowSplit::layersOf(Database& db) {
    RowSplit split;
    split._layerCount = columnCount(db, kLayerTable);
    split._variantCount = columnCount(db, kVariantTable);
    split._metadataCount = columnCount(db, kMetadataTable);
    return split;
}

// Each range starts where the one before ends. With 40, 30 and 50 columns, the layer has 0 to 39,
// the variant 40 to 69 and the metadata 70 to 119, and the row must have 120.
void RowSplit::locate(const Row& row) {
    const int variantStart = _layerCount;
    const int metadataStart = variantStart + _variantCount;
    const int end = metadataStart + _metadataCount;
    // A different count would shift the later ranges, and a name the tables share, such as Z_PK,
    // could then be read from the wrong table.
    if (row.count() != end) {
        throw DatabaseError(SQLITE_MISMATCH,
                            fmt::format("the row has {} columns where its tables have {} ({}, {} and {})",
                                        row.count(), end, _layerCount, _variantCount, _metadataCount),
                            row.sql());
    }
    _layer = capture_one_schema::locate<ZVARIANTLAYER>(row, 0, variantStart);
    _variant = capture_one_schema::locate<ZVARIANT>(row, variantStart, metadataStart);
    _metadata = capture_one_schema::locate<ZVARIANTMETADATA>(row, metadataStart, end);
    // Found as the record's own look-up finds them, inside the same ranges.
    const auto find = [&](std::string_view name, int begin, int stop) {
        // Every search starts with a fresh hint at its own range's beginning, so none depends on
        // the search before it.
        int hint = begin;
        return capture_one_schema::detail::findColumn(row, name, begin, stop, hint);
    };
    _layerEntityColumn = find(ZVARIANTLAYER::Columns::Z_ENT.name, 0, variantStart);
    _layerKeyColumn = find(ZVARIANTLAYER::Columns::Z_PK.name, 0, variantStart);
    _layerVariantColumn = find(ZVARIANTLAYER::Columns::ZVARIANT.name, 0, variantStart);
    _metadataKeywordsColumn = find(ZVARIANTMETADATA::Columns::ZCONTENT_KEYWORDS.name, metadataStart, end);
    // Set last, so a throw above leaves the split unlocated. The streaming loops test it on each
    // row and locate only once, since all rows of a statement have the same columns.
    _located = true;
}

std::optional<std::int64_t> RowSplit::layerEntity(const Row& row) const {
    if (_layerEntityColumn < 0 || _layerKeyColumn < 0 || _layerVariantColumn < 0)
        return std::nullopt;
    // The key and the variant are read only as a check: their values are dropped, but without them
    // the entity is withheld too.
    if (!row.get<std::optional<std::int64_t>>(_layerKeyColumn) ||
        !row.get<std::optional<std::int64_t>>(_layerVariantColumn))
        return std::nullopt;
    return row.get<std::optional<std::int64_t>>(_layerEntityColumn);
}

// A missing column, a NULL value and a layer without metadata row all give nothing, and the caller
// cannot tell them apart.
std::optional<std::string> RowSplit::metadataKeywords(const Row& row) const {
    if (_metadataKeywordsColumn < 0)
        return std::nullopt;
    return row.get<std::optional<std::string>>(_metadataKeywordsColumn);
}

} // namespace capture_one_layer_queries

SQLLiteral ZVARIANTQUERY::request(VersionExpFormat format) {
    return SQLLiteral(fmt::format("SELECT\nZVARIANT.*\n"
                                  "FROM ZVARIANT\n"
                                  "JOIN ZIMAGE ON ZVARIANT.ZIMAGE = ZIMAGE.Z_PK\n"
                                  "WHERE {} AND {}\n"
                                  "ORDER BY ZVARIANT.Z_PK",
                                  formatCondition(format), kNotTrashed));
}

std::vector<ZVARIANTQUERY> ZVARIANTQUERY::fetchAll(Database& db, VersionExpFormat format) {
    std::vector<ZVARIANTQUERY> rows;
    // The callback returns nothing, which deliver() takes as a wish to go on, so the read runs to
    // the last row.
    forEach(db, format, [&](ZVARIANTQUERY row) { rows.push_back(std::move(row)); });
    return rows;
}

// Wrapping the request itself keeps the count in step with its joins and conditions. No row is
// decoded, so a row on which fetchAll would throw is still counted.
std::int64_t ZVARIANTQUERY::fetchCount(Database& db, VersionExpFormat format) {
    const auto statement = request(format);
    return db.fetchValue<std::int64_t>("SELECT count(*) FROM (" + statement.sql + ")", statement.arguments)
        .value_or(0);
}

SQLLiteral ZVARIANTLAYERINFO::request(VersionExpFormat format) {
    return SQLLiteral(layerRequestText(format, false));
}

// The key narrows the read without replacing the other conditions: a movie's key asked for as a
// still image, or the key of a trashed image, yields no rows.
SQLLiteral ZVARIANTLAYERINFO::request(VersionExpFormat format, std::int64_t imagePK) {
    return SQLLiteral(layerRequestText(format, true), StatementArguments{imagePK});
}

std::vector<ZVARIANTLAYERINFO> ZVARIANTLAYERINFO::fetchAll(Database& db, VersionExpFormat format) {
    std::vector<ZVARIANTLAYERINFO> rows;
    forEach(db, format, [&](ZVARIANTLAYERINFO row) { rows.push_back(std::move(row)); });
    return rows;
}

std::vector<ZVARIANTLAYERINFO> ZVARIANTLAYERINFO::fetchAll(Database& db, VersionExpFormat format,
                                                           std::int64_t imagePK) {
    std::vector<ZVARIANTLAYERINFO> rows;
    forEach(db, format, imagePK, [&](ZVARIANTLAYERINFO row) { rows.push_back(std::move(row)); });
    return rows;
}

} // namespace quor
