// Image service against the command-line tools a photographer would otherwise use, in one run:
//  - property reads per second (1 and 15 threads) against one batch "exiftool -fast2 -j -n" over the
//    same files, and against "exiv2 -pa" run once per file;
//  - 1024-pixel thumbnails of 24-megapixel JPEGs, written as JPEG files, against one
//    "vipsthumbnail -s 1024" run over the same files;
//  - the same two pairs on a real camera file (the Nikon JPEG of core/tests/data, with its maker
//    note, copied 2,000 times), ours and the tool taking turns at going first, reporting how many times
//    faster ours is (min / median / max). The other camera samples there are cut short after their
//    EXIF segment and hold no picture, so neither side could read them as images.
// Compare the items_per_second of the pairs; for the threaded property reads, Google Benchmark reports
// items per second per thread, while one iteration (its Time) covers all the files: the aggregate is
// the file count divided by that time. The files are made once in a temporary folder.
//
// The tools are given their files so that the commands stay short wherever the temporary folder lies:
// exiftool reads its list from an argument file ("-@ FILE"), vipsthumbnail runs in the folder on bare
// names (2,000 full paths in one command exceed the system's limit on one argument). A tool that is
// missing, or files that cannot be made, skip the benchmarks that need them with the reason.

#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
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
    // Why the files could not be made; every benchmark then skips with it.
    std::string problem;
    std::vector<fs::path> tagged;
    std::vector<fs::path> large;
    fs::path taggedList; // exiftool's argument file: one path a line
    std::string largeNames;
    std::vector<fs::path> real;
    fs::path realList;
    std::string realThumbnailNames;
};

// One word of a shell command, whatever the text holds.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

int run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Why `command` (a run of `tool`) failed, or nothing when it succeeded.
std::string failureOf(const std::string& tool, const std::string& command) {
    const int status = run(command);
    if (status == 0)
        return {};
    if (status == -1 || !WIFEXITED(status))
        return tool + " could not be run";
    if (WEXITSTATUS(status) == 127)
        return tool + " is not installed (not found on PATH)";
    return fmt::format("{} failed (exit status {})", tool, WEXITSTATUS(status));
}

// Why the tool cannot be run here, or nothing.
std::string missingTool(const std::string& tool) {
    if (run("command -v " + quoted(tool)) != 0)
        return tool + " is not installed (not found on PATH)";
    return {};
}

void writeList(const fs::path& list, const std::vector<fs::path>& paths) {
    std::ofstream out(list);
    for (const fs::path& path : paths)
        out << path.string() << '\n';
    if (!out.flush())
        throw std::runtime_error("the argument file " + list.string() + " cannot be written");
}

void make(Files& made) {
    made.folder = fs::temp_directory_path() / fmt::format("quor-imaging-bench-{}", ::getpid());
    fs::create_directories(made.folder);
    const std::string folder = made.folder.string();
    const auto need = [](std::string why) {
        if (!why.empty())
            throw std::runtime_error(why);
    };
    need(missingTool("vips"));
    need(missingTool("exiftool"));
    // A camera-like JPEG: 1600 × 1200 with EXIF, GPS, IPTC, XMP and a thumbnail.
    const fs::path tagged = made.folder / "tagged.jpg";
    need(failureOf("vips", fmt::format("vips gaussnoise {0} 1600 1200 --mean 128 --sigma 30 && vips bandjoin "
                                       "{1} {2}",
                                       quoted(folder + "/n.v"),
                                       quoted(fmt::format("{0}/n.v {0}/n.v {0}/n.v", folder)),
                                       quoted(tagged.string()))));
    need(failureOf("vips", fmt::format("vips thumbnail {0} {1} 160", quoted(tagged.string()),
                                       quoted(folder + "/thumb.jpg"))));
    need(failureOf(
        "exiftool",
        fmt::format(
            "exiftool -q -overwrite_original -Orientation#=6 -ExposureTime=0.004 -FNumber=2.8 -ISO=200 "
            "-Make=Quor -Model=Q1 '-DateTimeOriginal=2021:03:04 05:06:07' -GPSLatitude=48.8584 "
            "-GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=W -GPSAltitude=35 "
            "-IPTC:ObjectName=Tower -IPTC:By-line=Ann -IPTC:Keywords=a -IPTC:Keywords=b "
            "-XMP:Title=Tower {1} {0}",
            quoted(tagged.string()), quoted("-ThumbnailImage<=" + folder + "/thumb.jpg"))));
    for (int i = 0; i < propertyFileCount; ++i) {
        const fs::path copy = made.folder / fmt::format("tagged-{:03}.jpg", i);
        fs::copy_file(tagged, copy, fs::copy_options::overwrite_existing);
        made.tagged.push_back(copy);
    }
    made.taggedList = made.folder / "tagged.args";
    writeList(made.taggedList, made.tagged);
    // 24 megapixels of noise (a camera picture's detail, as far as the decoder can tell).
    const fs::path large = made.folder / "large.jpg";
    need(failureOf(
        "vips",
        fmt::format("vips gaussnoise {0} 6000 4000 --mean 128 --sigma 25 && vips gaussnoise {1} 6000 4000 "
                    "--mean 120 --sigma 25 && vips gaussnoise {2} 6000 4000 --mean 110 --sigma 25 && "
                    "vips bandjoin {3} {4}",
                    quoted(folder + "/r.v"), quoted(folder + "/g.v"), quoted(folder + "/b.v"),
                    quoted(fmt::format("{0}/r.v {0}/g.v {0}/b.v", folder)),
                    quoted(large.string() + "[Q=90]"))));
    for (int i = 0; i < largeFileCount; ++i) {
        const std::string name = fmt::format("large-{}.jpg", i);
        fs::copy_file(large, made.folder / name, fs::copy_options::overwrite_existing);
        made.large.push_back(made.folder / name);
        made.largeNames += " " + name;
    }
    const fs::path camera = fs::path(QUOR_CORE_TEST_DATA_DIR) / "goexif" / "sample1.jpg";
    for (int i = 0; i < realFileCount; ++i) {
        const std::string name = fmt::format("camera-{:04}.jpg", i);
        fs::copy_file(camera, made.folder / name, fs::copy_options::overwrite_existing);
        made.real.push_back(made.folder / name);
        if (i < realThumbnailCount)
            made.realThumbnailNames += " " + name;
    }
    made.realList = made.folder / "camera.args";
    writeList(made.realList, made.real);
    fs::create_directories(made.folder / "out");
    fs::create_directories(made.folder / "out-real");
}

