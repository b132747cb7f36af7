// ivc-gen <folder> [count]: writes catalogs of the test writer into <folder>:
//   samples/  a catalog of 200 items in each format ("025i" as .ivc, "030i" as .mpcatalog), and one of
//             every fault knob;
//   ivc-parse/      `count` generated catalogs in each format, fault knobs included: seeds of the parsing
//                   fuzz target;
//   ivc-roundtrip/  `count` byte strings from which the structure-aware fuzz target makes its models.

#include "iview-parser/tests/support/IvcWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
