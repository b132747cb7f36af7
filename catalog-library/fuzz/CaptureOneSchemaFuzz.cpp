// A Capture One catalog of the test kit whose columns take arbitrary values of any storage class
// (integers, reals, texts, blobs, NULL, in any column, keys included), read by every statement of the
// reader and through every record and joined read. A read may fail with a database error (a required
// column that holds no number, a key that is not an integer); it must never crash, read out of
// bounds or hit undefined behaviour.
//
// Input: a list of edits, each a table byte, a column byte, a row byte, a storage-class byte and the
// value (8 bytes for a number; a length byte and that many bytes for a text or blob).

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"

#include <fmt/format.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quor;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    bool empty() const { return _offset >= _size; }
    std::uint8_t byte() { return empty() ? 0 : _data[_offset++]; }
    std::uint64_t word() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | byte();
        return value;
    }
    std::string text() {
        std::string result;
        for (std::size_t length = byte(); length > 0 && !empty(); --length)
            result.push_back(static_cast<char>(byte()));
        return result;
    }
    DatabaseValue value() {
        switch (byte() % 5) {
        case 0:
            return DatabaseValue();
        case 1:
            return DatabaseValue(static_cast<std::int64_t>(word()));
        case 2: {
            const auto bits = word();
            double real = 0;
            std::memcpy(&real, &bits, sizeof real);
            return DatabaseValue(real);
        }
        case 3:
            return DatabaseValue(text());
        default: {
            const auto bytes = text();
            return DatabaseValue(Bytes(bytes.begin(), bytes.end()));
        }
        }
    }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _offset = 0;
};

void seed(testing::CaptureOneRows& rows) {
    rows.addStandardRows();
    const auto outside = rows.addPathLocation("/Volumes/Photos", "2021");
    const auto inside = rows.addRelativePathLocation("Capture");
    const auto raw = rows.addImage("IMG_0001.CR2", outside, "RAW");
    const auto movie = rows.addImage("MOV_0002.MOV", inside, "MOVIE");
    const auto jpeg = rows.addImage("IMG_0003.JPG", inside, "JPEG");
    rows.addVariant(raw, 127);
    rows.addVariant(raw, 255);
    rows.addVariant(movie);
    rows.addVariant(jpeg);
    const auto album = rows.addCollection(CaptureOneEntity::AlbumCollection, "Trip", 1, 5);
    rows.addCollection(CaptureOneEntity::AlbumCollection, "Monday", 3, 6);
    rows.addMembership(album, raw, CaptureOneLibraryVersion::v21);
    rows.addMembership(album, jpeg, CaptureOneLibraryVersion::v20);
    rows.addKeyword("Places", rows.addKeyword("World"));
}

// Every column of every row read in every form a decoder uses.
void readEveryColumn(Database& db, std::string_view sql, const StatementArguments& arguments) {
    db.forEachRow(sql, arguments, [](const Row& row) {
        for (int i = 0; i < row.count(); ++i) {
            (void)row.get<std::optional<std::int64_t>>(i);
            (void)row.get<std::optional<double>>(i);
            (void)row.get<std::optional<bool>>(i);
            (void)row.get<std::optional<std::string>>(i);
            (void)row.get<DatabaseValue>(i);
        }
    });
}

// The seeded catalog as SQLite's bytes, made once: every input starts from a fresh copy of it.
const std::vector<unsigned char>& seededImage() {
    static const auto image = [] {
        testing::CaptureOneRows rows(Database::inMemoryPath, {}, false);
        seed(rows);
        sqlite3_int64 size = 0;
        unsigned char* bytes = sqlite3_serialize(rows.db().handle(), "main", &size, 0);
        std::vector<unsigned char> copy(bytes, bytes + size);
        sqlite3_free(bytes);
        return copy;
    }();
    return image;
}

