// The zone of a takeout photo's place, looked up once per photo read: a lookup of the zone in force at
// a place and instant (places and moments all over the world, every zone already made, as after the
// first photos of a run) against the read it is part of, a 2048 × 1536 camera JPEG's metadata read and
// its side file merged (target: a lookup costs at most 1 % of the read; alternating runs, the ratio's
// spread).

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"
#include "catalog-library/Catalogs/Model/PlaceZones.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

constexpr int kReads = 50;
constexpr int kLookups = 20000;

struct Photo {
    fs::path folder;
    std::string path;
    GoogleSideFileRef sideFile;

    Photo() {
        imaging::initializeImagingLibraries();
        std::string pattern = (fs::temp_directory_path() / "quor-takeout-dates-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        path = (folder / "IMG_0001.jpg").string();
        // A camera's photo: its clock without an offset, no position of its own.
        std::system(("ffmpeg -loglevel error -f lavfi -i testsrc=size=2048x1536 -frames:v 1 '" + path +
                     "' && exiftool -q -overwrite_original -EXIF:Make=Canon -EXIF:Model=R5 "
                     "-AllDates='2019:06:04 12:34:56' '" +
                     path + "'")
                        .c_str());
        sideFile = std::make_shared<const GoogleSideFile>(GooglePhotoModels::PhotoMetadata::decodeBytes(
            R"({"title":"IMG_0001.jpg","description":"","photoTakenTime":{"timestamp":"1559666096"},)"
            R"("geoData":{"latitude":40.7812,"longitude":-73.9665,"altitude":0.0}})"));
    }
    ~Photo() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

struct Place {
    double latitude;
    double longitude;
    Date instant;
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ZoneLookupAgainstPhotoRead(benchmark::State& state) {
    static const Photo photo;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> latitude(-70, 75);
    std::uniform_real_distribution<double> longitude(-180, 180);
    std::uniform_real_distribution<double> seconds(0, 1.7e9);
    std::vector<Place> places;
    places.reserve(kLookups);
    for (int i = 0; i < kLookups; ++i)
        places.push_back({latitude(random), longitude(random), Date::since1970(seconds(random))});
    std::int64_t found = 0;
    const auto lookUp = [&] {
        for (const auto& place : places)
            found += place_zones::zoneOffsetAt(place.latitude, place.longitude, place.instant).value_or(0);
    };
    const auto read = [&] {
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(google_entities::readMerged(photo.path, photo.sideFile));
    };
    // Every zone is made once for the process, by the first photos of a run.
    lookUp();
    read();
    if (!fs::is_regular_file(photo.path)) {
        state.SkipWithError("ffmpeg or exiftool could not make the photo");
        return;
    }
    std::vector<double> ratios;
    std::vector<double> lookupNanoseconds;
    for (auto _ : state) {
        double lookups = 0;
        double reads = 0;
        if (ratios.size() % 2 == 0) {
            lookups = secondsOf(lookUp);
            reads = secondsOf(read);
        } else {
            reads = secondsOf(read);
            lookups = secondsOf(lookUp);
        }
        const double perLookup = lookups / kLookups;
        ratios.push_back(perLookup / (reads / kReads));
        lookupNanoseconds.push_back(perLookup * 1e9);
    }
    benchmark::DoNotOptimize(found);
    state.counters["lookup_ns"] = bench::Spread::of(lookupNanoseconds).median;
    bench::reportTarget(state, "lookup_share_of_read", bench::Spread::of(ratios), bench::Goal::atMost, 0.01);
}

} // namespace

BENCHMARK(BM_ZoneLookupAgainstPhotoRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(16);

BENCHMARK_MAIN();
