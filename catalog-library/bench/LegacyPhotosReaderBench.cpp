// The legacy Photos reader listing the masters and versions of a generated library of 50,000 masters
// with two visible versions each (100,000 versions; the real 10.13.6 library's schema, each master
// with a media-properties blob of the real library and each version with five text notes and a date
// note), against the bare sqlite3 run of the same statements: the master cursor with its three
// statements per master, the version cursor with its five per version (each row stepped and every
// column read, nothing kept). The two run in alternating pairs in one process; the ratio of each pair
// is the reader's time over the peer's (target: at most 1.2), and the peak memory the first reader
// held per version (target: at most 2 KB).

#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosCatalogConstants.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"
#include "catalog-library/bench/support/PeakResident.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "core/bench/support/BenchTargets.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Q = quor::ApplePhotosCatalogHelperConstants;
using Clock = std::chrono::steady_clock;

constexpr int masterCount = 50'000;
constexpr int versionCount = 2 * masterCount;
constexpr int pairCount = 7;

struct BenchLibrary {
    quor::testing::TemporaryFolder folder{"quor-legacy-photos-bench"};
    fs::path library;
    std::int64_t atom = 0;

    BenchLibrary() {
        quor::testing::LegacyPhotosLibraryBuilder builder(folder, "Bench");
        library = builder.library();
        auto& db = builder.db();
        // A real blob of the library (its wedding photo) for every master.
        quor::Database real(quor::testing::legacyPhotosTestData(quor::testing::realLegacyLibrary) /
                                "database" / "photos.db",
                            [] {
                                quor::Configuration c;
                                c.readonly = true;
                                c.immutable = true;
                                return c;
                            }());
        const auto blob =
            real.fetchValue<quor::Bytes>("SELECT value FROM RKMaster_dataNote WHERE attachedToId = 2")
                .value();
        atom = builder.atom("mediaProperties");
        const auto caption = builder.atom("iptcCaptionAbstract");
        const auto byline = builder.atom("iptcByline");
        const auto dateCreated = builder.atom("iptcDateCreated");
        const auto timeCreated = builder.atom("iptcTimeCreated");
        const auto pixelSize = builder.atom("basicPixelSize");
        const auto imageDate = builder.atom("exifImageDate");
        db.inTransaction(quor::TransactionKind::immediate, [&](quor::Database& d) {
            d.execute(
                "INSERT INTO RKImportGroup (modelId, uuid, name, importDate, isSynthesized) VALUES (1, 'IG', "
                "'Jul 26, 2019 at 4:32:26 PM', 585865947, 0)");
            for (int m = 1; m <= masterCount; ++m) {
                d.execute(
                    "INSERT INTO RKMaster (modelId, uuid, name, UTI, imagePath, imageDate, importGroupUuid, "
                    "fileIsReference, isTrulyRaw, orientation, width, height, fileSize, isInTrash, "
                    "fingerprint, fileModificationDate) VALUES (?, ?, ?, 'public.jpeg', ?, ?, 'IG', 0, 0, 1, "
                    "4000, 3000, 2000000, 0, ?, ?)",
                    {m, fmt::format("MASTER-{:08}", m), fmt::format("IMG_{:06}", m),
                     fmt::format("2019/07/{:02}/20190726-203227/IMG_{:06}.jpg", m % 28 + 1, m),
                     500000000.0 + m, fmt::format("FP{:08}", m), 600000000.0 + m});
                d.execute("INSERT INTO RKMaster_dataNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
                          {atom, blob, m});
                for (int k = 0; k < 2; ++k) {
                    const int v = 2 * m - k;
                    d.execute(
                        "INSERT INTO RKVersion (modelId, uuid, masterUuid, masterId, name, versionNumber, "
                        "isInTrash, showInLibrary, isFavorite, orientation, processedWidth, processedHeight, "
                        "masterWidth, masterHeight, hasAdjustments, type, subType, imageDate, "
                        "lastModifiedDate) VALUES (?, ?, ?, ?, ?, ?, 0, 1, 0, 1, 4000, 3000, 4000, 3000, 0, "
                        "2, 32, ?, ?)",
                        {v, fmt::format("VERSION-{:08}", v), fmt::format("MASTER-{:08}", m), m,
                         fmt::format("Version {}", v), k + 1, 500000000.0 + m, 700000000.0 + v});
                    for (const auto& [key, value] :
                         {std::pair{caption, fmt::format("Caption of version {}", v)},
                          std::pair{byline, std::string("Alexander Moore")},
                          std::pair{dateCreated, std::string("20190415")},
                          std::pair{timeCreated, std::string("144024-0700")},
                          std::pair{pixelSize, std::string("4,000 × 3,000 (12 MP)")}})
                        d.execute("INSERT INTO RKVersion_stringNote (keyPath, value, attachedToId) VALUES "
                                  "(?, ?, ?)",
                                  {key, value, v});
                    d.execute(
                        "INSERT INTO RKVersion_dateNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
                        {imageDate, 500000000.0 + m, v});
                }
            }
        });
        db.execute("ANALYZE");
        builder.close();
    }
};

