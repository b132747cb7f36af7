// ivc-gen <folder> [count]: writes catalogs of the test writer into <folder>:
//   samples/  a catalog of 200 items in each format ("025i" as .ivc, "030i" as .mpcatalog), and one
//             catalog of 20 items for each fault knob;
//   ivc-parse/      `count` generated catalogs in each format, fault knobs included: seeds of the parsing
//                   fuzz target;
//   ivc-roundtrip/  `count` byte strings from which the structure-aware fuzz target makes its models.

#include "iview-parser/tests/support/IvcWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace quor;

void save(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string formatName(std::uint32_t format) {
    return format == kIVFormat025 ? "025i" : "030i";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ivc-gen <folder> [count]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 16;
    try {
        for (const char* sub : {"samples", "ivc-parse", "ivc-roundtrip"})
            fs::create_directories(folder / sub);
        save(folder / "samples" / "sample-025i.ivc", ivc::write(ivc::large(200, kIVFormat025)).bytes);
        save(folder / "samples" / "sample-030i.mpcatalog", ivc::write(ivc::large(200, kIVFormat030)).bytes);
        // One catalog of each fault knob, made from a small sample.
        const auto fault = [&](const std::string& name, const std::function<void(ivc::Catalog&)>& damage) {
            ivc::Catalog catalog = ivc::large(20, kIVFormat025);
            damage(catalog);
            save(folder / "samples" / ("fault-" + name + ".ivc"), ivc::write(catalog).bytes);
        };
        fault("trailer-mismatch", [](ivc::Catalog& c) { c.faults.trailerMismatch = true; });
        fault("cell-length-plus-one", [](ivc::Catalog& c) { c.faults.cellLengthDelta = 1; });
        fault("cell-length-minus-one", [](ivc::Catalog& c) { c.faults.cellLengthDelta = -1; });
        fault("first-chunk-past-end", [](ivc::Catalog& c) { c.faults.firstChunkOffset = 0xFFFFFF00u; });
        fault("block-past-end", [](ivc::Catalog& c) { c.items[3].infoPosition = 0xFFFFFF00u; });
        fault("shared-block", [](ivc::Catalog& c) { c.items[3].infoOf = 0; });
        fault("folder-past-end", [](ivc::Catalog& c) { c.root->folders[0].offsetOverride = 0xFFFFFFF0u; });
        fault("folder-cycle", [](ivc::Catalog& c) { c.root->folders[0].cycleToRoot = true; });
        fault("truncated", [](ivc::Catalog& c) { c.faults.truncateTo = 5000; });
        fault("extra-chunks-reversed", [](ivc::Catalog& c) {
            c.faults.extraChunks.push_back({ivTag("JUNK"), Bytes(16, 0xEE), 1});
            std::reverse(c.order.begin(), c.order.end());
        });
        for (int seed = 1; seed <= count; ++seed) {
            for (const std::uint32_t format : {kIVFormat025, kIVFormat030}) {
                ivc::SeededChoices choices(static_cast<std::uint64_t>(seed));
                const ivc::Catalog catalog = ivc::generate(choices, format, seed % 3 == 0);
                save(folder / "ivc-parse" / ("seed-" + std::to_string(seed) + "-" + formatName(format)),
                     ivc::write(catalog).bytes);
            }
            ivc::SeededChoices bytes(static_cast<std::uint64_t>(seed) * 7919);
            Bytes input(256);
            for (auto& byte : input)
                byte = static_cast<std::uint8_t>(bytes.below(256));
            save(folder / "ivc-roundtrip" / ("seed-" + std::to_string(seed)), input);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ivc-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
