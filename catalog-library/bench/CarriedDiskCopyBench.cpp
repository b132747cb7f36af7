// Runs in copy mode onto the disks photographers carry, against `cp -r` of the same files onto the same
// disk with each copy and folder flushed (`fsync`), in one run: 300 photos of a few hundred KB from a
// Lightroom catalog, converted into a folder tree, a Lightroom catalog, a Capture One catalog, a
// Luminar 4 and a Luminar AI catalog (each at most 1.5x the copy), and into a Photos library (at most
// 2x its copies plus its derivative previews made alone, by `vipsthumbnail` at the library's size).
//
// The disks are images mounted as this system mounts them: exFAT through exfat-fuse, NTFS through
// ntfs-3g, and ext4 on a loop device, in a mount namespace of the program's own (so it needs root; it
// says it skipped the disks otherwise). Each side starts with every dirty page written out and the
// source read whole, and ends when its output is on the disk: the run when it says completed (its
// finish flushed everything), the copy once its last `fsync` returned. The sides alternate which goes
// first; each side's output is removed (and written out) before the next. The figures are the median
// of each side's times and of the pairs' ratios.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/bench/support/CopyAgainstCp.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "core/Localization/Localized.h"
#include "core/bench/support/BenchTargets.h"
#include "core/bench/support/TimedPair.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

constexpr int kPhotos = 300;
constexpr int kPairs = 3;
// The long side of a Photos library's derivative preview.
constexpr int kDerivativeSide = 2048;

enum class Writer { folderTree, lightroom, captureOne, luminar4, luminarAI, photos };

const char* writerName(Writer writer) {
    switch (writer) {
    case Writer::folderTree:
        return "folder_tree";
    case Writer::lightroom:
        return "lightroom";
    case Writer::captureOne:
        return "capture_one";
    case Writer::luminar4:
        return "luminar4";
    case Writer::luminarAI:
        return "luminar_ai";
    case Writer::photos:
        return "photos";
    }
    return "?";
}

// A disk the runs go onto: its name and where it is mounted.
struct Disk {
    std::string name;
    fs::path at;
};

fs::path& scratchRoot() {
    static fs::path root =
        fs::temp_directory_path() / ("carried-disk-copy-bench-" + std::to_string(::getpid()));
    return root;
}

std::vector<Disk>& mountedDisks() {
    static std::vector<Disk> disks;
    return disks;
}
std::vector<std::string>& loops() {
    static std::vector<std::string> devices;
    return devices;
}

bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string firstLineOf(const std::string& command) {
    std::string line;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256] = {};
        if (std::fgets(buffer, sizeof buffer, pipe))
            line = buffer;
        ::pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// An image of `format` ("exfat", "ntfs", "ext4") made and mounted at `at`; false when it cannot be.
bool mountImage(const std::string& format, const fs::path& image, const fs::path& at) {
    fs::create_directories(at);
    const char* maker = format == "exfat"  ? "mkfs.exfat"
                        : format == "ntfs" ? "mkntfs -F -Q -q"
                                           : "mkfs.ext4 -q -F";
    if (!shell(fmt::format("truncate -s 1G '{}' && {} '{}' >/dev/null 2>&1", image.string(), maker,
                           image.string())))
        return false;
    if (format == "ntfs")
        return shell(fmt::format("ntfs-3g '{}' '{}'", image.string(), at.string()));
    const std::string loop = firstLineOf(fmt::format("losetup -f --show '{}' 2>/dev/null", image.string()));
    if (loop.empty())
        return false;
    loops().push_back(loop);
    return format == "exfat" ? shell(fmt::format("mount.exfat-fuse '{}' '{}'", loop, at.string()))
                             : shell(fmt::format("mount '{}' '{}'", loop, at.string()));
}

void unmountAll() {
    for (const auto& disk : mountedDisks())
        if (disk.name != "tmp")
            (void)::umount2(disk.at.c_str(), 0);
    for (const auto& loop : loops())
        (void)shell(fmt::format("losetup -d '{}' >/dev/null 2>&1", loop));
}

// The source: a Lightroom catalog of kPhotos distinct JPEGs of about 250 KB in five folders.
struct Source {
    fs::path catalog;
    fs::path pictures;
    std::vector<fs::path> files;
    std::int64_t bytes = 0;
};

