// The image masters of a generated Aperture library of 100,000 masters with 40 properties each
// (skipReadMetadataFromDisk: no file is opened), against the bare sqlite3 run of the same masters
// statement and the same four property queries per master, in one run. Each iteration loads a fresh
// reader first, outside the clock, since a reader keeps its masters; the two sides take turns at
// going first. Counters: each side's median and the least, median and greatest of the iterations'
// ratios (target: at most 1.5), and the bytes the process grew by per master held.

#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/bench/support/BareSqlite.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quor;

// Besides sizing the library, this is the count masters() has to return and the divisor for the
// bytes held.
constexpr int kMasters = 100'000;

// Each side sends 400,000 property queries (four for each of 100,000 versions) against tables of
// 500,000 to 1,500,000 rows. With these indexes a version's rows can be found by lookup; without
// them the scans would swamp what the benchmark compares.
constexpr std::string_view kIndexes =
    "CREATE INDEX RKIptcProperty_versionId_index on RKIptcProperty(versionId);\n"
    "CREATE INDEX RKExifStringProperty_versionId_index on RKExifStringProperty(versionId);\n"
    "CREATE INDEX RKExifNumberProperty_versionId_index on RKExifNumberProperty(versionId);\n"
    "CREATE INDEX RKOtherProperty_versionId_index on RKOtherProperty(versionId);\n";

struct BenchLibrary {
    // Must stay declared before package: members are initialised in declaration order, and package
    // is built from folder.
    fs::path folder;
    fs::path package;

