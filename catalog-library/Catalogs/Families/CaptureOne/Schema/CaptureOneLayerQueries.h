#pragma once

// The joined reads of variants: ZVARIANTQUERY (the variants of still images or of movies) and
// ZVARIANTLAYERINFO (a layer with its variant and its metadata row). Neither has a table or is
// written.
//
// A joined row is split by position, not by name: its first columns are the layer table's, then the
// variant table's, then the metadata table's, as many of each as the table has in the open database
// (its live column list, so a catalog whose tables have columns the records do not declare still
// splits right). Each part is read by its record by name inside its own range, so the names the
// tables share (Z_PK, Z_ENT, ZINDEX, …) never mix.
//
// Both reads leave out variants whose image is in the trash, and count an image whose ZISTRASHED is
// NULL as not trashed and one whose ZEXP_FORMAT is NULL as a still image: such images are listed by
// every other read of the catalog, and their variants must not vanish. A variant whose image row is
// missing, or a layer whose variant row is missing, is left out. A layer without metadata row is
// delivered with an all-absent metadata record.
//
// Rows come in ascending ZVARIANT.Z_PK, the layers of one variant together. The streaming forms
// decode one row at a time and hand it over; no cursor outlives the call.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneColumns.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "database/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quor {

namespace capture_one_layer_queries {

// Column counts of the joined tables in one database, and where each record's columns lie in a row.
class RowSplit {
public:
    // Reads the live column lists of the tables (PRAGMA table_info).
    static RowSplit variantsOf(Database& db);
    static RowSplit layersOf(Database& db);

    // Checks that the row has as many columns as the tables together (DatabaseError otherwise) and
    // locates each record's columns in its range.
    void locate(const Row& row);
    bool isLocated() const { return _located; }

    ZVARIANTLAYER layer(const Row& row) const { return capture_one_schema::read<ZVARIANTLAYER>(row, _layer); }
    ZVARIANT variant(const Row& row) const { return capture_one_schema::read<ZVARIANT>(row, _variant); }
    ZVARIANTMETADATA metadata(const Row& row) const {
        return capture_one_schema::read<ZVARIANTMETADATA>(row, _metadata);
    }
    // The same into records that already hold values (see capture_one_schema::readInto): a record
    // read for many rows keeps the room of its texts.
    void readLayer(const Row& row, ZVARIANTLAYER& into) const {
        capture_one_schema::readInto(row, _layer, into);
    }
    void readVariant(const Row& row, ZVARIANT& into) const {
        capture_one_schema::readInto(row, _variant, into);
    }
    void readMetadata(const Row& row, ZVARIANTMETADATA& into) const {
        capture_one_schema::readInto(row, _metadata, into);
    }
    // The layer's Z_ENT, read alone, when the layer's required columns (Z_ENT, Z_PK, ZVARIANT) are all
    // there and read as numbers; nothing otherwise, and then layer() fails on the row.
    std::optional<std::int64_t> layerEntity(const Row& row) const;
    // The metadata's ZCONTENT_KEYWORDS, read alone as metadata() reads it.
    std::optional<std::string> metadataKeywords(const Row& row) const;

private:
    int _layerCount = 0;
    int _variantCount = 0;
    int _metadataCount = 0;
    bool _located = false;
    int _layerEntityColumn = -1;
    int _layerKeyColumn = -1;
    int _layerVariantColumn = -1;
    int _metadataKeywordsColumn = -1;
    capture_one_schema::ColumnPositions<ZVARIANTLAYER> _layer{};
    capture_one_schema::ColumnPositions<ZVARIANT> _variant{};
    capture_one_schema::ColumnPositions<ZVARIANTMETADATA> _metadata{};
};

template <class F, class V>
bool deliver(F& body, V&& value) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, V&&>, bool>) {
        return body(std::forward<V>(value));
    } else {
        body(std::forward<V>(value));
        return true;
    }
}

} // namespace capture_one_layer_queries

struct ZVARIANTQUERY {
    ZVARIANT variant;

