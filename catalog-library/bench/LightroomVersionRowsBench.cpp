// 100,000 photo versions written into the empty Lightroom catalog by the coordinator's database phase
// (version tasks in chunks of about 5,000 rows, one transaction per chunk and one savepoint per task,
// the interned post tasks after them), against a bare loop of prepared statements inserting the same
// rows in transactions of as many rows. Both run once with WAL and synchronous NORMAL (the writer's
// connection) and once with the default rollback journal, to show what a commit costs. Each version carries a
// stored metadata container with IPTC and EXIF (so harvested and interned rows are written) and a
// stored XMP text. Counters: versions per second; the peak memory growth per version of the XMP
// pre-phase (1,000 versions) and of the database phase.
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVersionXMPComputeTask.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseQueue.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

constexpr int kVersions = 100000;
// Versions per transaction of the bare loop: a version writes ten rows, and the runner commits once a
// chunk has changed its row budget.
constexpr int kChunk = static_cast<int>(ConversionCoordinator::rowsPerCommit) / 10;

fs::path templatePath() {
    // Without the variable the path is relative, so the program must be started from the folder
    // that holds "resources". A wrong path shows up in freshCatalog, where copy_file throws.
    const char* resources = std::getenv("QUOR_RESOURCE_DIR");
    return fs::path(resources ? resources : "resources") / "Assets" / "EmptyCatalogBase" / "v10" /
           "EmptyCatalogBase.lrcat.template";
}

// A line of /proc/self/status in bytes: the peak resident set ("VmHWM:") or the current one ("VmRSS:").
std::int64_t resident(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind with position 0 is a prefix test. stoll skips the blanks after the field name and
    // stops at the unit, so "VmHWM:   2048 kB" gives 2048 * 1024 = 2,097,152.
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(field.size())) * 1024;
    // Reached when the field or the whole file is missing; differences of two calls are then 0.
    return 0;
}
// The kernel keeps this as a high-water mark for the whole process. A difference of two calls
// therefore counts only the growth beyond the highest point reached before the first one.
std::int64_t peakResident() {
    return resident("VmHWM:");
}

// The size and format agree with the literals of the bare Adobe_images insert: 6000, 4000, their
// ratio 1.5 and 'JPG'.
struct Master : testing::FakeMaster {
    using FakeMaster::FakeMaster;
    std::optional<double> fileWidth() const override { return 6000; }
    std::optional<double> fileHeight() const override { return 4000; }
    std::string fileFormat() const override { return "JPEG"; }
};

// A picked, red version, as the bare insert's pick 1 and 'Red'. The record has to be set before
// the metadata container is made; until then photoMetadata() returns null.
struct Version : testing::FakeVersion, HasFlags, PhotoMetadataEntity {
    using FakeVersion::FakeVersion;
    std::shared_ptr<IVPhotoMetadata> record;
    PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::picked; }
    PhotoColorTag colorTag() const override { return PhotoColorTag::red; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return record; }
};

// The remainders keep the distinct texts few, so many versions share the same interned rows: two
// models, seven lenses, two cities and one country. Only the caption differs for each version. For
// i = 7: rating 1, "X100V", "Lens 0", "Lyon".
std::shared_ptr<IVPhotoMetadata> record(int i) {
    auto r = std::make_shared<IVPhotoMetadata>();
    r->rating = i % 6;
    r->caption = "Version " + std::to_string(i);
    r->rights = "© Quor";
    EXIF exif;
    exif.photo.model = i % 2 ? "X100V" : "EOS R5";
    exif.photo.lens = "Lens " + std::to_string(i % 7);
    exif.exposure.aperture = 2.8;
    exif.exposure.exposureTime = 1.0 / 250;
    exif.exposure.ISO = 400;
    exif.gps._latitude = 48.85;
    exif.gps._longitude = 2.35;
    r->exif = exif;
    IPTC iptc;
    iptc.image.city = i % 3 ? "Lyon" : "Paris";
    iptc.image.country = "France";
    r->iptc = iptc;
    return r;
}

