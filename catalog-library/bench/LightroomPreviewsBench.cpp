// allPreviews for 100,000 generated versions (each with a five-level pyramid file and five rows in
// previews.db): one previews.db connection shared by every call of the reader, against one
// connection opened and closed per call. Both runs must find the same previews (checked by a
// checksum of what they return); the ratio is per-call time over shared time.
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomPreviews.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quor;

constexpr int versionCount = 100'000;
// This sets the length of the sides array and both level loops, so each version gets five images
// in its file and five rows, 500,000 rows in all.
constexpr int levelsPerPyramid = 5;

// The bundle, made once and removed when the program ends.
struct BenchBundle {
    fs::path folder;
    fs::path catalog;
    std::vector<LightroomPreviewVersion> versions;

    BenchBundle() {
        // The process id keeps two runs at the same time apart, and the removal clears what an
        // earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("quor-lightroom-previews-bench-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        catalog = folder / "Bench.lrcat";
        // This reader is here only to be asked for paths, so that the generated files lie where
        // the measured reader looks for them.
        LightroomPreviews previews(catalog);
        fs::create_directories(previews.previewsBundlePath());
        Database db(fs::path(previews.previewsBundlePath()) / "previews.db");
        // One transaction holds the table, its index and all the rows; committing each insert by
        // itself would make the setup far slower.
        db.inTransaction(TransactionKind::immediate, [&](Database& database) {
            database.executeScript(
                "CREATE TABLE PyramidLevel (uuid, digest, level, longDimension, width, height);"
                "CREATE INDEX index_PyramidLevel ON PyramidLevel (uuid, digest);");
            const double sides[levelsPerPyramid] = {160, 320, 640, 1024, 2048};
            std::string pyramid;
            // Each level adds 4 + 64 + 2 = 70 bytes with a filler letter of its own, so the five
            // levels make a file of 350 bytes.
            for (int level = 0; level < levelsPerPyramid; ++level)
                pyramid += std::string("\xFF\xD8\xFF\xE0", 4) +
                           std::string(64, static_cast<char>('a' + level)) + std::string("\xFF\xD9", 2);
            versions.reserve(versionCount);
            for (int i = 0; i < versionCount; ++i) {
                // The product wraps in 32-bit unsigned arithmetic and spreads the first eight
                // digits, while the last twelve hold i and make the uuid unique: i = 1 gives
                // 9E3779B1-0000-4000-8000-000000000001.
                const std::string uuid =
                    fmt::format("{:08X}-0000-4000-8000-{:012X}", i * 2654435761u % 0xFFFFFFFFu, i);
                const std::string digest = fmt::format("{:032x}", i);
                LightroomPreviewVersion version;
                version.uuid = uuid;
                version.pyramidLevelUuid = uuid;
                version.digest = digest;
                version.pyramidPreviewPath = previews.pyramidPreviewPath(uuid, digest);
                version.pixelWidth = 2048;
                version.pixelHeight = 1365;
                // An output stream doesn't create folders, so the parent must exist first. The
                // temporary stream closes at the end of its statement, which leaves no file open
                // from one version to the next.
                fs::create_directories(fs::path(*version.pyramidPreviewPath).parent_path());
                std::ofstream(*version.pyramidPreviewPath, std::ios::binary) << pyramid;
                // Levels are stored from 1 to 5, and the height is two thirds of the side,
                // unrounded: 2048 gives about 1365.33.
                for (int level = 0; level < levelsPerPyramid; ++level)
                    database.execute(
                        "INSERT INTO PyramidLevel VALUES (?, ?, ?, ?, ?, ?)",
                        {uuid, digest, level + 1, sides[level], sides[level], sides[level] * 2 / 3});
                versions.push_back(std::move(version));
            }
        });
    }
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    ~BenchBundle() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

BenchBundle& bundle() {
    static BenchBundle shared;
    return shared;
}

// Adds (raw quality + 1) times the data size, plus the width, for each preview found. A raw value
// of 2 with 70 bytes and width 640 adds 3 * 70 + 640 = 850. The + 1 lets the data size count for
// raw value 0 too.
double checksum(LightroomPreviews& previews) {
    double sum = 0;
    for (const auto& version : bundle().versions) {
        const auto found = previews.allPreviews(version);
        if (!found)
            continue;
        for (const auto& [quality, preview] : *found)
            sum += static_cast<double>(preview_quality::rawValue(quality) + 1) *
                       static_cast<double>(preview.data ? preview.data->size() : 0) +
                   preview.width.value_or(0);
    }
    return sum;
}

// A negative value means that no run has stored its sum yet. The first policy to run sets it and a
// later one is compared with it, so a run filtered to one benchmark compares nothing.
double expectedChecksum = -1;

void run(benchmark::State& state, LightroomPreviews::ConnectionPolicy policy) {
    // Builds the bundle before the timed loop; the calls inside checksum then only return the
    // existing one.
    bundle();
    double sum = 0;
    for (auto _ : state) {
        // A new reader per iteration keeps whatever a reader holds, its shared connection
        // included, from carrying over into the next iteration.
        LightroomPreviews previews(bundle().catalog, policy);
        sum = checksum(previews);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["versions"] = versionCount;
    state.counters["checksum"] = sum;
    if (expectedChecksum < 0)
        expectedChecksum = sum;
    else if (sum != expectedChecksum)
        state.SkipWithError("the two connection policies found different previews");
}

void BM_AllPreviewsSharedConnection(benchmark::State& state) {
    run(state, LightroomPreviews::ConnectionPolicy::sharedPerReader);
}
void BM_AllPreviewsConnectionPerCall(benchmark::State& state) {
    run(state, LightroomPreviews::ConnectionPolicy::perCall);
}

} // namespace

BENCHMARK(BM_AllPreviewsSharedConnection)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllPreviewsConnectionPerCall)->Unit(benchmark::kMillisecond)->Iterations(3);
