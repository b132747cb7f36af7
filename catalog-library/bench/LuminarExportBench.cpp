// A generated source of 100,000 referenced masters, each with its version and every third version
// edited (so that its history is written: two rows and a state file per state), converted into a new
// Luminar AI catalog through the coordinator (preparation, every pass and every phase), against the
// bare work of the same output: every row the conversion added to the catalog and to the migration
// database, read back beforehand and inserted by one prepared statement per table in one transaction
// per database on fresh copies of the prepared empty ones (automatic checkpoints off and the closing
// checkpoint and journal switch paid, as the runner and the writer do), and every state file it wrote, the
// same bytes written with one write each into a fresh History folder in a bare loop and flushed to the disk
// once (a finished conversion's output is on its disk before it says so). The two sides alternate
// in pairs (ours first, then the bare side first, ...), each after an untimed sync; reported are the
// conversion's versions per second, the ratio to the inserts alone ("ratio") and the ratio to the inserts and
// the files together ("ratio_to_floor", the figure the export is judged by), each as min, median and max.
//
// Wall-clock ratios move with the machine's load, so each pair's line also gives both sides' CPU time
// (user and system, every thread), and the counters the CPU microseconds per version of the export,
// of the floor and of the export above the floor, with the user-space instructions per version where
// the machine lets a program count them. QUOR_LUMINAR_BENCH_VERSIONS and QUOR_LUMINAR_BENCH_PAIRS
// make a reduced run for a profiler.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/bench/support/AddedRows.h"
#include "catalog-library/bench/support/CompletedExport.h"
#include "catalog-library/bench/support/ExportBenchSource.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
#include "database/Database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <linux/perf_event.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

// A reduced run for a profiler: QUOR_LUMINAR_BENCH_VERSIONS and QUOR_LUMINAR_BENCH_PAIRS, when set.
int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

const int kVersions = fromEnvironment("QUOR_LUMINAR_BENCH_VERSIONS", 100'000);
const int kPairs = fromEnvironment("QUOR_LUMINAR_BENCH_PAIRS", 6);

fs::path benchFolder(const std::string& name) {
    return bench::scratchFolder("luminar-export-bench", name);
}

struct Master : FakeMaster {
    using FakeMaster::FakeMaster;
    bool fileIsReference() const override { return true; }
    std::optional<double> pixelWidth() const override { return 4032; }
    std::optional<double> pixelHeight() const override { return 3024; }
};

using bench::IndexedReader;

// kVersions masters, one version each, all pointing to one small image on disk; every third version
// raises the exposure.
std::shared_ptr<IndexedReader> makeSource(const fs::path& file) {
    auto reader = std::make_shared<IndexedReader>();
    reader->type = CatalogType::Lightroom;
    reader->url = benchFolder("source") / "source.lrcat";
    auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{4032, 3024});
    PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
    develop.light.exposure = 0.5;
    stack->_developAdjustment = develop;
    reader->_masters.reserve(kVersions);
    reader->_versions.reserve(kVersions);
    for (int i = 0; i < kVersions; ++i) {
        const std::string uuid = "m" + std::to_string(i);
        auto master = std::make_shared<Master>(uuid, "IMG_" + std::to_string(i) + ".JPG");
        master->_masterPath = file.string();
        auto version = std::make_shared<FakeVersion>("v" + std::to_string(i), uuid, true);
        if (i % 3 == 0)
            version->_adjustments = stack;
        reader->_masters.push_back(master);
        reader->_versions.push_back(version);
        reader->byMaster[uuid] = {version};
    }
    return reader;
}

// The writer's templates come from the build's resources unless told otherwise: `make bench` runs the
// program from the build folder, where no "resources" folder lies beside it.
void useBuildResources() {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
}

CatalogCreatorOptions optionsInto(const fs::path& folder) {
    auto options = LuminarCatalogCreatorOptions::make("Bench", folder.string());
    LuminarCatalogCreatorOptions::setAppVersion(options, LuminarAppVersion::luminarAI);
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = false;
    return options;
}

struct Databases {
    fs::path catalog;
    fs::path migration;
};

// Converts the source into `folder` with the masters referenced; the two databases written.
Databases convert(const std::shared_ptr<IndexedReader>& reader, const fs::path& folder) {
    const auto options = optionsInto(folder);
    auto creator = LuminarCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    const ExportRun run = bench::completedExport(*coordinator, kVersions);
    return {*creator->databaseURL(), *creator->migrationDatabaseURL()};
}

