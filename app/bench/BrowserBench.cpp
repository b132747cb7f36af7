// The browser's background work against its peers:
// - the deep scan's walk of a tree of QUOR_DEEP_SCAN_ENTRIES entries (1,000,000 by default) against
//   `find -xdev` with the same prunes, both warm (target: at most 1.3 times find);
// - filtering 10,000 listed catalogs by kind, status and name (target: under 5 ms once the
//   conversion statuses are known).

#include "app/src/UI/VolumeBrowser/DeepScan.h"
#include "app/src/UI/VolumeBrowser/VolumeBrowserController.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace quor;
namespace fs = std::filesystem;

namespace {

const char* const kExtensions[] = {"aplibrary", "migratedaplibrary", "lrcat", "photoslibrary", "cocatalog",
                                   "luminar",   "luminarai",         "ivc",   "mpcatalog"};

// A tree of about `entries` entries: 1,000 folders of files, a few catalogs, a package, a hidden
// folder and a backup folder. Made once per run, removed at exit.
const fs::path& tree() {
    static const fs::path root = [] {
        const char* wanted = std::getenv("QUOR_DEEP_SCAN_ENTRIES");
        const long entries = wanted ? std::atol(wanted) : 1'000'000;
        const long folders = 1000;
        const long perFolder = std::max(1L, entries / folders);
        fs::path path = fs::temp_directory_path() / ("quor-deep-scan-bench-" + std::to_string(::getpid()));
        for (long folder = 0; folder < folders; ++folder) {
            const fs::path dir = path / ("f" + std::to_string(folder / 100)) / ("d" + std::to_string(folder));
            fs::create_directories(dir);
            for (long file = 0; file < perFolder; ++file) {
                const std::string name = file == 0 && folder % 50 == 0
                                             ? "Catalog" + std::to_string(folder) + ".lrcat"
                                             : "IMG_" + std::to_string(file) + ".jpg";
                const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        fs::create_directories(path / "Library.photoslibrary" / "database");
        fs::create_directories(path / ".hidden" / "inside");
        fs::create_directories(path / "Machine.backupdb" / "inside");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::temp_directory_path() / ("quor-deep-scan-bench-" + std::to_string(::getpid())),
                           ignored);
        });
        return path;
    }();
    return root;
}

void BM_DeepScanWalk(benchmark::State& state) {
    const fs::path& root = tree();
    DeepScanWalkOptions options;
    options.extensions.assign(std::begin(kExtensions), std::end(kExtensions));
    std::atomic<bool> running{true};
    std::size_t found = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        found = 0;
        entries = deepScanWalk(root.string(), options, running, [&](const std::string&, std::size_t) {
                      ++found;
                  }).entries;
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_DeepScanWalk)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// find with the same prunes: hidden entries, packages and backup folders are not entered.
void BM_FindPeer(benchmark::State& state) {
    const fs::path& root = tree();
    // Hidden entries and backup folders: not entered, not reported. Packages: not entered, reported
    // when their extension is searched. Everything else: reported when its extension is searched.
    std::string names;
    for (const char* extension : kExtensions)
        names += std::string(names.empty() ? "" : " -o") + " -name '*." + extension + "'";
    std::string packages;
    for (const char* package :
         {"aplibrary", "migratedaplibrary", "photoslibrary", "migratedphotoslibrary", "migratedphotolibrary",
          "cocatalog", "lrdata", "lrlibrary", "lrplugin", "app", "bundle"})
        packages += std::string(packages.empty() ? "" : " -o") + " -name '*." + package + "'";
    const std::string command =
        "find '" + root.string() +
        "' -xdev -mindepth 1 \\( -name '.*' -o -name '*.backupdb' \\) -prune -o -type d \\(" + packages +
        " \\) -prune \\(" + names + " \\) -print -o \\(" + names + " \\) -print";
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        FILE* pipe = ::popen(command.c_str(), "r");
        char line[4096];
        while (pipe && std::fgets(line, sizeof line, pipe))
            ++found;
        if (pipe)
            ::pclose(pipe);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindPeer)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

class NoView : public VolumeBrowserView {
public:
    int format = 0, status = 0;
    std::string search;
    int numberOfRows() const override { return 0; }
    void reloadData() override {}
    void insertRows(int, int) override {}
    void scrollRowToVisible(int) override {}
    void removeAllRows() override {}
    void selectPage(BrowserPage) override {}
    void setSearchViewHidden(bool) override {}
    void setIndexMarkerHidden(bool) override {}
    void setSelectorHeight(int) override {}
    void setNoCatalogText(const std::string&) override {}
    void setScanAnimationRunning(bool) override {}
    void setVolumeSubLabel(const std::string&, const std::string&) override {}
    void highlightSelection() override {}
    int formatFilterIndex() const override { return format; }
    int statusFilterIndex() const override { return status; }
    std::string searchText() const override { return search; }
};

void BM_Filter10000Catalogs(benchmark::State& state) {
    NoView view;
    VolumeBrowserServices services;
    // Every catalog analysed and never converted: the statuses are computed once, then stored.
    services.catalogAnalytics = [](const std::string&) {
        return std::optional<CatalogAnalytics>(CatalogAnalytics{});
    };
    services.history = nullptr;
    services.fileExists = [](const fs::path&) { return true; };
    auto controller = VolumeBrowserController::create(services, &view);
    const CatalogVolume volume("BENCH", std::string("Bench"), std::string("sdb1"));
    std::vector<OrderedCatalogLocation> list;
    for (int index = 0; index < 10'000; ++index) {
        const CatalogType type = index % 3 == 0 ? CatalogType::Aperture : CatalogType::Lightroom;
        const std::string name =
            "Catalog " + std::to_string(index) + (type == CatalogType::Lightroom ? ".lrcat" : ".aplibrary");
        list.push_back({index, CatalogLocation(volume, type, name, fs::path("/media/bench/Photos") / name)});
    }
    controller->setCurrentFilter(FilterStruct{
        {CatalogType::Lightroom}, {ProjectStatus::ToBeConverted, ProjectStatus::Converted}, "catalog 12"});
    controller->filteredCatalogLocations(list);
    controller->waitForStatusChecks();
    std::size_t kept = 0;
    for (auto _ : state)
        kept = controller->filteredCatalogLocations(list).size();
    state.counters["kept"] = static_cast<double>(kept);
    controller->close();
}
BENCHMARK(BM_Filter10000Catalogs)->Unit(benchmark::kMillisecond);

} // namespace
