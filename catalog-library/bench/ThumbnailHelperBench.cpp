// Thumbnails at 256 pixels of generated 24-megapixel JPEGs (6000 × 4000) through the thumbnail
// helper (fastThumbnail of a master, each thumbnail written as a JPEG file), against
// `vipsthumbnail -s 256` over the same files in one process. Two corpora: plain JPEGs (the helper
// shrinks while decoding) and the same JPEGs carrying a 256-pixel EXIF thumbnail (the helper takes
// the embedded thumbnail, vipsthumbnail still decodes). The ratio is helper time over vipsthumbnail
// time. The corpus size is QUOR_THUMBNAIL_BENCH_FILES (default 200).
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quor;

struct BenchMaster : public MasterDefinition {
    std::string path;
    explicit BenchMaster(std::string p) : path(std::move(p)) {}
    std::string uuid() const override { return path; }
    std::optional<std::string> fileName() const override { return fs::path(path).filename().string(); }
    std::optional<std::string> masterPath() const override { return path; }
    bool isTrulyRaw() const override { return false; }
};

int fileCount() {
    const char* text = std::getenv("QUOR_THUMBNAIL_BENCH_FILES");
    return text ? std::max(1, std::atoi(text)) : 200;
}

struct Corpus {
    fs::path folder;
    std::vector<std::string> plain, withThumbnail;

    Corpus() {
        imaging::initializeImagingLibraries();
        char pattern[] = "/tmp/quor-thumbnail-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        fs::create_directories(folder / "plain");
        fs::create_directories(folder / "thumb");
        // Four distinct photographs-like images (a test pattern with noise), copied to the corpus size.
        std::vector<fs::path> bases;
        for (int i = 0; i < 4; ++i) {
            const fs::path base = folder / ("base" + std::to_string(i) + ".jpg");
            const std::string command =
                "ffmpeg -loglevel error -f lavfi -i testsrc2=size=6000x4000:rate=1 -vf "
                "noise=alls=" +
                std::to_string(8 + 4 * i) + ":allf=t -frames:v 1 -q:v 3 " + base.string();
            if (std::system(command.c_str()) != 0)
                std::abort();
            // The EXIF thumbnail: a 256-pixel JPEG inserted by exiv2 from "<name>-thumb.jpg".
            const fs::path withThumb = folder / ("thumbbase" + std::to_string(i) + ".jpg");
            fs::copy_file(base, withThumb);
            const std::string thumbnail =
                (folder / ("thumbbase" + std::to_string(i) + "-thumb.jpg")).string();
            if (std::system(("vipsthumbnail -s 256 -o " + thumbnail + "[Q=80] " + base.string() +
                             " && exiv2 -q -it " + withThumb.string())
                                .c_str()) != 0)
                std::abort();
            bases.push_back(base);
        }
        const int count = fileCount();
        for (int i = 0; i < count; ++i) {
            const auto name = "img" + std::to_string(i) + ".jpg";
            fs::copy_file(bases[static_cast<std::size_t>(i % 4)], folder / "plain" / name);
            fs::copy_file(folder / ("thumbbase" + std::to_string(i % 4) + ".jpg"), folder / "thumb" / name);
            plain.push_back((folder / "plain" / name).string());
            withThumbnail.push_back((folder / "thumb" / name).string());
        }
    }
    ~Corpus() { fs::remove_all(folder); }
};

Corpus& corpus() {
    static Corpus instance;
    return instance;
}

void helperRun(benchmark::State& state, const std::vector<std::string>& files, const char* outName,
               int expectedOrigin) {
    const fs::path out = corpus().folder / outName;
    fs::create_directories(out);
    for (auto _ : state) {
        for (const auto& file : files) {
            ThumbnailHelper helper;
            const BenchMaster master(file);
            const VersionThumbnail made =
                helper.fastThumbnail(master, nullptr, ThumbnailsSize::medium, ThumbnailsSize::medium);
            if (made.storedImage()->maxDimension() != 256 || made.origin().intValue() != expectedOrigin)
                state.SkipWithError("unexpected thumbnail");
            made.storedImage()->writeJPEG(out / fs::path(file).filename(), false, false, 0.8);
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["ms_per_file"] =
        benchmark::Counter(static_cast<double>(files.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void vipsRun(benchmark::State& state, const std::vector<std::string>& files, const char* outName) {
    const fs::path out = corpus().folder / outName;
    fs::create_directories(out);
    std::string command = "vipsthumbnail -s 256 -o " + (out / "%s.jpg").string();
    for (const auto& file : files)
        command += " " + file;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("vipsthumbnail failed");
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["ms_per_file"] =
        benchmark::Counter(static_cast<double>(files.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The master road: origin master (0), the JPEG decoded while shrinking.
void BM_HelperPlain(benchmark::State& state) {
    helperRun(state, corpus().plain, "helper-plain", 0);
}
void BM_VipsthumbnailPlain(benchmark::State& state) {
    vipsRun(state, corpus().plain, "vips-plain");
}
// The embedded-thumbnail road of the image service (fastest method): still origin master.
void BM_HelperEmbedded(benchmark::State& state) {
    helperRun(state, corpus().withThumbnail, "helper-thumb", 0);
}
void BM_VipsthumbnailEmbedded(benchmark::State& state) {
    vipsRun(state, corpus().withThumbnail, "vips-thumb");
}

BENCHMARK(BM_VipsthumbnailPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HelperPlain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_VipsthumbnailEmbedded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HelperEmbedded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
