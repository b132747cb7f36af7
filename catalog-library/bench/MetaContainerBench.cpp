// Full container loads: milliseconds per file for containers built from a file alone (image
// properties read once, IPTC and EXIF built) over a generated corpus of JPEG, HEIC and movie files.
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Imaging/ImagingLibraries.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The metadata set is written to the JPEG and HEIC base files but not to the movie, whose metadata
// is the one title ffmpeg sets. The destructor removes the folder with every copy in it.
struct Corpus {
    fs::path folder;
    std::vector<std::string> jpegs, heics, movies;
    Corpus() {
        quor::imaging::initializeImagingLibraries();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quor-meta-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        const std::string metadata =
            "-XMP-dc:Title=Harbour -IPTC:ObjectName=Harbour -XMP:Rating=4 -IPTC:By-line=Ann "
            "-EXIF:Make=Canon -EXIF:Model=R5 -EXIF:FNumber=2.8 -EXIF:ExposureTime=0.004 "
            "-EXIF:ISO=400 -GPSLatitude=48.4 -GPSLatitudeRef=N -GPSLongitude=4.5 -GPSLongitudeRef=W";
        const fs::path jpeg = folder / "base.jpg";
        std::system(("ffmpeg -loglevel error -f lavfi -i testsrc=size=2048x1536 -frames:v 1 " +
                     jpeg.string() + " && exiftool -q -overwrite_original " + metadata + " " + jpeg.string())
                        .c_str());
        const fs::path heic = folder / "base.heic";
        // Encodes the finished JPEG, so the JPEG step has to come first; exiftool then writes the
        // same tags to the HEIC itself.
        std::system(("heif-enc -q 80 -o " + heic.string() + " " + jpeg.string() +
                     " >/dev/null 2>&1 && exiftool -q "
                     "-overwrite_original " +
                     metadata + " " + heic.string())
                        .c_str());
        const fs::path movie = folder / "base.mov";
        std::system(
            ("ffmpeg -loglevel error -f lavfi -i testsrc=size=640x480:duration=2 -pix_fmt yuv420p -metadata "
             "title=Trip " +
             movie.string())
                .c_str());
        for (int i = 0; i < 50; ++i) {
            for (auto [base, list, extension] :
                 {std::tuple{jpeg, &jpegs, ".jpg"}, std::tuple{heic, &heics, ".heic"},
                  std::tuple{movie, &movies, ".mov"}}) {
                const fs::path copy = folder / (std::to_string(i) + extension);
                // copy_file throws when the base file does not exist, so a tool that produced
                // nothing stops the run here and not in the timed loop.
                fs::copy_file(base, copy);
                list->push_back(copy.string());
            }
        }
    }
    ~Corpus() { fs::remove_all(folder); }
};

// Built on the first call and shared by the three benchmarks. Each calls it before entering load,
// which keeps the file generation out of the measured time.
Corpus& corpus() {
    static Corpus instance;
    return instance;
}

// Cycles through the list: with 50 files, iteration 51 loads the first again. A new container per
// iteration means no load reuses an earlier container's state. The list must not be empty, because
// its size is the divisor.
void load(benchmark::State& state, const std::vector<std::string>& files) {
    std::size_t index = 0;
    for (auto _ : state) {
        quor::MetaContainer container(files[index++ % files.size()]);
        container._load();
        benchmark::DoNotOptimize(container.exif);
    }
}

void BM_LoadJPEG(benchmark::State& state) {
    load(state, corpus().jpegs);
}
void BM_LoadHEIC(benchmark::State& state) {
    load(state, corpus().heics);
}
void BM_LoadMovie(benchmark::State& state) {
    load(state, corpus().movies);
}
BENCHMARK(BM_LoadJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHEIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMovie)->Unit(benchmark::kMillisecond);

} // namespace
