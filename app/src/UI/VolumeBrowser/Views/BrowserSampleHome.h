#pragma once

// A home folder holding a Lightroom Classic catalog and a Google Photos takeout, made from the
// repository's test data (the takeout's media as sparse files of their listed sizes). The browser's
// screen test and the screenshot walk-through show it.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace quor::sample {

// `testData` is catalog-library/tests/data. Returns false when the data is missing.
inline bool makeBrowserSampleHome(const std::filesystem::path& testData, const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(home / "Pictures" / "Lightroom", error);
    fs::copy_file(testData / "lr5_test_catalog_1.lrcat",
                  home / "Pictures" / "Lightroom" / "lr5_test_catalog_1.lrcat",
                  fs::copy_options::overwrite_existing, error);
    if (error)
        return false;
    const fs::path source = testData / "google-takeout" / "osxphotos-takeout-2022";
    std::ifstream list(source / "takeout-tree.tsv");
    if (!list)
        return false;
    const fs::path into = home / "Downloads";
    std::string line;
    while (std::getline(list, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        const auto size = std::stoull(line.substr(0, tab));
        const auto relative = line.substr(tab + 1);
        const fs::path target = into / relative;
        fs::create_directories(target.parent_path(), error);
        if (fs::exists(source / relative)) {
            fs::copy_file(source / relative, target, fs::copy_options::overwrite_existing, error);
        } else {
            std::ofstream(target, std::ios::binary).close();
            fs::resize_file(target, size, error);
        }
    }
    return fs::exists(into / "Takeout");
}

} // namespace quor::sample
