// Image service against the command-line tools a photographer would otherwise use, in one run:
//  - property reads per second (1 and 15 threads) against one batch "exiftool -fast2 -j -n" over the
//    same files, and against "exiv2 -pa" run once per file;
//  - 1024-pixel thumbnails of 24-megapixel JPEGs, written as JPEG files, against one
//    "vipsthumbnail -s 1024" run over the same files;
//  - the same two pairs on a real camera file (the Nikon JPEG of core/tests/data, with its maker
//    note, copied 2,000 times), alternating ours and the tool in pairs and reporting how many times
//    faster ours is (min / median / max). The other camera samples there are cut short after their
//    EXIF segment and hold no picture, so neither side could read them as images.
// Compare the items_per_second of the pairs; for the threaded property reads, Google Benchmark reports
// items per second per thread, while one iteration (its Time) covers all the files: the aggregate is
// the file count divided by that time. The files are made once in a temporary folder.

#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int propertyFileCount = 300;
constexpr int largeFileCount = 6;
constexpr int realFileCount = 2'000;
constexpr int realThumbnailCount = 200;
constexpr int pairCount = 5;

struct Files {
    fs::path folder;
    std::vector<fs::path> tagged;
    std::vector<fs::path> large;
    std::string taggedArguments;
    std::string largeArguments;
    std::vector<fs::path> real;
    std::string realArguments;
    std::string realThumbnailArguments;
};

int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

const Files& files() {
    static Files made;
    static std::once_flag once;
    std::call_once(once, [] {
        made.folder = fs::temp_directory_path() / fmt::format("quor-imaging-bench-{}", ::getpid());
        fs::create_directories(made.folder);
        const fs::path folder = made.folder;
        // A camera-like JPEG: 1600 × 1200 with EXIF, GPS, IPTC, XMP and a thumbnail.
        const fs::path tagged = folder / "tagged.jpg";
        run(fmt::format("vips gaussnoise {0}/n.v 1600 1200 --mean 128 --sigma 30 && vips bandjoin '{0}/n.v "
                        "{0}/n.v {0}/n.v' {1}",
                        folder.string(), tagged.string()));
        run(fmt::format("vips thumbnail {0} {1}/thumb.jpg 160", tagged.string(), folder.string()));
        run(fmt::format(
            "exiftool -q -overwrite_original -Orientation#=6 -ExposureTime=0.004 -FNumber=2.8 -ISO=200 "
            "-Make=Quor -Model=Q1 '-DateTimeOriginal=2021:03:04 05:06:07' -GPSLatitude=48.8584 "
            "-GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=W -GPSAltitude=35 "
            "-IPTC:ObjectName=Tower -IPTC:By-line=Ann -IPTC:Keywords=a -IPTC:Keywords=b -XMP:Title=Tower "
            "'-ThumbnailImage<={1}/thumb.jpg' {0}",
            tagged.string(), folder.string()));
        for (int i = 0; i < propertyFileCount; ++i) {
            const fs::path copy = folder / fmt::format("tagged-{:03}.jpg", i);
            fs::copy_file(tagged, copy, fs::copy_options::overwrite_existing);
            made.tagged.push_back(copy);
            made.taggedArguments += " " + copy.string();
        }
        // 24 megapixels of noise (a camera picture's detail, as far as the decoder can tell).
        const fs::path large = folder / "large.jpg";
        run(fmt::format(
            "vips gaussnoise {0}/r.v 6000 4000 --mean 128 --sigma 25 && vips gaussnoise {0}/g.v 6000 4000 "
            "--mean 120 --sigma 25 && vips gaussnoise {0}/b.v 6000 4000 --mean 110 --sigma 25 && "
            "vips bandjoin '{0}/r.v {0}/g.v {0}/b.v' {1}[Q=90]",
            folder.string(), large.string()));
        for (int i = 0; i < largeFileCount; ++i) {
            const fs::path copy = folder / fmt::format("large-{}.jpg", i);
            fs::copy_file(large, copy, fs::copy_options::overwrite_existing);
            made.large.push_back(copy);
            made.largeArguments += " " + copy.string();
        }
        const fs::path camera = fs::path(QUOR_CORE_TEST_DATA_DIR) / "goexif" / "sample1.jpg";
        for (int i = 0; i < realFileCount; ++i) {
            const fs::path copy = folder / fmt::format("camera-{:04}.jpg", i);
            fs::copy_file(camera, copy, fs::copy_options::overwrite_existing);
            made.real.push_back(copy);
            made.realArguments += " " + copy.string();
            if (i < realThumbnailCount)
                made.realThumbnailArguments += " " + copy.string();
        }
        fs::create_directories(folder / "out");
        fs::create_directories(folder / "out-real");
        std::atexit([] {
            std::error_code error;
            fs::remove_all(made.folder, error);
        });
    });
    return made;
}

