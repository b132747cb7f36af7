// Fills the image, attribute, volume and path tables of a Luminar catalog (in memory, as the test kit
// declares them) with values of every storage class taken from the input, then reads them with every
// record: each row decodes or fails alone, naming one of its table's columns; a decoded record written
// again reads back equal; the folders helper and the volumes read what decoded.
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarMetadataValuesHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/fuzz/LuminarFuzzInput.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "database/Database.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace quor;

using luminar_fuzz::fill;
using luminar_fuzz::Input;

// The two databases of every run, made once and emptied before each run.
Database& emptied(std::unique_ptr<Database>& slot) {
    if (!slot) {
        slot = std::make_unique<Database>(Database::inMemoryPath);
        luminar_fixture::createRecordTables(*slot);
    }
    for (const auto* table : luminar_columns::recordTables)
        if (table != &luminar_columns::migrated_images)
            slot->execute("DELETE FROM " + luminar_columns::quotedName(table->name));
    return *slot;
}

template <class R>
std::vector<R> check(Database& db, Database& again) {
    const auto rows = db.fetchValue<std::int64_t>("SELECT count(*) FROM " +
                                                  luminar_columns::quotedName(R::databaseTableName));
    auto fetched = luminar_records::fetch<R>(db);
    if (static_cast<std::int64_t>(fetched.records.size() + fetched.failures.size()) != rows.value_or(0))
        std::abort();
    for (const auto& failure : fetched.failures) {
        bool named = false;
        for (const auto& column : R::Columns::all)
            named = named || failure.column() == column.name;
        if (!named || failure.table() != R::databaseTableName)
            std::abort();
    }
    // What decoded is written again and reads back equal.
    for (const auto& record : fetched.records) {
        try {
            again.insert(record);
        } catch (const DatabaseError&) {
            // Two rows of one identifier cannot both be kept: by name the table had none, so this is
            // only the case for tables whose rows carry no key of their own.
            continue;
        }
    }
    const auto back = luminar_records::fetch<R>(again);
    if (!back.failures.empty())
        std::abort();
    for (const auto& record : back.records) {
        bool found = false;
        for (const auto& original : fetched.records)
            found = found || original == record;
        if (!found)
            std::abort();
    }
    return std::move(fetched.records);
}

// The folders helper reads through anything with read(body).
struct DirectReader {
    Database& db;
    void read(const std::function<void(Database&)>& body) { body(db); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Database> filled;
    static std::unique_ptr<Database> rewritten;
    Input input(data, size);
    Database& db = emptied(filled);
    Database& again = emptied(rewritten);
    for (const auto* table :
         {&luminar_columns::images, &luminar_columns::image_user_attributes,
          &luminar_columns::image_exiv_attributes, &luminar_columns::volumes, &luminar_columns::paths,
          &luminar_columns::reffolders, &luminar_columns::paths_images})
        fill(db, *table, input);

    check<LuminarImages>(db, again);
    check<LuminarImageUserAttributes>(db, again);
    check<LuminarExifMetadata>(db, again);
    check<LuminarPath>(db, again);
    check<LuminarRefFolder>(db, again);
    check<LuminarPathsImages>(db, again);
    for (const auto& volume : check<LuminarVolume>(db, again))
        (void)LuminarFileVolume::make(volume);

    DirectReader reader{db};
    LuminarCatalogMetadataValuesHelper helper;
    helper.load(reader);
    for (const auto& path : helper._masterPaths)
        if (path.empty() || path.front() != '/')
            std::abort();
    return 0;
}
