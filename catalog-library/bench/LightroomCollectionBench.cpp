// One Lightroom collection of 100,000 members written by its task (collection, label, counter, and a
// membership row with its change counter per member, each id from the export's generator, each
// member looked up in the coordinator), against the same rows inserted by a bare loop of two prepared
// statements through SQLite's C interface. Both run in one transaction on a fresh copy of the
// prepared empty catalog; the copy is made outside the timing.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRCollectionCreationTask.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

constexpr std::int64_t kMembers = 100'000;

struct Fixture {
    fs::path folder;
    fs::path templateFile;
    std::shared_ptr<AdobeLREntityGenerator> generator;

    Fixture() {
        folder = fs::temp_directory_path() / ("lr-collection-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const auto options =
            LightroomCatalogCreatorOptions::make("Bench", LRLibraryVersion::v10, folder.string());
        LightroomCatalogCreator creator(options);
        creator.prepare();
        templateFile = *creator.databaseURL();
        generator = creator.entityGenerator();
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path freshCopy() const {
        const auto copy = folder / "run.lrcat";
        fs::remove(copy);
        fs::copy_file(templateFile, copy);
        return copy;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CollectionTask(benchmark::State& state) {
    auto& f = fixture();
    auto coordinator = ConversionCoordinator::make(nullptr, nullptr);
    auto album = std::make_shared<LightroomAlbumDefinition>(
        std::make_shared<AdobeLREntity>(*f.generator->createEntity("bench", "__Collections__")), "bench",
        "Bench", PhotoColorTag::green);
    for (std::int64_t i = 0; i < kMembers; ++i) {
        const std::string uuid = "v" + std::to_string(i);
        album->appendVersionUuid(uuid);
        coordinator->registerRowId(uuid, std::int64_t{1'000'000 + i});
    }
    coordinator->registerAlbum(album);
    for (auto _ : state) {
        state.PauseTiming();
        Database db(f.freshCopy());
        LRTaskContext context(CatalogType::Aperture, LRLibraryVersion::v10, f.generator, f.folder.string(), 0,
                              false);
        LRCollectionCreationTask task(*album, nullptr, false);
        state.ResumeTiming();
        TaskFilings filings;
        db.execute("BEGIN");
        database_task_frame::run(task, db, context, *coordinator, filings);
        db.execute("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void BM_BareInsertLoop(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = f.freshCopy();
        sqlite3* db = nullptr;
        check(sqlite3_open(path.c_str(), &db), db);
        state.ResumeTiming();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        std::int64_t id = 9'000'000;
        const std::int64_t collection = id++;
        check(sqlite3_exec(
                  db,
                  "INSERT INTO AgLibraryCollection (id_local,creationId, genealogy,imageCount,name,parent,"
                  "systemOnly) VALUES (9000000,'com.adobe.ag.library.collection','/79000000',NULL,'Bench',"
                  "NULL,0);"
                  "INSERT INTO AgLibraryCollectionLabel (id_local, id_global, collection, label, labelType) "
                  "VALUES (9000001,'X',9000000,'green','Color');"
                  "INSERT INTO AgLibraryCollectionChangeCounter (collection, changeCounter) VALUES "
                  "(9000000,1)",
                  nullptr, nullptr, nullptr),
              db);
        ++id;
        sqlite3_stmt* image = nullptr;
        sqlite3_stmt* counter = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT into AgLibraryCollectionImage (id_local,collection, image,pick,"
                                 "positionInCollection) values (?,?,?,?,?)",
                                 -1, &image, nullptr),
              db);
        check(sqlite3_prepare_v2(
                  db,
                  "INSERT into AgLibraryCollectionImageChangeCounter (collectionImage, collection, "
                  "image, changeCounter) values (?,?,?,?)",
                  -1, &counter, nullptr),
              db);
        for (std::int64_t i = 0; i < kMembers; ++i) {
            const std::int64_t row = id++;
            sqlite3_bind_int64(image, 1, row);
            sqlite3_bind_int64(image, 2, collection);
            sqlite3_bind_int64(image, 3, 1'000'000 + i);
            sqlite3_bind_int64(image, 4, 0);
            sqlite3_bind_int64(image, 5, i);
            check(sqlite3_step(image), db);
            sqlite3_reset(image);
            sqlite3_bind_int64(counter, 1, row);
            sqlite3_bind_int64(counter, 2, collection);
            sqlite3_bind_int64(counter, 3, 1'000'000 + i);
            sqlite3_bind_int64(counter, 4, i + 2);
            check(sqlite3_step(counter), db);
            sqlite3_reset(counter);
        }
        sqlite3_finalize(image);
        sqlite3_finalize(counter);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

BENCHMARK(BM_CollectionTask)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareInsertLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