void BM_PropertyReads(benchmark::State& state) {
    const Files& made = files();
    std::size_t read = 0;
    for (auto _ : state) {
        for (std::size_t i = static_cast<std::size_t>(state.thread_index()); i < made.tagged.size();
             i += static_cast<std::size_t>(state.threads())) {
            auto source = quor::ImageSource::make(made.tagged[i]);
            auto properties = source ? source->properties(0) : std::nullopt;
            if (!properties || properties->orientation() != 6)
                state.SkipWithError("a property read failed");
            benchmark::DoNotOptimize(properties);
            ++read;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(read));
}
BENCHMARK(BM_PropertyReads)->Threads(1)->Threads(15)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExiftoolBatch(benchmark::State& state) {
    const Files& made = files();
    for (auto _ : state)
        if (run("exiftool -fast2 -j -n" + made.taggedArguments) != 0)
            state.SkipWithError("exiftool failed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * propertyFileCount);
}
BENCHMARK(BM_ExiftoolBatch)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Exiv2PerFile(benchmark::State& state) {
    const Files& made = files();
    constexpr std::size_t sample = 50;
    for (auto _ : state)
        for (std::size_t i = 0; i < sample; ++i)
            if (run("exiv2 -pa " + made.tagged[i].string()) != 0)
                state.SkipWithError("exiv2 failed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sample));
}
BENCHMARK(BM_Exiv2PerFile)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Thumbnail24MP(benchmark::State& state) {
    const Files& made = files();
    for (auto _ : state)
        for (std::size_t i = 0; i < made.large.size(); ++i) {
            const quor::CGImage thumbnail = quor::ImageUtilities::resizedImage(
                made.large[i], quor::CGImage::ResizeMethod::imageIO, true, 1024);
            if (!thumbnail.writeJPEG(made.folder / "out" / fmt::format("ours-{}.jpg", i), false, false,
                                     std::nullopt))
                state.SkipWithError("writing failed");
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * largeFileCount);
}
BENCHMARK(BM_Thumbnail24MP)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Vipsthumbnail(benchmark::State& state) {
    const Files& made = files();
    const std::string output = (made.folder / "out" / "vips-%s.jpg").string();
    for (auto _ : state)
        if (run("vipsthumbnail -s 1024 -o " + output + made.largeArguments) != 0)
            state.SkipWithError("vipsthumbnail failed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * largeFileCount);
}
BENCHMARK(BM_Vipsthumbnail)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the tool and ours in alternating pairs and reports the tool's time over ours.
void reportPairs(benchmark::State& state, const std::function<void()>& ours,
                 const std::function<void()>& tool) {
    std::vector<double> speedups;
    for (auto _ : state)
        for (int pair = 0; pair < pairCount; ++pair) {
            const double toolSeconds = seconds(tool);
            speedups.push_back(toolSeconds / seconds(ours));
        }
    std::sort(speedups.begin(), speedups.end());
    state.counters["faster_min"] = speedups.front();
    state.counters["faster_median"] = speedups[speedups.size() / 2];
    state.counters["faster_max"] = speedups.back();
}

void BM_RealCameraPropertiesAgainstExiftool(benchmark::State& state) {
    const Files& made = files();
    reportPairs(
        state,
        [&] {
            for (const fs::path& path : made.real) {
                auto source = quor::ImageSource::make(path);
                auto properties = source ? source->properties(0) : std::nullopt;
                if (!properties || !properties->exif())
                    state.SkipWithError("a property read failed");
                benchmark::DoNotOptimize(properties);
            }
        },
        [&] {
            if (run("exiftool -fast2 -j -n" + made.realArguments) != 0)
                state.SkipWithError("exiftool failed");
        });
    state.counters["files"] = realFileCount;
}
BENCHMARK(BM_RealCameraPropertiesAgainstExiftool)->Iterations(1)->Unit(benchmark::kMillisecond);

// The camera file is 500 × 375, so both sides make 256-pixel thumbnails of it.
void BM_RealCameraThumbnailsAgainstVipsthumbnail(benchmark::State& state) {
    const Files& made = files();
    const std::string output = (made.folder / "out-real" / "vips-%s.jpg").string();
    reportPairs(
        state,
        [&] {
            for (int i = 0; i < realThumbnailCount; ++i) {
                const quor::CGImage thumbnail = quor::ImageUtilities::resizedImage(
                    made.real[static_cast<std::size_t>(i)], quor::CGImage::ResizeMethod::imageIO, true, 256);
                if (!thumbnail.writeJPEG(made.folder / "out-real" / fmt::format("ours-{}.jpg", i), false,
                                         false, std::nullopt))
                    state.SkipWithError("writing failed");
            }
        },
        [&] {
            if (run("vipsthumbnail -s 256 -o " + output + made.realThumbnailArguments) != 0)
                state.SkipWithError("vipsthumbnail failed");
        });
    state.counters["files"] = realThumbnailCount;
}
BENCHMARK(BM_RealCameraThumbnailsAgainstVipsthumbnail)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