    // The process id in the folder name keeps two benchmark processes running at once from
    // deleting each other's library.
    BenchLibrary()
        : folder(temporaryDirectory() / ("quor-aperture-masters-bench-" + std::to_string(::getpid()))),
          package(folder / "Bench.aplibrary") {
        // Removes what an earlier process with the same id may have left behind. This overload
        // throws, so a folder that cannot be cleared stops the run before anything is generated.
        fs::remove_all(folder);
        aperture_test::createLibrary(package, "3.6");
        const fs::path apdb = aperture_test::apdbFolder(package);
        aperture_test::runScript(
            apdb / "ImageProxies.apdb",
            "CREATE TABLE RKImageProxyState (modelId integer primary key, versionUuid varchar);");
        Database library(apdb / "Library.apdb");
        library.execute("CREATE INDEX RKVersion_uuid_index on RKVersion(uuid)");
        // One transaction around 200,000 inserts; otherwise SQLite would commit each insert by
        // itself, and generating the library would take far longer.
        library.inTransaction(TransactionKind::immediate, [](Database& d) {
            for (int i = 1; i <= kMasters; ++i) {
                // Master 1 becomes M0000001 with the path 2019/02/02/IMG_1.JPG, in group G1 and
                // with original version V0000001. The groups G0 to G999 get 100 masters each, and
                // the image dates are one apart, so no two are equal.
                d.execute(
                    "INSERT INTO RKMaster (modelId, uuid, name, type, subtype, imagePath, imageDate, "
                    "importGroupUuid, originalVersionUuid, fileSize, isTrulyRaw, fileIsReference, isInTrash) "
                    "VALUES (?, ?, ?, 'IMGT', 'JPGST', ?, ?, ?, ?, 2000000, 0, 0, 0)",
                    {i, fmt::format("M{:07}", i), fmt::format("IMG_{}.JPG", i),
                     fmt::format("2019/{:02}/{:02}/IMG_{}.JPG", 1 + i % 12, 1 + i % 28, i), 5.0e8 + i,
                     fmt::format("G{}", i % 1000), fmt::format("V{:07}", i)});
                // The version takes the master's number as its modelId and the uuid named by
                // originalVersionUuid above. The property rows below use that number as versionId,
                // which is what joins the two databases.
                d.execute(
                    "INSERT INTO RKVersion (modelId, uuid, masterId, masterUuid, masterWidth, masterHeight, "
                    "rotation, isOriginal, showInLibrary, isInTrash) VALUES (?, ?, ?, ?, 4000, 3000, 0, 1, "
                    "1, 0)",
                    {i, fmt::format("V{:07}", i), i, fmt::format("M{:07}", i)});
            }
        });
        Database properties(apdb / "Properties.apdb");
        properties.executeScript(kIndexes);
        properties.inTransaction(TransactionKind::immediate, [](Database& d) {
            // A pool of 1,000 texts with ids 1 to 1000, which the property rows refer to by
            // stringId.
            for (int s = 1; s <= 1000; ++s)
                d.execute("INSERT INTO RKUniqueString (modelId, stringProperty) VALUES (?, ?)",
                          {s, fmt::format("text number {}", s)});
            // Ten, ten, fifteen and five rows make the 40 properties of a version, 4,000,000 rows
            // altogether.
            for (int i = 1; i <= kMasters; ++i) {
                // The remainder plus one always lands in 1 to 1000, so every stringId has its
                // text: i = 995 with k = 9 gives 1 + 1004 % 1000 = 5.
                for (int k = 0; k < 10; ++k)
                    d.execute(
                        "INSERT INTO RKIptcProperty (versionId, propertyKey, stringId) VALUES (?, ?, ?)",
                        {i, fmt::format("IptcKey{}", k), 1 + (i + k) % 1000});
                for (int k = 0; k < 10; ++k)
                    d.execute("INSERT INTO RKExifStringProperty (versionId, propertyKey, stringId) VALUES "
                              "(?, ?, ?)",
                              {i, fmt::format("ExifKey{}", k), 1 + (i * 3 + k) % 1000});
                // Numbers are stored in the row itself and need no entry in the text pool; i = 3
                // with k = 2 gives 3.5.
                for (int k = 0; k < 15; ++k)
                    d.execute(
                        "INSERT INTO RKExifNumberProperty (versionId, propertyKey, numberProperty) VALUES "
                        "(?, ?, ?)",
                        {i, fmt::format("NumberKey{}", k), i * 0.5 + k});
                // Even k gets property type 7 and odd k type 5, so each version has three rows of
                // the one and two of the other.
                for (int k = 0; k < 5; ++k)
                    d.execute(
                        "INSERT INTO RKOtherProperty (versionId, propertyKey, propertyType, stringId) VALUES "
                        "(?, ?, ?, ?)",
                        {i, fmt::format("OtherKey{}", k), k % 2 ? 5 : 7, 1 + (i + 7 * k) % 1000});
            }
        });
    }
    ~BenchLibrary() {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the program.
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

const BenchLibrary& library() {
    // Generated at the first call and kept for the whole process; the folder goes when static
    // objects are destroyed at normal exit.
    static const BenchLibrary made;
    return made;
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes a copy because sorting must not disturb the caller's order. An even count averages the two
// middle values, so the six iterations here give the mean of the third and fourth.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

using bench::Connection;
using bench::prepare;
using bench::stepAll;

// The masters statement in one transaction, then the four property queries of each master's
// original version on the properties database.
std::size_t bareMasters(sqlite3* library, sqlite3* properties) {
    using C = ApertureCatalogHelperConstants;
    // Joined from the query constants in this order, with the grouping last, as SQL demands. A
    // change to one of these constants reaches this side as well.
    std::string sql = std::string(ApertureReadQueries::masters) +
                      std::string(ApertureReadQueries::photoStreamClause) +
                      std::string(ApertureReadQueries::mastersGrouping);
    std::vector<std::int64_t> versions;
    std::size_t bytes = 0;
    sqlite3_exec(library, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_stmt* masters = prepare(library, sql);
    while (sqlite3_step(masters) == SQLITE_ROW) {
        // For a numeric column sqlite3_column_bytes() first converts the value to text, so numbers
        // cost this side a conversion too.
        for (int c = 0; c < sqlite3_column_count(masters); ++c)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(masters, c));
        // Column 22, counted from zero, supplies the version id bound to the property queries
        // below. A column added or removed before it in the masters query requires a new index
        // here.
        versions.push_back(sqlite3_column_int64(masters, 22));
    }
    sqlite3_finalize(masters);
    sqlite3_exec(library, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
    // Prepared once and reused for all versions, so preparation hardly weighs on the bare time.
    sqlite3_stmt* queries[] = {
        prepare(properties, C::_masters_iptcQuery), prepare(properties, C::_masters_exifQuery),
        prepare(properties, C::_masters_exifNumberQuery), prepare(properties, C::_masters_otherStringQuery)};
    for (const auto version : versions) {
        sqlite3_exec(properties, "BEGIN DEFERRED TRANSACTION", nullptr, nullptr, nullptr);
        for (auto* query : queries) {
            // sqlite3 refuses to bind to a statement that was stepped and not reset, so this loop
            // depends on stepAll() leaving each query reset.
            sqlite3_bind_int64(query, 1, version);
            bytes += stepAll(query);
        }
        sqlite3_exec(properties, "COMMIT TRANSACTION", nullptr, nullptr, nullptr);
    }
    for (auto* query : queries)
        sqlite3_finalize(query);
    return bytes;
}

void BM_ApertureMastersWithMetadata(benchmark::State& state) {
    const auto& made = library();
    const fs::path apdb = aperture_test::apdbFolder(made.package);
    std::vector<double> readerTimes;
    std::vector<double> bareTimes;
    std::vector<double> ratios;
    std::vector<double> heldPerMaster;
    bool readerFirst = true;
    for (auto _ : state) {
        auto reader = aperture_test::makeReader(made.package,
                                                {CatalogHelperConfigurationOption::skipProgressMonitoring,
                                                 CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                 CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        // Opened anew for each iteration and before either clock starts: opening is not timed, and
        // the connections bring no cached pages from the iteration before.
        Connection libraryConnection(apdb / "Library.apdb");
        Connection propertiesConnection(apdb / "Properties.apdb");
        double readerTime = 0;
        double bareTime = 0;
        auto readerSide = [&] {
            // Hands free heap memory back to the system, so the reader starts from a trimmed heap
            // whether or not the bare side has just run.
            malloc_trim(0);
            const std::size_t before = mallinfo2().uordblks;
            const auto start = std::chrono::steady_clock::now();
            const auto masters = reader->masters(nullptr);
            readerTime = secondsSince(start);
            // A short result would make the reader look fast, so it ends the benchmark. The check
            // also ensures that front() below has an element.
            if (masters.size() != kMasters)
                throw std::runtime_error("not every master was read");
            // Taken while the returned masters are still alive, so both they and what the reader
            // keeps are counted. The subtraction is unsigned and relies on the heap having grown.
            const std::size_t after = mallinfo2().uordblks;
            heldPerMaster.push_back(static_cast<double>(after - before) / kMasters);
            benchmark::DoNotOptimize(masters.front()->uuid());
        };
        auto bareSide = [&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(bareMasters(libraryConnection.db, propertiesConnection.db));
            bareTime = secondsSince(start);
        };
        // Whichever side goes second finds the file pages already in the system's cache;
        // alternating over six iterations gives each side that advantage three times.
        if (readerFirst) {
            readerSide();
            bareSide();
        } else {
            bareSide();
            readerSide();
        }
        readerFirst = !readerFirst;
        // Only the reader's time becomes the benchmark's reported time; the bare side shows up in
        // the counters and the ratio.
        state.SetIterationTime(readerTime);
        readerTimes.push_back(readerTime);
        bareTimes.push_back(bareTime);
        // Divides times from the same iteration, so a slow spell of the machine tends to weigh on
        // both; 1.2 means the reader took a fifth longer.
        ratios.push_back(readerTime / bareTime);
        // Unloading comes after both times are recorded, so its cost enters neither.
        reader->unLoad();
    }
    state.counters["reader_median_ms"] = median(readerTimes) * 1000;
    state.counters["sqlite3_median_ms"] = median(bareTimes) * 1000;
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["bytes_held_per_master"] = median(heldPerMaster);
    state.counters["masters"] = kMasters;
}

} // namespace

// Manual time makes the library use SetIterationTime() and leave out loading and opening. The
// count is even so that each side goes first equally often.
BENCHMARK(BM_ApertureMastersWithMetadata)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
