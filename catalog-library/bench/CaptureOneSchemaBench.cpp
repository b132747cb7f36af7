// The Capture One schema's reads on a generated catalog of 100,000 images with 150,000 variants (every
// other image has two), each variant with its three layers and its metadata row.
//
// BM_CaptureOneLayerInfoStream streams the image form of ZVARIANTLAYERINFO (300,000 layers of kinds 18
// and 20, each decoded into its three records) against the bare sqlite3 step loop of the same
// statement (every column of every row read, nothing kept), in alternating pairs; the counters are
// the minimum, median and maximum ratio of our time over the loop's (target: at most 1.5) and the
// growth of the peak resident size per layer during the first stream of the process (target: flat).
//
// BM_CaptureOneMetadataPerImage runs the per-image metadata statement once for each image's own
// variant, with the empty catalog's indexes and on a copy without them. Without indexes every
// statement scans the metadata table, so only every hundredth image is asked there; the counters give
// the time per statement of both and their ratio.
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "core/bench/support/BenchTargets.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kImages = 100'000;

// The catalogs, made once and removed when the program ends.
struct BenchCatalogs {
    fs::path folder;
    fs::path indexed;
    fs::path bare;
    std::vector<std::int64_t> masterVariants;
    std::int64_t streamedLayers = 0;

    BenchCatalogs()
        : folder(fs::temp_directory_path() / ("quor-captureone-schema-bench-" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        indexed = folder / "Indexed.cocatalogdb";
        bare = folder / "Bare.cocatalogdb";
        {
            quor::testing::CaptureOneRows rows(indexed, {}, false);
            rows.db().inTransaction(quor::TransactionKind::immediate, [&](quor::Database&) {
                rows.addStandardRows();
                const auto location = rows.addPathLocation("/Volumes/Photos", "2021");
                for (int i = 0; i < kImages; ++i) {
                    const auto image = rows.addImage("IMG_" + std::to_string(i) + ".CR2", location, "RAW");
                    masterVariants.push_back(
                        rows.addVariant(image, 127, [&](quor::testing::CaptureOneVariantRows& v) {
                            v.metadata.ZSTATUS_TITLE = "Title " + std::to_string(i);
                            v.metadata.ZCONTENT_DESCRIPTION =
                                "A caption of some length for image " + std::to_string(i);
                            v.metadata.ZBASIC_RATING = i % 6;
                        }));
                    if (i % 2 == 0)
                        rows.addVariant(image, 255);
                }
            });
            streamedLayers = 2 * static_cast<std::int64_t>(kImages + kImages / 2);
        }
        fs::copy_file(indexed, bare);
        quor::Database db(bare);
        for (const auto& index : quor::capture_one_schema::indexes)
            db.execute("DROP INDEX " + std::string(index.name));
    }
    ~BenchCatalogs() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

const BenchCatalogs& catalogs() {
    static const BenchCatalogs instance;
    return instance;
}

// A line of /proc/self/status in bytes ("VmHWM:", the peak resident set).
std::int64_t status(const std::string& key) {
    std::ifstream file("/proc/self/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    }
    return 0;
}

// Every column of every row read, nothing kept.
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
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            case SQLITE_BLOB:
                bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_blob(statement, c)) & 1;
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c));
                break;
            default:
                break;
            }
        }
    }
    sqlite3_reset(statement);
    return bytes;
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_CaptureOneLayerInfoStream(benchmark::State& state) {
    const auto& catalog = catalogs();
    quor::Configuration readOnly;
    readOnly.readonly = true;
    quor::Database db(catalog.indexed, readOnly);
    sqlite3* bare = nullptr;
    sqlite3_open_v2(catalog.indexed.c_str(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const auto sql = quor::ZVARIANTLAYERINFO::request(quor::VersionExpFormat::OTHER).sql;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(bare, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);

    std::vector<double> ratios;
    double peakBytesPerLayer = -1;
    std::int64_t layers = 0;
    for (auto _ : state) {
        // The peak back to the present resident size, so that making the catalog does not hide the
        // stream's own growth.
        if (peakBytesPerLayer < 0)
            std::ofstream("/proc/self/clear_refs") << "5";
        const auto peakBefore = status("VmHWM:");
        const auto ourStart = Clock::now();
        layers = 0;
        quor::ZVARIANTLAYERINFO::forEach(db, quor::VersionExpFormat::OTHER,
                                         [&](quor::ZVARIANTLAYERINFO info) {
                                             ++layers;
                                             benchmark::DoNotOptimize(info);
                                         });
        const auto ours = Clock::now() - ourStart;
        if (peakBytesPerLayer < 0)
            peakBytesPerLayer =
                static_cast<double>(status("VmHWM:") - peakBefore) / static_cast<double>(layers);
        const auto bareStart = Clock::now();
        benchmark::DoNotOptimize(stepAll(statement));
        const auto loop = Clock::now() - bareStart;
        ratios.push_back(seconds(ours) / seconds(loop));
    }
    sqlite3_finalize(statement);
    sqlite3_close(bare);
    if (layers != catalog.streamedLayers)
        state.SkipWithError("the stream did not deliver every layer");
    std::sort(ratios.begin(), ratios.end());
    state.counters["layers"] = static_cast<double>(layers);
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(ratios), quor::bench::Goal::atMost,
                              1.5);
    state.counters["peak_bytes_per_layer"] = peakBytesPerLayer;
}
BENCHMARK(BM_CaptureOneLayerInfoStream)->Iterations(7)->Unit(benchmark::kMillisecond);

// The seconds per statement of the per-image metadata statement over every `step`-th image.
double metadataSecondsPerStatement(const fs::path& path, const std::vector<std::int64_t>& variants,
                                   std::size_t step) {
    quor::Configuration readOnly;
    readOnly.readonly = true;
    quor::Database db(path, readOnly);
    const auto sql = quor::capture_one_sql_query::rawValue(quor::CaptureOneSQLQuery::MasterMetaDataQuery);
    std::size_t asked = 0;
    std::size_t found = 0;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < variants.size(); i += step) {
        ++asked;
        db.forEachRow(sql, {variants[i]}, [&](const quor::Row& row) {
            found += row.get<std::optional<std::string>>("title").has_value();
            return false;
        });
    }
    const auto elapsed = seconds(Clock::now() - start);
    if (found != asked)
        return -1;
    return elapsed / static_cast<double>(asked);
}

void BM_CaptureOneMetadataPerImage(benchmark::State& state) {
    const auto& catalog = catalogs();
    double withIndexes = 0;
    double withoutIndexes = 0;
    for (auto _ : state) {
        withIndexes = metadataSecondsPerStatement(catalog.indexed, catalog.masterVariants, 1);
        withoutIndexes = metadataSecondsPerStatement(catalog.bare, catalog.masterVariants, 100);
    }
    if (withIndexes < 0 || withoutIndexes < 0)
        state.SkipWithError("a statement found no metadata row");
    state.counters["images"] = kImages;
    state.counters["us_per_statement_indexed"] = withIndexes * 1e6;
    state.counters["us_per_statement_without_indexes"] = withoutIndexes * 1e6;
    state.counters["without_over_with"] = withoutIndexes / withIndexes;
}
BENCHMARK(BM_CaptureOneMetadataPerImage)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