// A database writer over the copied template, its connection set up as the Lightroom writer's.
class BenchCreator : public testing::FakeCreatorBase, public DatabaseCatalogCreator {
public:
    // Only stores its arguments; the file is not opened before the first openDatabases().
    BenchCreator(fs::path path, bool wal) : _path(std::move(path)), _wal(wal) {}
    CreatorDatabases openDatabases() override {
        // Opens once and hands the same queue to every later caller, until closeDatabases()
        // empties the handle and the next call would open the file again.
        if (!_open.main) {
            _open.main = std::make_shared<DatabaseQueue>(_path);
            _open.main->inDatabase([&](Database& db) {
                // The journal mode stays in the catalog file, but synchronous belongs to the
                // connection, so both are set here at each opening. When _wal is false the copied
                // template's own journal mode is left as it is.
                if (_wal) {
                    db.execute("PRAGMA journal_mode = WAL");
                    db.execute("PRAGMA synchronous = NORMAL");
                }
                // As the writer's connection: the savepoints' journals stay in memory.
                db.execute("PRAGMA temp_store = MEMORY");
            });
        }
        return _open;
    }
    // Gives up this object's share of the queue. The benchmarks call it before they delete the
    // catalog's folder.
    void closeDatabases() override { _open = {}; }
    CreatorProgressStep fileOperationsProgressStep() const override { return {"files", 0.5, 1.0}; }
    CreatorProgressStep databaseOperationsProgressStep() const override { return {"database", 0.0, 0.5}; }

protected:
    void runPhases(CreatorRun& run) override {
        // The cast picks the database side of the two bases, the same view of the creator that the
        // benchmarks pass to runAllTasks.
        run.runTasks(static_cast<DatabaseCatalogCreator&>(*this), context);
    }

private:
    fs::path _path;
    bool _wal;
    CreatorDatabases _open;
};

