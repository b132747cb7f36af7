// 100,000 generated photo versions written by the Photos writer's asset and resource tasks through the
// coordinator's database phase on a prepared library (the writer's own connection; one savepoint per
// task), against bare prepared inserts of the same rows (per version: the asset, its two attribute
// rows and its three resource rows) into another prepared library, in transactions of the runner's
// chunk size. Counter: versions per second.
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosDatabaseTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosInternalResAndBookmarkTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// Sizes both sides and feeds both rate counters, so changing it keeps the two benchmarks
// comparable.
constexpr int kVersions = 100000;

// The process id in the path keeps concurrent runs apart, and removing the folder first means each
// iteration starts without files from the previous one.
fs::path freshFolder(const std::string& name) {
    const auto folder =
        fs::temp_directory_path() / ("photos-asset-writer-bench-" + std::to_string(::getpid())) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Both benchmarks take their library from here before their timed part, so the rows go into
// databases prepared the same way.
std::shared_ptr<NewApplePhotosCatalogCreator> preparedCreator(const fs::path& folder) {
    const auto options = NewApplePhotosCatalogCreatorOptions::make("Bench", folder.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    creator->prepare();
    return creator;
}

// The test fake answers a master's versions by scanning all of them: over 100,000 versions that scan,
// not the writer, would be measured. This source answers them from an index made once.
class IndexedReader : public testing::FakeFullReader {
public:
    using FakeFullReader::versions;
    std::optional<Versions> versions(const MasterDefinition& master) override {
        // The first call pays for building the index; later ones are a single lookup. Versions
        // added to the reader after that are not found, so the source has to be complete before it
        // is asked.
        if (_byMaster.empty()) {
            for (const auto& version : _versions)
                _byMaster[version->_masterUuid].push_back(version);
        }
        const auto found = _byMaster.find(master.uuid());
        // A master without versions gets an empty list, not an empty optional.
        return found == _byMaster.end() ? Versions() : found->second;
    }

private:
    std::unordered_map<std::string, Versions> _byMaster;
};

// A source of kVersions masters, one version each, all of one small file.
std::shared_ptr<testing::FakeFullReader> source(const fs::path& file) {
    auto reader = std::make_shared<IndexedReader>();
    for (int i = 0; i < kVersions; ++i) {
        // Master and version share their number: i = 7 gives M-7 and V-7, linked by the master's
        // uuid, which is also the key of the index above.
        auto master = std::make_shared<testing::FakeMaster>("M-" + std::to_string(i), "IMG.jpg");
        master->_masterPath = file.string();
        auto version = std::make_shared<testing::FakeVersion>("V-" + std::to_string(i), master->uuid(), true);
        // The bare side's SQL repeats this size as literals (3024 high, 4032 wide) in the asset
        // and resource rows; change both together.
        version->_pixelWidth = 4032;
        version->_pixelHeight = 3024;
        reader->_masters.push_back(master);
        reader->_versions.push_back(version);
    }
    return reader;
}

// Only the construction of the result and runAllTasks are timed. Building the library, reading the
// source, filing the tasks and the cleanup happen while the timer is paused.
void BM_AssetTasksThroughTheRunner(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder("runner");
        const auto file = folder / "IMG.jpg";
        // The temporary stream is closed at the end of this statement, so all 1,000 bytes are on
        // disk before the source is read. The bare inserts repeat that length as the original file
        // size and as the data length of two resources.
        std::ofstream(file) << std::string(1000, 'x');
        auto creator = preparedCreator(folder / "out");
        auto reader = source(file);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        testing::readSource(coordinator);
        // The context shares the creator's entity generator, the same one that receives the
        // destinations in the loop below, and its primary key source.
        NewApplePhotosTaskContext context(CatalogType::Aperture, creator->entityGenerator(),
                                          creator->databaseURL()->parent_path().string(), false, true,
                                          creator->pk());
        // The remove action is filed ahead of every version's tasks, and its create counterpart is
        // filed last, as a postFileTask.
        coordinator->add(NewApplePhotosDatabaseTask(NewApplePhotosDatabaseTask::DatabaseAction::remove),
                         CoordinatorTaskType::coreTask);
        // Two tasks per version, so 200,000 core tasks besides the remove action.
        for (const auto& version : reader->_versions) {
            // No task that copies media is filed here, so the destination is recorded by hand. V-7
            // gets a path ending in 4/4V-7.jpg, which corresponds to the directory '4' and file
            // name 4V-7.jpg that the bare side inserts.
            creator->entityGenerator()->createEntity(version->uuid(), "destinations",
                                                     "/lib/originals/4/4" + version->uuid() + ".jpg");
            coordinator->add(NewApplePhotosMasterAndVersionTask(version, true),
                             CoordinatorTaskType::coreTask);
            coordinator->add(NewApplePhotosInternalResAndBookmarkTask(version, false),
                             CoordinatorTaskType::coreTask);
        }
        coordinator->add(NewApplePhotosDatabaseTask(NewApplePhotosDatabaseTask::DatabaseAction::create),
                         CoordinatorTaskType::postFileTask);
        state.ResumeTiming();
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                                 Observer<CatalogCreationState>(), result);
        state.PauseTiming();
        // The coordinator and the creator are let go before the folder holding their database is
        // deleted.
        coordinator.reset();
        creator.reset();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time: two iterations make 200,000 versions, so 10
    // measured seconds would report 20,000 per second.
    state.counters["versions_per_second"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, which lets callers pass a temporary string, as
// the file name below is. Text that outlives the step is bound with SQLITE_STATIC instead and
// saves the copy.
void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The same rows by six prepared statements, bound and stepped, in transactions of the runner's chunk
// size (six rows a version), on a connection set up as the writer's.
void BM_BarePreparedInserts(benchmark::State& state) {
    setLocalizationTable({});
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = freshFolder("bare");
        auto creator = preparedCreator(folder);
        // Copied out because the creator is released on the next line, before the plain connection
        // opens the same database.
        const auto path = *creator->databaseURL();
        creator.reset();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // These apply to this connection and have to be set before the first transaction. A
        // negative cache_size counts in KiB, so -32768 is 32 MiB. With a write-ahead log,
        // synchronous NORMAL syncs at checkpoints and not at every commit.
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY; "
                     "PRAGMA cache_size = -32768",
                     nullptr, nullptr, nullptr);
        // The template's triggers call these; the writer registers them answering NULL.
        for (const auto name : NewApplePhotosDatabaseTask::triggerFunctions)
            sqlite3_create_function(
                db, std::string(name).c_str(), -1, SQLITE_UTF8, nullptr,
                [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }, nullptr, nullptr);
        // Four statements give the six rows of a version, since the resource statement runs three
        // times with different bindings.
        sqlite3_stmt* asset = nullptr;
        sqlite3_stmt* additional = nullptr;
        sqlite3_stmt* extended = nullptr;
        sqlite3_stmt* resource = nullptr;
        // Five values are bound, in this order: the asset's key, the keys of its additional and
        // extended attribute rows, the file name and the uuid. The rest are literals, so binding
        // costs stay small.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO ZASSET (Z_PK, Z_ENT, Z_OPT, ZAVALANCHEPICKTYPE, ZCAMERAPROCESSINGADJUSTMENTSTATE, "
            "ZCLOUDDELETESTATE, ZCLOUDDOWNLOADREQUESTS, ZCLOUDLOCALSTATE, ZCLOUDPLACEHOLDERKIND, ZCOMPLETE, "
            "ZDEFERREDPROCESSINGNEEDED, ZDEPTHTYPE, ZDERIVEDCAMERACAPTUREDEVICE, ZFACEAREAPOINTS, ZFAVORITE, "
            "ZHASADJUSTMENTS, ZHEIGHT, ZHIDDEN, ZHIGHFRAMERATESTATE, ZKIND, ZKINDSUBTYPE, ZORIENTATION, "
            "ZPACKEDACCEPTABLECROPRECT, ZPACKEDBADGEATTRIBUTES, ZPLAYBACKSTYLE, ZPLAYBACKVARIATION, "
            "ZSAVEDASSETTYPE, ZTHUMBNAILINDEX, ZTRASHEDSTATE, ZVIDEOCPDURATIONVALUE, "
            "ZVIDEOCPVISIBILITYSTATE, "
            "ZVIDEOKEYFRAMETIMESCALE, ZVIDEOKEYFRAMEVALUE, ZVISIBILITYSTATE, ZWIDTH, ZADDITIONALATTRIBUTES, "
            "ZEXTENDEDATTRIBUTES, ZADDEDDATE, ZCURATIONSCORE, ZDURATION, ZLATITUDE, ZLONGITUDE, "
            "ZOVERALLAESTHETICSCORE, ZDIRECTORY, ZFILENAME, ZUNIFORMTYPEIDENTIFIER, ZUUID) VALUES (?, 3, 5, "
            "0, "
            "0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0, 0, 3024, 0, 0, 0, 0, 1, 0, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, "
            "4032, "
            "?, ?, 700000000.5, 0.0, 0.0, -180.0, -180.0, 0.5, '4', ?, 'public.jpeg', ?)",
            -1, &asset, nullptr);
        // Bound are the row's key, the asset's key and the public uuid.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO ZADDITIONALASSETATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZCLOUDKINDSUBTYPE, "
            "ZCLOUDRECOVERYSTATE, "
            "ZDEFERREDPROCESSINGCANDIDATEOPTIONS, ZDESTINATIONASSETCOPYSTATE, ZEMBEDDEDTHUMBNAILHEIGHT, "
            "ZEMBEDDEDTHUMBNAILLENGTH, ZEMBEDDEDTHUMBNAILOFFSET, ZEMBEDDEDTHUMBNAILWIDTH, "
            "ZINFERREDTIMEZONEOFFSET, "
            "ZORIGINALFILESIZE, ZORIGINALORIENTATION, ZORIGINALRESOURCECHOICE, ZPENDINGPLAYCOUNT, "
            "ZPENDINGSHARECOUNT, ZPLAYCOUNT, ZPTPTRASHEDSTATE, ZSHARECOUNT, ZTIMEZONEOFFSET, "
            "ZVARIATIONSUGGESTIONSTATES, ZVIEWCOUNT, ZASSET, ZGPSHORIZONTALACCURACY, ZIMPORTEDBYDISPLAYNAME, "
            "ZORIGINALFILENAME, ZPUBLICGLOBALUUID) VALUES (?, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 1, 0, "
            "0, 0, "
            "0, 0, 0, 0, 0, 0, ?, -1.0, 'Photos', 'IMG.jpg', ?)",
            -1, &additional, nullptr);
        sqlite3_prepare_v2(
            db, "INSERT INTO ZEXTENDEDATTRIBUTES (Z_PK, Z_ENT, Z_OPT, ZASSET) VALUES (?, 23, 1, ?)", -1,
            &extended, nullptr);
        // The seven bound values are, in order, key, data length, data store subtype, recipe,
        // version, asset key and key data. addResource below binds by these positions, so a
        // placeholder added here shifts its indexes.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO ZINTERNALRESOURCE (Z_PK, Z_ENT, Z_OPT, ZCLOUDDELETESTATE, ZCLOUDLOCALSTATE, "
            "ZCLOUDPREFETCHCOUNT, ZCLOUDSOURCETYPE, ZDATALENGTH, ZDATASTORECLASSID, ZDATASTORESUBTYPE, "
            "ZFILEID, "
            "ZLOCALAVAILABILITY, ZLOCALAVAILABILITYTARGET, ZORIENTATION, ZPTPTRASHEDSTATE, ZRECIPEID, "
            "ZREMOTEAVAILABILITY, ZREMOTEAVAILABILITYTARGET, ZRESOURCETYPE, ZTRASHEDSTATE, "
            "ZUNORIENTEDHEIGHT, "
            "ZUNORIENTEDWIDTH, ZVERSION, ZASSET, ZCLOUDLASTONDEMANDDOWNLOADDATE, ZCLOUDLASTPREFETCHDATE, "
            "ZCOMPACTUTI, ZDATASTOREKEYDATA) VALUES (?, 39, 1, 0, 0, 0, 0, ?, 0, ?, -1, 1, 0, 1, 0, ?, 0, 0, "
            "0, "
            "0, 3024, 4032, ?, ?, 0, 0, '1', ?)",
            -1, &resource, nullptr);
        std::vector<std::string> uuids;
        // Two uuids per version, made before timing starts so that generating them is not
        // measured: entry 2i goes to the additional attributes and 2i + 1 to the asset. The vector
        // does not change afterwards, which is what allows SQLITE_STATIC for its strings.
        uuids.reserve(2 * kVersions);
        for (int i = 0; i < 2 * kVersions; ++i)
            uuids.push_back(randomUUIDString());
        // Static storage keeps the bytes in place while they are bound with SQLITE_STATIC. Both
        // arrays are six bytes long, the length addResource passes.
        static const unsigned char masterKey[] = {0x03, 0x00, 0x00, 0x00, 0x80, 0x00};
        static const unsigned char previewKey[] = {0x03, 0x0c, 0x22, 0x0d, 0x90, 0x00};
        state.ResumeTiming();
        // The chunk counts rows, not versions, so a commit can fall inside a version. With a chunk
        // of 1,000, the first would come after the fourth row of version 167, as 166 versions make
        // 996 rows.
        const int chunk = static_cast<int>(ConversionCoordinator::rowsPerCommit);
        int rows = 0;
        auto step = [&](sqlite3_stmt* statement) {
            sqlite3_step(statement);
            // A statement has to be reset before it can be bound again. The reset keeps the old
            // bindings, so each caller must set every placeholder anew.
            sqlite3_reset(statement);
            if (++rows % chunk == 0) {
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                // Opens the next transaction at once, so no insert runs in a transaction of its
                // own.
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            }
        };
        auto addResource = [&](std::int64_t key, std::int64_t length, std::int64_t subtype,
                               std::int64_t recipe, std::int64_t version, std::int64_t assetKey,
                               const unsigned char* keyData) {
            sqlite3_bind_int64(resource, 1, key);
            sqlite3_bind_int64(resource, 2, length);
            sqlite3_bind_int64(resource, 3, subtype);
            sqlite3_bind_int64(resource, 4, recipe);
            sqlite3_bind_int64(resource, 5, version);
            sqlite3_bind_int64(resource, 6, assetKey);
            // NULL has to be bound explicitly: bindings survive a reset, and without this the
            // third resource of a version would carry the preview key of the second.
            if (keyData)
                sqlite3_bind_blob(resource, 7, keyData, 6, SQLITE_STATIC);
            else
                sqlite3_bind_null(resource, 7);
            step(resource);
        };
        // Opens the first transaction; step commits and reopens from here on.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kVersions; ++i) {
            // One key serves the asset and both attribute rows, so the links between them are
            // known without reading back a row id. The resources take three keys per version: i =
            // 0 gives key 1 with resources 1 to 3, i = 1 gives key 2 with resources 4 to 6.
            const std::int64_t key = i + 1;
            // The attribute rows go in before the asset they point to, which works because the
            // asset's key is already fixed.
            sqlite3_bind_int64(additional, 1, key);
            sqlite3_bind_int64(additional, 2, key);
            sqlite3_bind_text(additional, 3, uuids[2 * i].data(), 36, SQLITE_STATIC);
            step(additional);
            sqlite3_bind_int64(extended, 1, key);
            sqlite3_bind_int64(extended, 2, key);
            step(extended);
            sqlite3_bind_int64(asset, 1, key);
            sqlite3_bind_int64(asset, 2, key);
            sqlite3_bind_int64(asset, 3, key);
            bindText(asset, 4, "4V-" + std::to_string(i) + ".jpg");
            sqlite3_bind_text(asset, 5, uuids[2 * i + 1].data(), 36, SQLITE_STATIC);
            step(asset);
            // The three resources differ in length, subtype, recipe, version and key data: the
            // first and third state the file's 1,000 bytes, the second a length of 0, and the
            // third has no key data.
            addResource(3 * i + 1, 1000, 1, 0, 0, key, masterKey);
            addResource(3 * i + 2, 0, 0, 65747, 3, key, previewKey);
            addResource(3 * i + 3, 1000, 1, 65739, 0, key, nullptr);
        }
        // Commits the rows since the last full chunk, still within the timed part. If the 600,000
        // rows divide evenly by the chunk, this transaction is empty.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // sqlite3_close refuses to close a connection that still has unfinalized statements, so
        // these go first. Closing the last connection also checkpoints the log, and with the timer
        // paused that work is not measured.
        for (auto* statement : {asset, additional, extended, resource})
            sqlite3_finalize(statement);
        sqlite3_close(db);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["versions_per_second"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

// The count is fixed at two, so the library does not choose it from the run time; each iteration
// prepares and fills a new library. The bare side uses the same count.
BENCHMARK(BM_AssetTasksThroughTheRunner)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