const Files& files() {
    static Files made;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            make(made);
        } catch (const std::exception& error) {
            made.problem = std::string("the benchmark's files cannot be made: ") + error.what();
        }
        std::atexit([] {
            std::error_code error;
            fs::remove_all(made.folder, error);
        });
    });
    return made;
}

// The first failure of a benchmark, told once.
void skip(benchmark::State& state, const std::string& why) {
    if (!state.error_occurred())
        state.SkipWithError(why.c_str());
}

// The files, or nothing when the benchmark skips (with the reason why).
const Files* filesFor(benchmark::State& state, const std::vector<std::string>& tools = {}) {
    const Files& made = files();
    if (!made.problem.empty()) {
        skip(state, made.problem);
        return nullptr;
    }
    for (const std::string& tool : tools)
        if (const std::string why = missingTool(tool); !why.empty()) {
            skip(state, why);
            return nullptr;
        }
    return &made;
}

// A command run in the benchmark's folder, on the files' bare names.
std::string inFolder(const Files& made, const std::string& command) {
    return "cd " + quoted(made.folder.string()) + " && " + command;
}

void BM_PropertyReads(benchmark::State& state) {
    const Files* made = filesFor(state);
    if (!made)
        return;
    std::size_t read = 0;
    for (auto _ : state) {
        for (std::size_t i = static_cast<std::size_t>(state.thread_index()); i < made->tagged.size();
             i += static_cast<std::size_t>(state.threads())) {
            auto source = quor::ImageSource::make(made->tagged[i]);
            auto properties = source ? source->properties(0) : std::nullopt;
            if (!properties || properties->orientation() != 6)
                skip(state, "a property read failed");
            benchmark::DoNotOptimize(properties);
            ++read;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(read));
}
BENCHMARK(BM_PropertyReads)->Threads(1)->Threads(15)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExiftoolBatch(benchmark::State& state) {
    const Files* made = filesFor(state, {"exiftool"});
    if (!made)
        return;
    const std::string command = "exiftool -fast2 -j -n -@ " + quoted(made->taggedList.string());
    for (auto _ : state)
        if (const std::string why = failureOf("exiftool", command); !why.empty()) {
            skip(state, why);
            break;
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * propertyFileCount);
}
BENCHMARK(BM_ExiftoolBatch)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Exiv2PerFile(benchmark::State& state) {
    const Files* made = filesFor(state, {"exiv2"});
    if (!made)
        return;
    constexpr std::size_t sample = 50;
    for (auto _ : state)
        for (std::size_t i = 0; i < sample && !state.error_occurred(); ++i)
            if (const std::string why = failureOf("exiv2", "exiv2 -pa " + quoted(made->tagged[i].string()));
                !why.empty())
                skip(state, why);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sample));
}
BENCHMARK(BM_Exiv2PerFile)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Thumbnail24MP(benchmark::State& state) {
    const Files* made = filesFor(state);
    if (!made)
        return;
    for (auto _ : state)
        for (std::size_t i = 0; i < made->large.size(); ++i) {
            const quor::CGImage thumbnail = quor::ImageUtilities::resizedImage(
                made->large[i], quor::CGImage::ResizeMethod::imageIO, true, 1024);
            if (!thumbnail.writeJPEG(made->folder / "out" / fmt::format("ours-{}.jpg", i), false, false,
                                     std::nullopt))
                skip(state, "writing failed");
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * largeFileCount);
}
BENCHMARK(BM_Thumbnail24MP)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Vipsthumbnail(benchmark::State& state) {
    const Files* made = filesFor(state, {"vipsthumbnail"});
    if (!made)
        return;
    const std::string command =
        inFolder(*made, "vipsthumbnail -s 1024 -o out/vips-%s.jpg" + made->largeNames);
    for (auto _ : state)
        if (const std::string why = failureOf("vipsthumbnail", command); !why.empty()) {
            skip(state, why);
            break;
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * largeFileCount);
}
BENCHMARK(BM_Vipsthumbnail)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One side of a pair: its failure, or nothing.
using Side = std::function<std::string()>;