fs::path freshCatalog(const std::string& name) {
    const auto folder = fs::temp_directory_path() / ("lr-version-rows-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const auto path = folder / (name + ".lrcat");
    // The empty suffix is the catalog itself, which must go because copy_file throws when its
    // target exists. The others are SQLite's side files: a stale journal or WAL beside a new
    // catalog could be taken for its own. Removing a file that isn't there is no error.
    for (const auto* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path.string() + suffix);
    fs::copy_file(templatePath(), path);
    return path;
}

// Deletes the whole folder of this process, not just the one catalog, so no other catalog from
// freshCatalog may still be in use, and connections are closed first.
void removeCatalog(const fs::path& path) {
    fs::remove_all(path.parent_path());
}

// Builds count masters with one version each, linked by id: "V-12" belongs to "M-12". withTasks
// queues the core tasks that write the rows; storeMetadata puts the results of the XMP pre-phase
// in the store beforehand. The runner benchmark asks for both, the pre-phase benchmark for
// neither, as it computes those results itself.
std::shared_ptr<ConversionCoordinator> coordinatorWithVersions(const std::shared_ptr<BenchCreator>& creator,
                                                               LRTaskContext& context, int count,
                                                               bool withTasks, bool storeMetadata) {
    auto coordinator = ConversionCoordinator::make(std::make_shared<testing::FakeFullReader>(), creator);
    // The source built by hand, handed to the coordinator once.
    SourceCatalog source = coordinator->emptySource();
    // Keeps the versions within reach after the source has been moved into the coordinator; the
    // second loop still needs them to make the containers.
    std::vector<std::shared_ptr<Version>> versions;
    for (int i = 0; i < count; ++i) {
        const auto id = std::to_string(i);
        source.addMaster(std::make_shared<Master>("M-" + id));
        auto version = std::make_shared<Version>("V-" + id, "M-" + id, true);
        version->record = record(i);
        source.addVersion(version);
        versions.push_back(std::move(version));
    }
    coordinator->setSource(std::move(source));
    for (int i = 0; i < count; ++i) {
        const auto id = std::to_string(i);
        const auto& version = versions[static_cast<std::size_t>(i)];
        if (storeMetadata) {
            // What the pre-phase leaves: the container and the packet.
            std::shared_ptr<const MetaContainer> container = makeMetaContainer(*version, false);
            // Both entries come from one container, so packet and metadata agree. The keys have to
            // be made by the lr_version_rows functions from the same version id that the task
            // below is given.
            coordinator->setValue(lr_version_rows::xmpKey("V-" + id), container->xmpPacket(true));
            coordinator->setValue(lr_version_rows::metaKey("V-" + id), container);
        }
        // The id is drawn from the context's generator while the task is built. The same context
        // must then go to runAllTasks: another generator started at the same number could hand out
        // these ids again.
        if (withTasks)
            coordinator->add(LRVirtualCopyCreationTask(context.entityGenerator().nextId(), "M-" + id,
                                                       "V-" + id, true, std::nullopt),
                             CoordinatorTaskType::coreTask);
    }
    return coordinator;
}

void BM_VersionTasksThroughTheRunner(benchmark::State& state) {
    setLocalizationTable({});
    // The argument from the registration: 1 for WAL, 0 for the rollback journal.
    const bool wal = state.range(0) != 0;
    for (auto _ : state) {
        // Copying the template and building 100,000 versions with their containers and tasks is
        // kept out of the time.
        state.PauseTiming();
        const auto path = freshCatalog("runner");
        auto creator = std::make_shared<BenchCreator>(path, wal);
        LRTaskContext context(CatalogType::Aperture, LRLibraryVersion::v10,
                              std::make_shared<AdobeLREntityGenerator>(100), path.parent_path().string(), 0,
                              false);
        auto coordinator = coordinatorWithVersions(creator, context, kVersions, true, true);
        // Read after the setup, so the memory of the sources, containers and queued tasks is
        // already in the baseline and only the run's own growth is counted.
        const auto before = peakResident();
        state.ResumeTiming();
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        // States go nowhere, as when nobody watches the run.
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                                 Observer<CatalogCreationState>(), result);
        // Stopped before the clean-up, so closing the databases and deleting the folder are not
        // timed.
        state.PauseTiming();
        state.counters["peak_bytes_per_version"] =
            static_cast<double>(peakResident() - before) / static_cast<double>(kVersions);
        creator->closeDatabases();
        removeCatalog(path);
        // The timer must run again when the pass ends, because the library stops it itself after
        // the last one.
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time: 100,000 versions in 20 seconds are shown as
    // 5,000 per second.
    state.counters["versions_per_second"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The pre-phase alone: 1,000 versions' containers and packets, five at a time; resident memory
// growth per version while the entries wait in the store for the database phase.
void BM_XmpPrePhase(benchmark::State& state) {
    setLocalizationTable({});
    constexpr int count = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshCatalog("pre");
        auto creator = std::make_shared<BenchCreator>(path, true);
        LRTaskContext context(CatalogType::Aperture, LRLibraryVersion::v10,
                              std::make_shared<AdobeLREntityGenerator>(100), path.parent_path().string(), 0,
                              false);
        // Neither tasks nor stored metadata: the store starts without containers and packets, and
        // the pre-tasks added next have to make them. Their ids must be the "V-" ids given to the
        // versions here.
        auto coordinator = coordinatorWithVersions(creator, context, count, false, false);
        for (int i = 0; i < count; ++i)
            coordinator->add(LRVersionXMPComputeTask("V-" + std::to_string(i)), CoordinatorTaskType::preTask);
        // The current size and not the peak, since the runner benchmark registered earlier may
        // have raised the peak far above what 1,000 versions need, and their growth would not
        // show.
        const auto before = resident("VmRSS:");
        state.ResumeTiming();
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        // States go nowhere, as when nobody watches the run.
        coordinator->runAllTasks(static_cast<DatabaseCatalogCreator&>(*creator), context,
                                 Observer<CatalogCreationState>(), result);
        state.PauseTiming();
        // Read while the coordinator is still in scope, so the entries it stores are still in
        // memory and are counted.
        state.counters["resident_bytes_per_version"] =
            static_cast<double>(resident("VmRSS:") - before) / static_cast<double>(count);
        creator->closeDatabases();
        removeCatalog(path);
        state.ResumeTiming();
    }
    state.counters["versions_per_second"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same rows by bare prepared statements: one statement per table, bound and stepped, kChunk
// versions per transaction, the interned rows at the end.
void BM_BarePreparedStatements(benchmark::State& state) {
    const bool wal = state.range(0) != 0;
    // Made once and before any timing; every bare row stores this same blob. The runner's packets
    // are made outside its timing as well. It has to outlive the loop, because the inserts bind it
    // without a copy.
    const Bytes xmp = [] {
        auto version = std::make_shared<Version>("V", "M", true);
        version->record = record(1);
        return lr_version_rows::xmpBlob(makeMetaContainer(*version, false)->xmpPacket(true));
    }();
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshCatalog("bare");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        if (wal) {
            sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
        // The order matters: the code below addresses the statements by their index here, so a new
        // one in the middle would shift all that follow. Bind numbers count only the question
        // marks, not the literals. Some literals are derived from record(): aperture 2.970854 is 2
        // * log2(2.8), and shutterSpeed 7.965784 is log2(250).
        const char* sql[] = {
            "INSERT INTO Adobe_images "
            "(masterImage,id_local,id_global,rootFile,captureTime,originalCaptureTime,"
            "fileFormat,propertiesCache,aspectRatioCache,fileWidth,fileHeight,orientation,bitDepth,colorMode,"
            "colorChannels,sidecarStatus,touchCount,touchTime,pyramidIDCache,copyName,rating,"
            "developSettingsIDCache,"
            "pick,colorLabels) VALUES "
            "(NULL,?,?,-1,NULL,NULL,'JPG',?,1.5,6000,4000,'AB',16,2,3,0,0,0,'none',NULL,?,"
            "NULL,1,'Red')",
            "INSERT INTO Adobe_imageDevelopSettings (id_local, image, allowFastRender, "
            "beforeSettingsIDCache, "
            "croppedHeight, croppedWidth, digest, fileHeight, fileWidth, grayscale, hasDevelopAdjustments, "
            "hasDevelopAdjustmentsEx, historySettingsID, processVersion, profileCorrections, "
            "removeChromaticAberration, settingsID, snapshotID, text, validatedForVersion, whiteBalance) "
            "VALUES "
            "(?,?,1,NULL,NULL,'uncropped','666666e0b5235eced5cb92af0ccaffc617',4000,6000,0,NULL,-1,NULL,'11."
            "0',0,0,"
            "NULL,NULL,?,3,'As Shot')",
            "INSERT INTO Adobe_AdditionalMetadata (id_local,id_global,image,isRawFile,xmp,externalXmpIsDirty,"
            "lastSynchronizedTimestamp) VALUES (?,?,?,0,?,0,?)",
            "INSERT INTO Adobe_imageProperties (id_local,id_global,image,propertiesString) VALUES "
            "(?,?,?,'properties "
            "= {\n}\n')",
            "INSERT INTO AgSourceColorProfileConstants (id_local,image,profileName) VALUES (?,?,'Untagged')",
            "INSERT INTO AgMetadataSearchIndex "
            "(id_local,exifSearchIndex,image,iptcSearchIndex,otherSearchIndex,"
            "searchIndex) VALUES (?,'',?,'','/tConversion/tAperture/t','')",
            "INSERT INTO AgLibraryIPTC (id_local,caption,copyright,image) VALUES (?,?,?,?)",
            "INSERT INTO AgHarvestedDNGMetadata "
            "(id_local,image,hasFastLoadData,hasLossyCompression,isDNG,isHDR,"
            "isPano,isReducedResolution) VALUES (?,?,0,0,0,0,0,0)",
            "INSERT INTO AgHarvestedIptcMetadata "
            "(id_local,image,cityRef,copyrightState,countryRef,creatorRef,"
            "isoCountryCodeRef,jobIdentifierRef,locationDataOrigination,locationGPSSequence,locationRef,"
            "stateRef) "
            "VALUES (?,?,?,1,?,NULL,NULL,NULL,'xmp',-1,NULL,NULL)",
            "INSERT INTO AgHarvestedExifMetadata (id_local,image,aperture,cameraModelRef,cameraSNRef,dateDay,"
            "dateMonth,dateYear,flashFired,focalLength,gpsLatitude,gpsLongitude,gpsSequence,hasGPS,"
            "isoSpeedRating,"
            "lensRef,shutterSpeed) VALUES "
            "(?,?,2.970854,?,NULL,NULL,NULL,NULL,0,NULL,48.85,2.35,-1,1,400,?,7.965784)",
            "INSERT INTO AgInternedExifCameraModel (id_local,searchIndex,value) VALUES (?,?,?)",
        };
        std::vector<sqlite3_stmt*> statements;
        for (const auto* text : sql) {
            sqlite3_stmt* statement = nullptr;
            // The PERSISTENT flag tells SQLite that the statement will be kept and used many
            // times. Preparing is done before the timer starts.
            sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
            statements.push_back(statement);
        }
        // A string that lives through the whole pass, as statement 1 is bound to its memory
        // without a copy.
        const std::string developText(lightroom_develop::defaultDevelopSettingsText_13_1);
        // The reset is what allows the next bind, which SQLite refuses on a statement still in
        // use. It keeps the old bindings, so every call must bind all values that change from row
        // to row.
        auto step = [](sqlite3_stmt* statement) {
            sqlite3_step(statement);
            sqlite3_reset(statement);
        };
        state.ResumeTiming();
        // Each version takes ten ids: one for the image, five in ids and four drawn later. Version
        // 3 has image 200030, ids 200031 to 200035, and 200036 to 200039 for its IPTC and
        // harvested rows.
        std::int64_t next = 200000;
        for (int first = 0; first < kVersions; first += kChunk) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // The second condition ends a last, shorter chunk at the version count.
            for (int i = first; i < first + kChunk && i < kVersions; ++i) {
                const std::int64_t image = next++;
                // A braced list is evaluated from left to right, so the five ids are in rising
                // order. Their use: 0 for the properties row, 1 and 2 for the colour profile and
                // search index, 3 for the metadata, 4 for the develop settings.
                const std::int64_t ids[] = {next++, next++, next++, next++, next++};
                // Random identities like the writer's: they land all over the UNIQUE indexes.
                const auto uuid = randomUUIDString();
                const auto metadataUuid = randomUUIDString();
                const auto propertiesUuid = randomUUIDString();
                sqlite3_bind_int64(statements[0], 1, image);
                // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on
                // a string that ends with this version.
                sqlite3_bind_text(statements[0], 2, uuid.c_str(), -1, SQLITE_TRANSIENT);
                // Fills propertiesCache with the id that the Adobe_imageProperties row of this
                // image gets further down.
                sqlite3_bind_int64(statements[0], 3, ids[0]);
                // Ratings stay within 1 to 5, a remainder of 0 becoming 1: i = 16 gives 4, i = 12
                // gives 1.
                sqlite3_bind_int64(statements[0], 4, i % 6 ? i % 6 : 1);
                step(statements[0]);
                sqlite3_bind_int64(statements[1], 1, ids[4]);
                sqlite3_bind_int64(statements[1], 2, image);
                // SQLITE_STATIC: no copy per row, which is allowed because the text neither
                // changes nor goes away before the statements are finalized. The same holds for
                // the XMP blob below.
                sqlite3_bind_text(statements[1], 3, developText.c_str(), static_cast<int>(developText.size()),
                                  SQLITE_STATIC);
                step(statements[1]);
                sqlite3_bind_int64(statements[2], 1, ids[3]);
                sqlite3_bind_text(statements[2], 2, metadataUuid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(statements[2], 3, image);
                sqlite3_bind_blob(statements[2], 4, xmp.data(), static_cast<int>(xmp.size()), SQLITE_STATIC);
                sqlite3_bind_double(statements[2], 5, 7.0e8);
                step(statements[2]);
                sqlite3_bind_int64(statements[3], 1, ids[0]);
                sqlite3_bind_text(statements[3], 2, propertiesUuid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(statements[3], 3, image);
                step(statements[3]);
                // Both statements take just an id and the image. s - 3 turns 4 and 5 into ids[1]
                // and ids[2], the two not used elsewhere.
                for (int s : {4, 5}) {
                    sqlite3_bind_int64(statements[s], 1, ids[s - 3]);
                    sqlite3_bind_int64(statements[s], 2, image);
                    step(statements[s]);
                }
                const auto caption = "Version " + std::to_string(i);
                sqlite3_bind_int64(statements[6], 1, next++);
                sqlite3_bind_text(statements[6], 2, caption.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(statements[6], 3, "© Quor", -1, SQLITE_STATIC);
                sqlite3_bind_int64(statements[6], 4, image);
                step(statements[6]);
                sqlite3_bind_int64(statements[7], 1, next++);
                sqlite3_bind_int64(statements[7], 2, image);
                step(statements[7]);
                sqlite3_bind_int64(statements[8], 1, next++);
                sqlite3_bind_int64(statements[8], 2, image);
                // References to interned ids, in blocks that do not overlap: cities 1 to 3, the
                // country 4, camera models 5 and 6, lenses 7 to 13. Version 8 refers to city 3,
                // model 5 and lens 8.
                sqlite3_bind_int64(statements[8], 3, 1 + i % 3);
                sqlite3_bind_int64(statements[8], 4, 4);
                step(statements[8]);
                sqlite3_bind_int64(statements[9], 1, next++);
                sqlite3_bind_int64(statements[9], 2, image);
                sqlite3_bind_int64(statements[9], 3, 5 + i % 2);
                sqlite3_bind_int64(statements[9], 4, 7 + i % 7);
                step(statements[9]);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        // The handful of interned rows.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Thirteen, as many as the ids referred to above: 3 + 1 + 2 + 7.
        for (int i = 0; i < 13; ++i) {
            sqlite3_bind_int64(statements[10], 1, 1 + i);
            sqlite3_bind_text(statements[10], 2, "/tx100v/t", -1, SQLITE_STATIC);
            sqlite3_bind_text(statements[10], 3, "X100V", -1, SQLITE_STATIC);
            step(statements[10]);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while any is
        // left, and the file would stay open.
        for (auto* statement : statements)
            sqlite3_finalize(statement);
        // In WAL mode closing the last connection also writes the log back into the catalog. That
        // falls outside the time here, as does closeDatabases() in the runner benchmark.
        sqlite3_close(db);
        removeCatalog(path);
        state.ResumeTiming();
    }
    state.counters["versions_per_second"] =
        benchmark::Counter(static_cast<double>(kVersions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

// Arg(1) is the WAL run, Arg(0) the rollback journal. One fixed iteration keeps the library from
// repeating the costly setup to find a count of its own, and leaves the memory counter with the
// value of that single pass.
BENCHMARK(BM_VersionTasksThroughTheRunner)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmpPrePhase)->Iterations(1)->Unit(benchmark::kMillisecond);
// The same two arguments as the runner benchmark, so each of its results has a bare counterpart
// with the same journal mode.
BENCHMARK(BM_BarePreparedStatements)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
