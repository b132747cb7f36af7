// Previews made from masters: a generated source of JPEG masters without stored previews or
// thumbnails (as a folder of photos, or a Lightroom catalog without previews, gives) converted into a
// new Photos library through the coordinator, each version's derivative preview made from its master
// at 2048 pixels, against `vipsthumbnail -s 2048` of the same files to JPEGs of the same quality in one
// process. The two sides alternate in pairs (ours first, then the peer first, …); the figure is the
// conversion's time over vipsthumbnail's, pair by pair. The masters are hard links to four distinct
// 12-megapixel pictures, so that the corpus costs little disk; its size is QUOR_PREVIEWS_BENCH_FILES
// (default 96), the pairs QUOR_PREVIEWS_BENCH_PAIRS (default 6).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/bench/support/ExportBenchSource.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/AlternatingPairs.h"
#include "core/bench/support/BenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::max(1, std::atoi(text)) : fallback;
}

fs::path benchFolder(const std::string& name) {
    return bench::scratchFolder("previews-from-masters-bench", name);
}

double seconds(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// A version whose master file is on disk: the fake's own answers no master path.
struct FiledVersion : FakeVersion {
    using FakeVersion::FakeVersion;
    std::string path;
    std::optional<std::string> masterPath() const override { return path; }
};

struct Corpus {
    std::vector<std::string> files;
    std::shared_ptr<bench::IndexedReader> reader;
};

// Four noisy test pictures of 4000 × 3000, each linked under as many names as the corpus needs.
Corpus makeCorpus(int count) {
    const fs::path folder = benchFolder("masters");
    std::vector<fs::path> bases;
    for (int i = 0; i < 4; ++i) {
        const fs::path base = folder / ("base" + std::to_string(i) + ".jpg");
        const std::string command =
            "ffmpeg -loglevel error -f lavfi -i testsrc2=size=4000x3000:rate=1 -vf noise=alls=" +
            std::to_string(8 + 4 * i) + ":allf=t -frames:v 1 -q:v 3 " + base.string();
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("ffmpeg could not make the masters");
        bases.push_back(base);
    }
    Corpus corpus;
    corpus.reader = std::make_shared<bench::IndexedReader>();
    corpus.reader->type = CatalogType::Lightroom;
    corpus.reader->url = benchFolder("source") / "source.lrcat";
    for (int i = 0; i < count; ++i) {
        const std::string name = "IMG_" + std::to_string(i) + ".JPG";
        const fs::path file = folder / name;
        fs::create_hard_link(bases[static_cast<std::size_t>(i % 4)], file);
        corpus.files.push_back(file.string());
        const std::string uuid = "m" + std::to_string(i);
        auto master = std::make_shared<FakeMaster>(uuid, name);
        master->_masterPath = file.string();
        auto version = std::make_shared<FiledVersion>("v" + std::to_string(i), uuid, true);
        version->path = file.string();
        version->_pixelWidth = 4000;
        version->_pixelHeight = 3000;
        corpus.reader->_masters.push_back(master);
        corpus.reader->_versions.push_back(version);
        corpus.reader->byMaster[uuid] = {version};
    }
    return corpus;
}

// The whole conversion with the media referenced; negative when it did not complete or did not make
// every preview from its master (a fast failure would otherwise be timed as a fast conversion).
double convert(const Corpus& corpus, int run) {
    const fs::path folder = benchFolder("ours" + std::to_string(run));
    auto options = NewApplePhotosCatalogCreatorOptions::make("Bench", folder.string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(corpus.reader, creator);
    const auto start = std::chrono::steady_clock::now();
    ExportRun exported = [&] {
        ScopedMainQueue main;
        return prepareAndExport(*coordinator, *main.executor);
    }();
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    std::size_t previews = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().ends_with("_1_105_c.jpeg") && entry.file_size() > 0)
            ++previews;
    fs::remove_all(folder);
    if (!exported.completed || previews != corpus.files.size())
        return -1;
    return elapsed;
}

double vipsthumbnail(const Corpus& corpus, int run) {
    const fs::path out = benchFolder("peer" + std::to_string(run));
    std::string command = "vipsthumbnail -s 2048 -o " + (out / "%s.jpg[Q=80]").string();
    for (const auto& file : corpus.files)
        command += " " + file;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double elapsed = seconds(std::chrono::steady_clock::now() - start);
    fs::remove_all(out);
    return status == 0 ? elapsed : -1;
}

void BM_PreviewsFromMastersAgainstVipsthumbnail(benchmark::State& state) {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    const int files = fromEnvironment("QUOR_PREVIEWS_BENCH_FILES", 96);
    const Corpus corpus = makeCorpus(files);
    int run = 0;
    bench::PairTimes times;
    if (!bench::runAlternatingPairs(
            state, [&] { return vipsthumbnail(corpus, run++); }, [&] { return convert(corpus, run++); },
            times)) {
        state.SkipWithError("a side failed");
        return;
    }
    state.counters["files"] = files;
    state.counters["ms_per_preview"] = 1000 * bench::median(times.ours) / files;
    state.counters["peer_ms_per_file"] = 1000 * bench::median(times.peer) / files;
    quor::bench::reportTarget(state, "ratio", quor::bench::Spread::of(times.ratios),
                              quor::bench::Goal::atMost, 1.3);
}

BENCHMARK(BM_PreviewsFromMastersAgainstVipsthumbnail)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(fromEnvironment("QUOR_PREVIEWS_BENCH_PAIRS", 6))
    ->UseManualTime();

} // namespace