// Runs ours and the tool in pairs, each pair's first side alternating, and reports the tool's time
// over ours; the first failure of either side ends the pairs and skips the benchmark with its reason.
void reportPairs(benchmark::State& state, const Side& ours, const Side& tool) {
    std::vector<double> speedups;
    std::string failure;
    const auto timed = [&](const Side& side) {
        const auto start = std::chrono::steady_clock::now();
        if (std::string why = side(); !why.empty() && failure.empty())
            failure = std::move(why);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state)
        for (int pair = 0; pair < pairCount && failure.empty(); ++pair) {
            double oursSeconds = 0;
            double toolSeconds = 0;
            if (pair % 2 == 0) {
                oursSeconds = timed(ours);
                toolSeconds = timed(tool);
            } else {
                toolSeconds = timed(tool);
                oursSeconds = timed(ours);
            }
            if (failure.empty())
                speedups.push_back(toolSeconds / oursSeconds);
        }
    if (!failure.empty()) {
        skip(state, failure);
        return;
    }
    std::sort(speedups.begin(), speedups.end());
    state.counters["faster_min"] = speedups.front();
    state.counters["faster_median"] = speedups[speedups.size() / 2];
    state.counters["faster_max"] = speedups.back();
}

void BM_RealCameraPropertiesAgainstExiftool(benchmark::State& state) {
    const Files* made = filesFor(state, {"exiftool"});
    if (!made)
        return;
    const std::string command = "exiftool -fast2 -j -n -@ " + quoted(made->realList.string());
    reportPairs(
        state,
        [&]() -> std::string {
            for (const fs::path& path : made->real) {
                auto source = quor::ImageSource::make(path);
                auto properties = source ? source->properties(0) : std::nullopt;
                if (!properties || !properties->exif())
                    return "a property read failed";
                benchmark::DoNotOptimize(properties);
            }
            return {};
        },
        [&] { return failureOf("exiftool", command); });
    state.counters["files"] = realFileCount;
}
BENCHMARK(BM_RealCameraPropertiesAgainstExiftool)->Iterations(1)->Unit(benchmark::kMillisecond);

// The camera file is 500 × 375, so both sides make 256-pixel thumbnails of it.
void BM_RealCameraThumbnailsAgainstVipsthumbnail(benchmark::State& state) {
    const Files* made = filesFor(state, {"vipsthumbnail"});
    if (!made)
        return;
    const std::string command =
        inFolder(*made, "vipsthumbnail -s 256 -o out-real/vips-%s.jpg" + made->realThumbnailNames);
    reportPairs(
        state,
        [&]() -> std::string {
            for (int i = 0; i < realThumbnailCount; ++i) {
                const quor::CGImage thumbnail = quor::ImageUtilities::resizedImage(
                    made->real[static_cast<std::size_t>(i)], quor::CGImage::ResizeMethod::imageIO, true, 256);
                if (!thumbnail.writeJPEG(made->folder / "out-real" / fmt::format("ours-{}.jpg", i), false,
                                         false, std::nullopt))
                    return "writing failed";
            }
            return {};
        },
        [&] { return failureOf("vipsthumbnail", command); });
    state.counters["files"] = realThumbnailCount;
}
BENCHMARK(BM_RealCameraThumbnailsAgainstVipsthumbnail)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