// The prepared empty catalog and migration database, as the writer leaves them before its first row.
Databases emptyDatabases(const fs::path& folder) {
    const auto options = optionsInto(folder);
    LuminarCatalogCreator creator(options);
    creator.prepare();
    creator.closeDatabases();
    return {*creator.databaseURL(), *creator.migrationDatabaseURL()};
}

// The template's trigger calls a function the writer registers as doing nothing.
void registerTriggerFunction(sqlite3* db) {
    sqlite3_create_function(
        db, "NotifyFilterRefUpdate", -1, SQLITE_UTF8, nullptr,
        [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }, nullptr, nullptr);
}

// The process's system seconds so far, and its user and system seconds together, every thread's.
struct CPUSeconds {
    double total = 0;
    double system = 0;
};

CPUSeconds cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_stime)};
}

// The user-space instructions the process's threads retire, where the machine lets a program count
// them (a virtual machine often does not: then none). Opened before the first worker thread, so that
// every thread made later is counted with it; load on the machine does not change the count.
class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attributes{};
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.size = sizeof attributes;
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        attributes.inherit = 1;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        _fd = static_cast<int>(::syscall(SYS_perf_event_open, &attributes, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    }
    ~InstructionCounter() {
        if (_fd >= 0)
            ::close(_fd);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool available() const { return _fd >= 0; }
    double count() const {
        std::uint64_t value = 0;
        if (_fd < 0 || ::read(_fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value))
            return 0;
        return static_cast<double>(value);
    }

private:
    int _fd = -1;
};

const InstructionCounter instructions;

// The wall, CPU and system seconds and the instructions of one timed stretch.
struct Spent {
    double wall = 0;
    double cpu = 0;
    double system = 0;
    double instructions = 0;
};

class Stopwatch {
public:
    Stopwatch()
        : _wall(std::chrono::steady_clock::now()), _cpu(cpuSeconds()), _instructions(instructions.count()) {}
    Spent spent() const {
        const CPUSeconds now = cpuSeconds();
        return {bench::seconds(std::chrono::steady_clock::now() - _wall), now.total - _cpu.total,
                now.system - _cpu.system, instructions.count() - _instructions};
    }

private:
    std::chrono::steady_clock::time_point _wall;
    CPUSeconds _cpu;
    double _instructions;
};

// The state files a conversion wrote into its History folder: names and bytes.
struct StateFiles {
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t bytes = 0;
};

StateFiles stateFilesOf(const fs::path& history) {
    StateFiles out;
    for (const auto& entry : fs::directory_iterator(history)) {
        if (!entry.is_regular_file())
            continue;
        std::string bytes(static_cast<std::size_t>(entry.file_size()), '\0');
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("a state file cannot be read: " + entry.path().string());
        ::close(fd);
        out.bytes += bytes.size();
        out.files.emplace_back(entry.path().filename().string(), std::move(bytes));
    }
    return out;
}

// The bare loop: each file created exclusively in a fresh folder and written with one write, then the
// disk flushed once, as a conversion's finish flushes everything it wrote before it says "completed".
void writeBare(const StateFiles& states, const fs::path& history) {
    fs::create_directory(history);
    const int folder = ::open(history.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        throw std::runtime_error("the bare History folder cannot be opened");
    for (const auto& [name, bytes] : states.files) {
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("a bare state file cannot be written: " + name);
        ::close(fd);
    }
    const bool flushed = ::syncfs(folder) == 0;
    ::close(folder);
    if (!flushed)
        throw std::runtime_error("the bare History folder's disk cannot be flushed");
}

void BM_ConvertIntoLuminarAIAgainstBareInserts(benchmark::State& state) {
    useBuildResources();
    setLocalizationTable({});
    imaging::initializeImagingLibraries();
    const auto file = benchFolder("media") / "IMG.JPG";
    if (!CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8))
        throw std::runtime_error("the source image cannot be written");
    const auto reader = makeSource(file);
    const auto empty = emptyDatabases(benchFolder("empty"));
    // The bare side's rows and files are those of the first conversion, so the first pair goes ours first.
    bench::AddedRows catalogRows;
    bench::AddedRows migrationRows;
    StateFiles states;
    std::vector<double> convertSeconds;
    std::vector<double> ratios;
    std::vector<double> floorRatios;
    int run = 0;
    const auto ours = [&] {
        const auto folder = benchFolder("convert" + std::to_string(run));
        const Stopwatch watch;
        const auto written = convert(reader, folder);
        const Spent converting = watch.spent();
        if (catalogRows.total == 0) {
            catalogRows = bench::addedRows(written.catalog, empty.catalog);
            migrationRows = bench::addedRows(written.migration, empty.migration);
            states = stateFilesOf(written.catalog.parent_path() / "History");
        }
        fs::remove_all(folder);
        return converting;
    };
    // The inserts' seconds and the state files' seconds.
    const auto bare = [&] {
        const auto folder = benchFolder("bare" + std::to_string(run));
        fs::copy_file(empty.catalog, folder / "catalog.luminarai");
        fs::copy_file(empty.migration, folder / "migration_db.db");
        const Stopwatch insertWatch;
        // Automatic checkpoints off while the rows go in, as the runner keeps them; then each log goes
        // into its database and the journal back to DELETE, as the writer's close does.
        const auto closeAsTheWriter = [](sqlite3* db) {
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE", nullptr,
                         nullptr, nullptr);
        };
        const auto noAutomaticCheckpoints = [](sqlite3* db) {
            sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
        };
        bench::insertBare(
            catalogRows, folder / "catalog.luminarai",
            [&](sqlite3* db) {
                registerTriggerFunction(db);
                noAutomaticCheckpoints(db);
            },
            closeAsTheWriter);
        bench::insertBare(migrationRows, folder / "migration_db.db", noAutomaticCheckpoints,
                          closeAsTheWriter);
        const Spent inserting = insertWatch.spent();
        const Stopwatch writeWatch;
        writeBare(states, folder / "History");
        const Spent writing = writeWatch.spent();
        fs::remove_all(folder);
        return std::pair{inserting, writing};
    };
    // Each side starts with what the other wrote on disk, untimed: the 1.7 GB of state files one side
    // leaves dirty would otherwise be written back during the other's time.
    const auto settled = [](auto side) {
        ::sync();
        return side();
    };
    // CPU microseconds per version: ours, the floor's, and ours above the floor's, pair by pair.
    std::vector<double> ourCPU;
    std::vector<double> floorCPU;
    std::vector<double> aboveFloorCPU;
    std::vector<double> ourInstructions;
    std::vector<double> aboveFloorInstructions;
    const double perVersion = 1e6 / static_cast<double>(kVersions);
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair, ++run) {
            const auto [converting, peer] = bench::timedPair(
                pair % 2 == 0, [&] { return settled(ours); }, [&] { return settled(bare); });
            const auto& [inserting, writing] = peer;
            convertSeconds.push_back(converting.wall);
            ratios.push_back(converting.wall / inserting.wall);
            floorRatios.push_back(converting.wall / (inserting.wall + writing.wall));
            const double floor = inserting.cpu + writing.cpu;
            ourCPU.push_back(converting.cpu * perVersion);
            floorCPU.push_back(floor * perVersion);
            aboveFloorCPU.push_back((converting.cpu - floor) * perVersion);
            ourInstructions.push_back(converting.instructions / kVersions);
            aboveFloorInstructions.push_back(
                (converting.instructions - inserting.instructions - writing.instructions) / kVersions);
            std::fprintf(
                stderr,
                "pair %d: export %.3f s (CPU %.3f s, system %.3f s), inserts %.3f s (CPU %.3f s, system %.3f "
                "s), state files %.3f s (CPU %.3f s, system %.3f s)\n",
                pair, converting.wall, converting.cpu, converting.system, inserting.wall, inserting.cpu,
                inserting.system, writing.wall, writing.cpu, writing.system);
        }
    }
    state.counters["rows"] = static_cast<double>(catalogRows.total + migrationRows.total);
    state.counters["state_files"] = static_cast<double>(states.files.size());
    state.counters["state_MB"] = static_cast<double>(states.bytes) / 1e6;
    state.counters["versions/s"] = static_cast<double>(kVersions) / bench::median(convertSeconds);
    const auto spread = bench::Spread::of(ratios);
    state.counters["ratio_min"] = spread.min;
    state.counters["ratio_median"] = spread.median;
    state.counters["ratio_max"] = spread.max;
    state.counters["cpu_us/version"] = bench::Spread::of(ourCPU).median;
    state.counters["floor_cpu_us/version"] = bench::Spread::of(floorCPU).median;
    state.counters["above_floor_cpu_us/version"] = bench::Spread::of(aboveFloorCPU).median;
    if (instructions.available()) {
        state.counters["instructions/version"] = bench::Spread::of(ourInstructions).median;
        state.counters["above_floor_instructions/version"] = bench::Spread::of(aboveFloorInstructions).median;
    }
    const auto floorSpread = bench::Spread::of(floorRatios);
    state.counters["ratio_to_floor_min"] = floorSpread.min;
    state.counters["ratio_to_floor_max"] = floorSpread.max;
    bench::reportTarget(state, "ratio_to_floor", floorSpread, bench::Goal::atMost, 1.5);
}

BENCHMARK(BM_ConvertIntoLuminarAIAgainstBareInserts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