    // The statement, not yet run (it binds nothing).
    static SQLLiteral request(VersionExpFormat format);
    // Every row, in ascending ZVARIANT.Z_PK. Throws DatabaseError.
    static std::vector<ZVARIANTQUERY> fetchAll(Database& db, VersionExpFormat format);
    // The number of rows the request yields.
    static std::int64_t fetchCount(Database& db, VersionExpFormat format);
    // Calls `body(ZVARIANTQUERY)` for each row, in the same order; `body` may return false to stop.
    template <class F>
    static void forEach(Database& db, VersionExpFormat format, F&& body) {
        auto split = capture_one_layer_queries::RowSplit::variantsOf(db);
        db.forEachRow(request(format), [&](const Row& row) {
            if (!split.isLocated())
                split.locate(row);
            return capture_one_layer_queries::deliver(body, ZVARIANTQUERY{split.variant(row)});
        });
    }

    bool operator==(const ZVARIANTQUERY&) const = default;
};

namespace capture_one_layer_queries {

// One row of the layer read, decoded part by part as asked: a reader that needs whole records of a
// few layers only reads the others' entity, variant and keywords alone. Valid only inside the call
// that hands it over.
class LayerRow {
public:
    LayerRow(const Row& row, const RowSplit& split) : _row(row), _split(split) {}

    std::optional<std::int64_t> layerEntity() const { return _split.layerEntity(_row); }
    ZVARIANTLAYER layer() const { return _split.layer(_row); }
    ZVARIANT variant() const { return _split.variant(_row); }
    ZVARIANTMETADATA metadata() const { return _split.metadata(_row); }
    void readLayer(ZVARIANTLAYER& into) const { _split.readLayer(_row, into); }
    void readVariant(ZVARIANT& into) const { _split.readVariant(_row, into); }
    void readMetadata(ZVARIANTMETADATA& into) const { _split.readMetadata(_row, into); }
    std::optional<std::string> metadataKeywords() const { return _split.metadataKeywords(_row); }

private:
    const Row& _row;
    const RowSplit& _split;
};

} // namespace capture_one_layer_queries

struct ZVARIANTLAYERINFO {
    ZVARIANTLAYER variantlayer;
    ZVARIANT variant;
    ZVARIANTMETADATA variantmetadata;

    // The layers of kind 18 and of 20 and above for still images, of 20 and above for movies.
    static SQLLiteral request(VersionExpFormat format);
    // The same for one image, its Z_PK bound.
    static SQLLiteral request(VersionExpFormat format, std::int64_t imagePK);

    // Every row, decoded; a row that cannot be decoded fails the whole fetch. Throws DatabaseError.
    static std::vector<ZVARIANTLAYERINFO> fetchAll(Database& db, VersionExpFormat format);
    static std::vector<ZVARIANTLAYERINFO> fetchAll(Database& db, VersionExpFormat format,
                                                   std::int64_t imagePK);

    // Calls `body(ZVARIANTLAYERINFO)` for each row as it is read; `body` may return false to stop. A
    // row that cannot be decoded throws at that row.
    template <class F>
    static void forEach(Database& db, VersionExpFormat format, F&& body) {
        forEachOf(db, request(format), std::forward<F>(body));
    }
    template <class F>
    static void forEach(Database& db, VersionExpFormat format, std::int64_t imagePK, F&& body) {
        forEachOf(db, request(format, imagePK), std::forward<F>(body));
    }

    // The same rows undecoded: calls `body(const capture_one_layer_queries::LayerRow&)` for each;
    // `body` may return false to stop.
    template <class F>
    static void forEachRow(Database& db, VersionExpFormat format, F&& body) {
        forEachRowOf(db, request(format), std::forward<F>(body));
    }
    template <class F>
    static void forEachRow(Database& db, VersionExpFormat format, std::int64_t imagePK, F&& body) {
        forEachRowOf(db, request(format, imagePK), std::forward<F>(body));
    }

    bool operator==(const ZVARIANTLAYERINFO&) const = default;

private:
    template <class F>
    static void forEachRowOf(Database& db, const SQLLiteral& request, F&& body) {
        auto split = capture_one_layer_queries::RowSplit::layersOf(db);
        db.forEachRow(request, [&](const Row& row) {
            if (!split.isLocated())
                split.locate(row);
            const capture_one_layer_queries::LayerRow layerRow(row, split);
            return capture_one_layer_queries::deliver(body, layerRow);
        });
    }
    template <class F>
    static void forEachOf(Database& db, const SQLLiteral& request, F&& body) {
        forEachRowOf(db, request, [&](const capture_one_layer_queries::LayerRow& row) {
            return capture_one_layer_queries::deliver(
                body, ZVARIANTLAYERINFO{row.layer(), row.variant(), row.metadata()});
        });
    }
};

} // namespace quor