const BenchLibrary& benchLibrary() {
    static const BenchLibrary instance;
    return instance;
}

std::size_t stepAll(sqlite3_stmt* statement) {
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, c) & 1);
                break;
            case SQLITE_FLOAT:
                bytes += sqlite3_column_double(statement, c) > 0 ? 1 : 0;
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_blob(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    return bytes;
}

sqlite3_stmt* prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    return statement;
}

std::size_t runWith(sqlite3_stmt* statement, std::int64_t first,
                    std::optional<std::int64_t> second = std::nullopt) {
    sqlite3_reset(statement);
    sqlite3_bind_int64(statement, 1, first);
    if (second)
        sqlite3_bind_int64(statement, 2, *second);
    return stepAll(statement);
}

double bytesPerVersion = -1;

double readerSeconds() {
    if (bytesPerVersion < 0)
        quor::bench::resetPeakResident();
    const auto before = quor::bench::peakResidentBytes();
    const auto start = Clock::now();
    quor::CatalogHelperConfiguration configuration;
    configuration.add(quor::CatalogHelperConfigurationOption::skipProgressMonitoring);
    auto reader = quor::GRDBDatabaseCatalogHelper::make<quor::ApplePhotosCatalogHelper>(
        benchLibrary().library, configuration);
    reader->Load();
    const auto masters = reader->masters(nullptr);
    const auto versions = reader->versions(nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (masters.size() != masterCount || versions.size() != versionCount)
        throw std::runtime_error("the reader did not read the library");
    if (bytesPerVersion < 0)
        bytesPerVersion = static_cast<double>(quor::bench::peakResidentBytes() - before) / versionCount;
    return seconds;
}

double bareSeconds() {
    const auto& library = benchLibrary();
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    const std::string path = (library.library / "database" / "photos.db").string();
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t bytes = 0;
    auto* count = prepare(db, Q::_masters_simpleCountQuery);
    bytes += stepAll(count);
    sqlite3_finalize(count);
    auto* masterNotes = prepare(db, Q::_masters_propertyStringQuery);
    auto* masterIntegers = prepare(db, Q::_masters_propertyIntegerQuery);
    auto* blob = prepare(db, Q::_masters_mediaPropertyDataQuery);
    auto* masters = prepare(db, Q::_masters_photoQuery);
    while (sqlite3_step(masters) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(masters); ++c)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(masters, c));
        const auto modelId = sqlite3_column_int64(masters, 10);
        bytes += runWith(masterNotes, modelId) + runWith(masterIntegers, modelId) +
                 runWith(blob, modelId, library.atom);
    }
    auto* versionCountStatement = prepare(db, Q::_versions_countQuery);
    bytes += stepAll(versionCountStatement);
    sqlite3_finalize(versionCountStatement);
    auto* texts = prepare(db, Q::_versions_propertyStringQuery);
    auto* decimals = prepare(db, Q::_versions_propertyDecimalQuery);
    auto* integers = prepare(db, Q::_versions_propertyIntegerQuery);
    auto* dates = prepare(db, Q::_versions_propertyDateQuery);
    auto* versions = prepare(db, Q::_versions_photoQuery);
    while (sqlite3_step(versions) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(versions); ++c)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(versions, c));
        const auto modelId = sqlite3_column_int64(versions, 16);
        const auto masterId = sqlite3_column_int64(versions, 4);
        bytes += runWith(texts, modelId) + runWith(decimals, modelId) + runWith(integers, modelId) +
                 runWith(dates, modelId) + runWith(blob, masterId, library.atom);
    }
    for (auto* statement :
         {masterNotes, masterIntegers, blob, masters, texts, decimals, integers, dates, versions})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_LegacyPhotosListingAgainstBareSQLite(benchmark::State& state) {
    benchLibrary();
    readerSeconds(); // warms the page cache for both sides, and measures the memory of a first reader
    bareSeconds();
    std::vector<double> ratios;
    std::vector<double> reader;
    std::vector<double> bare;
    for (auto _ : state) {
        for (int pair = 0; pair < pairCount; ++pair) {
            double ours = 0;
            double theirs = 0;
            if (pair % 2 == 0) {
                ours = readerSeconds();
                theirs = bareSeconds();
            } else {
                theirs = bareSeconds();
                ours = readerSeconds();
            }
            reader.push_back(ours);
            bare.push_back(theirs);
            ratios.push_back(ours / theirs);
        }
        state.SetIterationTime(median(reader));
    }
    state.counters["versions"] = versionCount;
    state.counters["readerMedianMs"] = median(reader) * 1000.0;
    state.counters["sqliteMedianMs"] = median(bare) * 1000.0;
    state.counters["ratioMin"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratioMedian"] = median(ratios);
    state.counters["ratioMax"] = *std::max_element(ratios.begin(), ratios.end());
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.2);
    state.counters["peakBytesPerVersion"] = bytesPerVersion;
    quor::bench::reportTarget(state, "bytes_per_version", quor::bench::Spread::of(bytesPerVersion),
                              quor::bench::Goal::atMost, 2048);
}

BENCHMARK(BM_LegacyPhotosListingAgainstBareSQLite)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