void restore(Database& db) {
    const auto& image = seededImage();
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    std::memcpy(buffer, image.data(), image.size());
    const auto size = static_cast<sqlite3_int64>(image.size());
    if (sqlite3_deserialize(db.handle(), "main", buffer, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
        std::abort();
}

template <class R, class F>
void readRecords(Database& db, F&& use) {
    try {
        for (const auto& record : db.fetchAll<R>())
            use(record);
    } catch (const DatabaseError&) {
        // A required column without a number: the fetch refuses the table.
    }
}

template <class F>
void guarded(F&& read) {
    try {
        read();
    } catch (const DatabaseError&) {
        // Refused as a whole, as a read of damaged data must be.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    Database db(Database::inMemoryPath);
    restore(db);

    for (int edits = 0; edits < 64 && !input.empty(); ++edits) {
        const auto& table = capture_one_schema::tables[input.byte() % capture_one_schema::tables.size()];
        const auto& column = table.columns[input.byte() % table.columns.size()];
        const int row = input.byte() % 4;
        const auto value = input.value();
        guarded([&] {
            db.execute(
                fmt::format("UPDATE {0} SET {1} = ? WHERE rowid = (SELECT rowid FROM {0} LIMIT 1 OFFSET ?)",
                            table.name, column.name),
                {value, row});
        });
    }

    for (const auto query : capture_one_sql_query::allCases()) {
        StatementArguments arguments;
        if (query == CaptureOneSQLQuery::AlbumCount) {
            arguments = capture_one_sql_query::albumCountArguments();
        } else {
            for (int i = 0; i < capture_one_sql_query::argumentCount(query); ++i)
                arguments.append(static_cast<std::int64_t>(i + 1));
        }
        guarded([&] { readEveryColumn(db, capture_one_sql_query::rawValue(query), arguments); });
    }

    readRecords<ZIMAGE>(
        db, [](const ZIMAGE& image) { (void)capture_one_entity::fromRawValue(image.Z_ENT.value_or(0)); });
    readRecords<ZPATHLOCATION>(db, [](const ZPATHLOCATION& location) { (void)location.description(); });
    readRecords<ZVARIANT>(db, [](const ZVARIANT&) {});
    readRecords<ZVARIANTMETADATA>(db, [](const ZVARIANTMETADATA& metadata) {
        (void)capture_one_color_tag::photoColorTag(metadata.ZCOLOR_TAG_INDEX);
    });
    readRecords<ZVARIANTLAYER>(
        db, [](const ZVARIANTLAYER& layer) { (void)capture_one_entity::fromRawValue(layer.Z_ENT); });
    readRecords<ZCOLLECTION>(db, [](const ZCOLLECTION&) {});
    readRecords<ZKEYWORD>(db, [](const ZKEYWORD&) {});
    readRecords<ZSTACK>(db, [](const ZSTACK&) {});
    readRecords<ZSTACKIMAGELINK>(db, [](const ZSTACKIMAGELINK&) {});
    readRecords<ZIMAGEINCOLLECTION>(db, [](const ZIMAGEINCOLLECTION&) {});
    readRecords<ZIMAGEINCOLLECTIONPROPERTIES>(db, [](const ZIMAGEINCOLLECTIONPROPERTIES&) {});
    readRecords<ZSELECTEDVARIANTS>(db, [](const ZSELECTEDVARIANTS&) {});

    for (const auto format : {VersionExpFormat::OTHER, VersionExpFormat::MOVIE}) {
        guarded([&] { (void)ZVARIANTQUERY::fetchAll(db, format); });
        guarded([&] { (void)ZVARIANTQUERY::fetchCount(db, format); });
        guarded([&] { (void)ZVARIANTLAYERINFO::fetchAll(db, format); });
        for (std::int64_t image = 1; image <= 3; ++image)
            guarded([&] { (void)ZVARIANTLAYERINFO::fetchAll(db, format, image); });
    }
    for (const auto table : capture_one_structure::allCases())
        guarded([&] { (void)capture_one_structure::lastLocalId(table, db); });
    return 0;
}
