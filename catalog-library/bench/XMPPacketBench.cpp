// XMP packets: microseconds per packet of a fully filled container, on 1 and 5 threads, against
// exiftool writing the RDF/XML (-X) of the same sidecars, 500 of them in one batch. The ratio is
// exiftool's microseconds per sidecar over ours per packet.
#include "catalog-library/Metadata/XMPPacket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Both benchmarks take their packet from this one container, so the two sides of the ratio work on
// the same content; a field changed here changes both.
quor::XMPMetadata fullContainer() {
    quor::XMPMetadata metadata;
    quor::EXIF exif;
    exif.version = "2.31";
    exif._captureDate = quor::Date::since1970(1588328430);
    exif._originalDate = quor::Date::since1970(1588242030);
    exif.photo.make = "Canon";
    exif.photo.model = "Canon EOS R5";
    exif.photo.lens = "RF24-70mm F2.8 L IS USM";
    exif.photo.minFocalLength = 24;
    exif.photo.maxFocalLength = 70;
    exif.photo.minFocalAperture = 2.8;
    exif.photo.maxFocalAperture = 2.8;
    exif.photo.focalLength = 50;
    exif.exposure.aperture = 2.8;
    exif.exposure.exposureTime = 0.004;
    exif.exposure.ISO = 400;
    exif.image.orientation = quor::EXIFOrientation::RightTop;
    exif.image.pixelWidth = 8192;
    exif.image.pixelHeight = 5464;
    exif.gps = quor::EXIF::ExifGPS::make(-33.8688, 151.2093, -12.5, 270.5);
    metadata.exif = exif;
    quor::IPTC iptc;
    iptc.status.title = "Harbour at dusk";
    // The line break and the characters < & > make the packet writer deal with text that XML
    // cannot hold as plain markup-free content.
    iptc.content.description = "Line one\nline two <&>";
    iptc.contact.creator = std::vector<std::string>{"Ann", "Bob"};
    iptc.copyright.copyright = "\xC2\xA9 2021 Ann";
    iptc.image.city = "Sydney";
    metadata.iptc = iptc;
    metadata.rating = 4;
    return metadata;
}

void XMPPacket(benchmark::State& state) {
    // Built before the loop, once per thread, so filling the container stays out of the measured
    // time.
    const auto metadata = fullContainer();
    for (auto _ : state)
        benchmark::DoNotOptimize(quor::xmpPacket(metadata, false));
    state.SetItemsProcessed(state.iterations());
}
// With several threads the rate is taken from wall-clock time, not from CPU time.
BENCHMARK(XMPPacket)->Threads(1)->Threads(5)->UseRealTime()->Unit(benchmark::kMicrosecond);

void ExiftoolBatch(benchmark::State& state) {
    constexpr int sidecars = 500;
    const auto folder = std::filesystem::temp_directory_path() / "quor-xmp-bench";
    std::filesystem::create_directories(folder);
    const std::string packet = quor::xmpPacket(fullContainer(), false);
    // Each temporary stream closes at the end of its statement, so every sidecar is written before
    // exiftool starts.
    for (int index = 0; index < sidecars; ++index)
        std::ofstream(folder / ("image" + std::to_string(index) + ".xmp")) << packet;
    const std::string command = "exiftool -X -q " + folder.string() + " > /dev/null 2>&1";
    for (auto _ : state) {
        // The clock covers the shell and exiftool's start as well as its work, all spread over the
        // 500 sidecars.
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("exiftool failed");
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        // Plain assignment keeps only the last iteration's figure: a batch of 1,000,000
        // microseconds gives 2000 per sidecar.
        state.counters["us_per_sidecar"] = elapsed.count() / sidecars;
    }
    std::filesystem::remove_all(folder);
}
// Three fixed iterations, since each one is a whole batch.
BENCHMARK(ExiftoolBatch)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