Source makeSource(const fs::path& folder) {
    Source source{folder / "Source.lrcat", folder / "Pictures", {}, 0};
    fs::create_directories(source.pictures);
    // One real JPEG, each photo a copy of it with bytes of its own after its end.
    const fs::path base = folder / "base.jpg";
    if (!shell(fmt::format(
            "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1600x1200 -frames:v 1 -q:v 2 '{}'",
            base.string())))
        std::abort();
    std::string jpeg;
    {
        std::ifstream in(base, std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    LightroomClassicCatalog catalog(source.catalog);
    catalog.db().execute("BEGIN");
    catalog.addRootFolder(1, source.pictures.string() + "/", "Pictures", std::nullopt);
    constexpr int kFolders = 5;
    for (int f = 0; f < kFolders; ++f) {
        catalog.addFolder(1 + f, 1, fmt::format("2020-0{}/", f + 1));
        fs::create_directories(source.pictures / fmt::format("2020-0{}", f + 1));
    }
    for (int i = 0; i < kPhotos; ++i) {
        const int f = i % kFolders;
        const std::string name = fmt::format("IMG_{:04}", i + 1);
        const fs::path file = source.pictures / fmt::format("2020-0{}", f + 1) / (name + ".jpg");
        std::string tail(4096, '\0');
        for (std::size_t b = 0; b < tail.size(); ++b)
            tail[b] = static_cast<char>((b * 2654435761u + static_cast<unsigned>(i) * 40503u) >> 11);
        std::ofstream(file, std::ios::binary) << jpeg << tail;
        source.files.push_back(file);
        source.bytes += static_cast<std::int64_t>(jpeg.size() + tail.size());
        const std::int64_t id = i + 1;
        catalog.addFile(id, 1 + f, name, "jpg");
        LightroomImageRow row;
        row.id = 1000 + id;
        row.uuid = "IMAGE-" + std::to_string(id);
        row.rootFile = id;
        row.fileFormat = "JPG";
        row.captureTime = fmt::format("2020-0{}-1{}T10:{:02}:00", f + 1, i % 10, i % 60);
        row.fileWidth = 1600;
        row.fileHeight = 1200;
        catalog.addImage(row);
    }
    catalog.db().execute("COMMIT");
    catalog.close();
    return source;
}

Source& source() {
    static Source made = makeSource(scratchRoot() / "source");
    return made;
}

// As the panes leave them: videos carried, the layout by year and month, no previews, copy mode;
// sidecars where the writer offers them.
CatalogCreatorOptions panesOptions(CatalogCreatorOptions options, bool copy) {
    options.copyReferencedMasterFiles = copy;
    options.ignoreVideos = false;
    options.folderLayout = FolderLayoutType::YearMonth;
    options.previewImportType = PreviewImportType::Never;
    options.adjustDevelopSettingsUsingML = false;
    return options;
}

std::shared_ptr<CatalogCreator> makeWriter(Writer writer, const fs::path& out) {
    const std::string name = "Converted";
    switch (writer) {
    case Writer::folderTree: {
        auto options = panesOptions(
            FoldersCatalogCreatorOptions::make(name, out.string(), FolderLayoutType::YearMonth), true);
        options.exportSidecarXMP = true;
        return FoldersCatalogCreator::make(options);
    }
    case Writer::lightroom: {
        auto options = panesOptions(
            LightroomCatalogCreatorOptions::make(name, LRLibraryVersion::v10, out.string()), true);
        options.exportSidecarXMP = true;
        // The source is a Lightroom catalog itself.
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
        return LightroomCatalogCreator::create(&options);
    }
    case Writer::captureOne: {
        auto options = panesOptions(CaptureOneCatalogCreatorOptions::make(
                                        name, capture_one_library_version::defaultVersion, out.string()),
                                    true);
        return CaptureOneCatalogCreator::create(&options);
    }
    case Writer::luminar4:
    case Writer::luminarAI: {
        static RootVolume volumes;
        auto options = LuminarCatalogCreatorOptions::make(name, out.string());
        LuminarCatalogCreatorOptions::setAppVersion(
            options, writer == Writer::luminar4 ? LuminarAppVersion::luminar4 : LuminarAppVersion::luminarAI);
        options = panesOptions(options, true);
        auto creator = LuminarCatalogCreator::create(&options);
        if (creator)
            creator->setVolumeProvider(volumes);
        return creator;
    }
    case Writer::photos: {
        // Copied into the library: its media embedded.
        auto options = panesOptions(NewApplePhotosCatalogCreatorOptions::make(name, out.string()), false);
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary = true;
        return NewApplePhotosCatalogCreator::create(&options);
    }
    }
    return nullptr;
}

// Every dirty page written out and the source read whole, before a side starts its clock.
void prepareSide() {
    bench::runCommand("sync");
    bench::readWhole(source().files);
}

void clearSide(const fs::path& output) {
    bench::runCommand("sync && rm -rf '" + output.string() + "' && sync");
}

// Each file and folder below `root`, and `root`, flushed.
void fsyncTree(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            std::abort();
        ::close(fd);
    }
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

// `cp -r` of the source's pictures onto the disk, each copy and folder then flushed; with
// `derivatives`, also each photo's derivative preview made there by vipsthumbnail and flushed.
double copySide(const Disk& disk, bool derivatives) {
    const fs::path out = disk.at / "cp";
    fs::create_directories(out);
    prepareSide();
    const auto start = std::chrono::steady_clock::now();
    bench::runCommand("cp -r '" + source().pictures.string() + "' '" + out.string() + "'");
    if (derivatives) {
        const fs::path previews = out / "previews";
        fs::create_directories(previews);
        std::string command =
            fmt::format("vipsthumbnail -s '{}>' -o '{}/%s.jpg[Q=80]'", kDerivativeSide, previews.string());
        for (const auto& file : source().files)
            command += " '" + file.string() + "'";
        bench::runCommand(command);
    }
    fsyncTree(out);
    const double time = bench::secondsSince(start);
    clearSide(out);
    return time;
}

double runSide(const Disk& disk, Writer writer, std::string& failure) {
    const fs::path out = disk.at / "run";
    fs::create_directories(out);
    const auto reader = GRDBDatabaseCatalogHelper::make<LightroomCatalogHelper>(source().catalog, {});
    if (!reader || !reader->Load()) {
        failure = "the source does not load";
        return 0;
    }
    auto creator = makeWriter(writer, out);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    prepareSide();
    const auto start = std::chrono::steady_clock::now();
    ExportRun run;
    {
        ScopedMainQueue main;
        run = prepareAndExport(*coordinator, *main.executor);
    }
    const double time = bench::secondsSince(start);
    if (!run.completed)
        failure = "the run did not complete: " + run.failure;
    else if (!run.result || run.result->masterCount().actual != kPhotos)
        failure = fmt::format("the run copied {} photos of {}",
                              run.result ? run.result->masterCount().actual : 0, kPhotos);
    coordinator.reset();
    creator.reset();
    clearSide(out);
    return time;
}

void RunAgainstCopy(benchmark::State& state, Disk disk, Writer writer) {
    (void)source();
    const bool photos = writer == Writer::photos;
    std::vector<double> ours;
    std::vector<double> peers;
    std::vector<double> ratios;
    std::string failure;
    bool oursFirst = false;
    for (auto _ : state) {
        const auto [mine, copy] = bench::timedPair(
            oursFirst, [&] { return runSide(disk, writer, failure); },
            [&] { return copySide(disk, photos); });
        oursFirst = !oursFirst;
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(mine);
        ours.push_back(mine);
        peers.push_back(copy);
        ratios.push_back(mine / copy);
    }
    state.counters["copy_median_s"] = bench::median(peers);
    state.counters["run_median_s"] = bench::median(ours);
    state.SetBytesProcessed(static_cast<std::int64_t>(ratios.size()) * source().bytes);
    bench::reportTarget(state, fmt::format("{}_{}_ratio", disk.name, writerName(writer)),
                        bench::Spread::of(ratios), bench::Goal::atMost, photos ? 2.0 : 1.5);
}

// The program's own mount namespace, with the disks' images mounted in it; false when it cannot have
// one (not root, or no FUSE or loop devices here), and the runs then go onto the temporary folder alone.
bool mountDisks(std::string& why) {
    if (::geteuid() != 0) {
        why = "not run as root";
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = "no mount namespace of its own";
        return false;
    }
    const fs::path images = scratchRoot() / "images";
    fs::create_directories(images);
    for (const char* format : {"ext4", "exfat", "ntfs"}) {
        const fs::path at = scratchRoot() / format;
        if (!mountImage(format, images / (std::string(format) + ".img"), at)) {
            why = fmt::format("no {} disk here", format);
            return false;
        }
        mountedDisks().push_back({format, at});
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Before any thread starts: a mount namespace is each thread's own.
    fs::create_directories(scratchRoot());
    std::string why;
    if (!mountDisks(why)) {
        unmountAll();
        mountedDisks().clear();
        std::fprintf(stderr, "skipped the carried disks (%s): the runs go onto the temporary folder alone\n",
                     why.c_str());
        fs::create_directories(scratchRoot() / "tmp");
        mountedDisks().push_back({"tmp", scratchRoot() / "tmp"});
    }
    ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
    setLocalizationTable({});
    for (const auto& disk : mountedDisks())
        for (const Writer writer : {Writer::folderTree, Writer::lightroom, Writer::captureOne,
                                    Writer::luminar4, Writer::luminarAI, Writer::photos})
            benchmark::RegisterBenchmark(
                fmt::format("RunAgainstCopy/{}/{}", disk.name, writerName(writer)).c_str(), RunAgainstCopy,
                disk, writer)
                ->Iterations(kPairs)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unmountAll();
    std::error_code ignored;
    fs::remove_all(scratchRoot(), ignored);
    return 0;
}
