#pragma once

// The application model's sample catalogs (app/tests/data) and the 2022 takeout rebuilt from its
// listing, for the screens' tests.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace quor::testing {

// The folder of the sample catalogs.
inline std::filesystem::path sampleCatalogFolder() {
    return std::filesystem::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() / "data";
}

// The 2022 takeout with media of the listed sizes (sparse files) and its side files as they were, in
// `into`; its "Takeout" folder.
inline std::filesystem::path rebuildTakeout(const std::filesystem::path& into) {
    namespace fs = std::filesystem;
    const fs::path source = sampleCatalogFolder() / "google-takeout" / "osxphotos-takeout-2022";
    std::ifstream list(source / "takeout-tree.tsv");
    std::string line;
    while (std::getline(list, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        const auto size = std::stoull(line.substr(0, tab));
        const fs::path target = into / line.substr(tab + 1);
        fs::create_directories(target.parent_path());
        if (fs::exists(source / line.substr(tab + 1))) {
            fs::copy_file(source / line.substr(tab + 1), target);
        } else {
            std::ofstream(target, std::ios::binary).close();
            fs::resize_file(target, size);
        }
    }
    return into / "Takeout";
}

} // namespace quor::testing
