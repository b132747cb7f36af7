// The Capture One version read over a generated catalog of 100,000 images with 1.3 variants each (every
// variant with its default, adjustment and combined layers and its metadata row), against the bare
// sqlite3 step loop of the same layer statement touching every column of every row. The masters are
// read before the timing (the version read needs them and reads them first when none are cached);
// each read runs on a fresh loaded reader. The peak memory per version is the growth of the process's
// peak resident size over the first read, divided by the versions. Then fingerPrint() on a catalog of
// 2,000 albums in 20 projects, 5 images each.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// Measures the version read and the fingerprint on two separate temporary catalogs, each built by
// the first benchmark that asks for it. One catalog holds images with variants and serves the
// version read, the bare layer loop and the paired run of both; the other holds projects, albums
// and memberships for the fingerprint. Readers come from loadedReader() with their masters already
// read, while the bare loop uses its own read-only connection. Building and loading stay outside
// the measured spans.
constexpr std::int64_t kImages = 100'000;
constexpr std::int64_t kAlbums = 2'000;

struct BenchCatalog {
    fs::path folder;
    fs::path document;
    fs::path database;
    // Counted while the rows are added; BM_CaptureOneVersions checks its result against it.
    std::int64_t variants = 0;

    // The flag picks which of the two contents is built. The name goes into the folder as well as
    // the catalog, so both catalogs can exist in one process without clearing each other.
    BenchCatalog(const std::string& name, bool albums) {
        folder = fs::temp_directory_path() /
                 ("quor-captureone-versions-bench-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        auto catalog = testing::CaptureOneFixture::catalog(folder, name);
        auto& rows = catalog.rows();
        rows.addStandardRows();
        const auto location = rows.addPathLocation("/Volumes/Photos", "2021/Trip");
        // All inserts share one transaction, since a commit for each would make the build far
        // slower.
        rows.db().inTransaction(TransactionKind::immediate, [&](Database&) {
            if (!albums) {
                for (std::int64_t index = 1; index <= kImages; ++index) {
                    const auto image =
                        rows.addImage("IMG_" + std::to_string(index) + (index % 4 == 0 ? ".CR2" : ".jpg"),
                                      location, index % 4 == 0 ? "RAW" : "JPEG");
                    // The values vary with the index so that the rows are not all alike: image 13
                    // gets rotation 6 (13 % 7) and rating 1 (13 % 6). Rotations run from 0 to 6
                    // and ratings from 0 to 5.
                    rows.addVariant(image, 127, [index](testing::CaptureOneVariantRows& variant) {
                        variant.combinedLayer.ZROTATION = static_cast<double>(index % 7);
                        variant.combinedLayer.ZCROP = "2000;1500;2400;1800";
                        variant.combinedLayer.ZCROPOUTSIDEIMAGE = false;
                        variant.metadata.ZBASIC_RATING = index % 6;
                    });
                    ++variants;
                    // Remainders 0, 1 and 2 get a second variant: images 10, 11 and 12 do, 13
                    // doesn't. That is 30,000 extra, 130,000 variants in all.
                    if (index % 10 < 3) {
                        rows.addVariant(image, 254);
                        ++variants;
                    }
                }
                // Leaves only the lambda; the constructor still goes on to close the catalog and
                // set the paths.
                return;
            }
            std::vector<std::int64_t> images;
            // Makes 10,000 images, five for each album, with no variants. The names start at 1 but
            // the vector at 0, so images[0] is IMG_1.
            for (std::int64_t index = 1; index <= kAlbums * 5; ++index)
                images.push_back(rows.addImage("IMG_" + std::to_string(index) + ".jpg", location));
            std::vector<std::int64_t> projects;
            for (int project = 0; project < 20; ++project)
                projects.push_back(rows.addCollection(CaptureOneEntity::ProjectCollection,
                                                      "Project " + std::to_string(project), 1));
            for (std::int64_t album = 0; album < kAlbums; ++album) {
                // Albums are dealt to the projects in turn, 100 to each; album 45 lands in project
                // 5.
                const auto key =
                    rows.addCollection(CaptureOneEntity::AlbumCollection, "Album " + std::to_string(album),
                                       projects[static_cast<std::size_t>(album % 20)]);
                for (std::int64_t member = 0; member < 5; ++member)
                    rows.addMembership(key, images[static_cast<std::size_t>(album * 5 + member)],
                                       CaptureOneLibraryVersion::v21);
            }
        });
        catalog.close();
        document = catalog.document();
        database = catalog.database();
    }
    ~BenchCatalog() {
        // Takes the error instead of throwing, as an exception must not leave the destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Kept apart from albumsCatalog() so that a run filtered to one kind of benchmark builds only the
// catalog it needs.
BenchCatalog& versionsCatalog() {
    static BenchCatalog instance("Versions", false);
    return instance;
}

BenchCatalog& albumsCatalog() {
    static BenchCatalog instance("Albums", true);
    return instance;
}

// Gives null if making or loading the reader fails. The masters are read for their effect on the
// reader alone and the result is dropped; without that call, the timed versions() would have to
// read them too.
std::shared_ptr<CaptureOneCatalogHelper> loadedReader(const BenchCatalog& catalog) {
    auto reader = SQLiteCatalogHelperBase::make<CaptureOneCatalogHelper>(
        catalog.document, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                           CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    if (!reader || !reader->Load())
        return nullptr;
    reader->masters(CancellationRef());
    return reader;
}

// Every column of every row of the layer statement, stepped and read as its storage class.
std::size_t bareLayerLoop(Database& db) {
    // The request stays in a local so that its SQL text outlives the prepare call below. Preparing
    // happens on each call and so is part of the loop's time.
    const SQLLiteral request = ZVARIANTLAYERINFO::request(VersionExpFormat::OTHER);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.handle(), request.sql.c_str(), -1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    std::size_t rows = 0;
    // Takes something from every non-null value, so the reads can't be optimized away. The total
    // means nothing, and wrapping is harmless in an unsigned type.
    std::uint64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < columns; ++column) {
            // The type is asked before any value is read, because a read that converts the value
            // would leave its type undefined.
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                sum += static_cast<std::uint64_t>(sqlite3_column_int64(statement, column));
                break;
            case SQLITE_FLOAT:
                sum += static_cast<std::uint64_t>(sqlite3_column_double(statement, column));
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                // Only the length is taken, so text and blobs are neither copied nor decoded.
                sum += static_cast<std::uint64_t>(sqlite3_column_bytes(statement, column));
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(statement);
    benchmark::DoNotOptimize(sum);
    return rows;
}

void BM_CaptureOneVersions(benchmark::State& state) {
    auto& catalog = versionsCatalog();
    std::size_t count = 0;
    for (auto _ : state) {
        // A fresh reader is needed each time, and its loading and master read must not count, so
        // the clock stops here and again while the reader is destroyed.
        state.PauseTiming();
        auto reader = loadedReader(catalog);
        state.ResumeTiming();
        // A reader that failed to load counts as 0 versions and so fails the check below.
        count = reader ? reader->versions(CancellationRef()).size() : 0;
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    if (count != static_cast<std::size_t>(catalog.variants))
        state.SkipWithError("not every version read");
    state.counters["versions"] = static_cast<double>(count);
}

// Reports layer rows, not versions, so its counter is not to be set against the "versions" one.
void BM_BareLayerLoop(benchmark::State& state) {
    auto& catalog = versionsCatalog();
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(catalog.database, readOnly);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = bareLayerLoop(db);
    state.counters["layerRows"] = static_cast<double>(rows);
}

// Each pair times versions() on a new reader and then the bare loop, one straight after the other,
// so that changes in the machine's speed weigh on both. The loop's connection is shared by all
// five pairs.
void BM_VersionsAlternatingPairs(benchmark::State& state) {
    auto& catalog = versionsCatalog();
    Configuration readOnly;
    readOnly.readonly = true;
    Database db(catalog.database, readOnly);
    std::vector<double> ratios;
    double bytesPerVersion = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < 5; ++pair) {
            auto reader = loadedReader(catalog);
            // The reader and its masters are already in memory here, so the growth measured covers
            // the version read alone. Later pairs are left out because they can reuse memory
            // released by earlier ones.
            if (pair == 0)
                bench::resetPeakResident();
            const auto before = bench::peakResidentBytes();
            const auto readStart = std::chrono::steady_clock::now();
            const auto versions = reader->versions(CancellationRef());
            const double ours =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();
            // Read before the bare loop starts, and guarded against dividing by zero when no
            // version comes back. A growth of 130,000,000 bytes over 130,000 versions would give
            // 1,000.
            if (pair == 0)
                bytesPerVersion = static_cast<double>(bench::peakResidentBytes() - before) /
                                  static_cast<double>(std::max<std::size_t>(1, versions.size()));
            const auto loopStart = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(bareLayerLoop(db));
            const double peer =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - loopStart).count();
            ratios.push_back(ours / peer);
        }
    }
    // Sorting comes first because the three counters pick by position: index 0, index 2 of five,
    // and the last.
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratioMin"] = ratios.front();
    state.counters["ratioMedian"] = ratios[ratios.size() / 2];
    state.counters["ratioMax"] = ratios.back();
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["peakBytesPerVersion"] = bytesPerVersion;
}

// Unlike the version benchmarks, this uses one reader for all iterations, so anything it keeps
// between calls carries over. Loading it and reading its masters come before the timing.
void BM_FingerPrintOf2000Albums(benchmark::State& state) {
    auto& catalog = albumsCatalog();
    auto reader = loadedReader(catalog);
    std::int64_t albums = 0;
    for (auto _ : state) {
        const auto fingerprint = reader ? reader->fingerPrint() : nullptr;
        // Uses -1 for a missing reader or fingerprint, which keeps a failure distinct from a count
        // of 0.
        albums = fingerprint ? fingerprint->albumCount() : -1;
        benchmark::DoNotOptimize(fingerprint);
    }
    if (albums < 0)
        state.SkipWithError("no fingerprint");
    state.counters["albums"] = static_cast<double>(albums);
}

} // namespace

BENCHMARK(BM_CaptureOneVersions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLayerLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VersionsAlternatingPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
// Ten calls are averaged here, while the paired run above needs one iteration because it loops
// five times inside.
BENCHMARK(BM_FingerPrintOf2000Albums)->Unit(benchmark::kMillisecond)->Iterations(10);
