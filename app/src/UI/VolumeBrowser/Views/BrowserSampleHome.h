#pragma once

// A home folder holding a Lightroom Classic catalog and a Google Photos takeout, made from the
// repository's test data (the takeout's media as sparse files of their listed sizes). The browser's
// screen test and the screenshot walk-through show it.

#include "catalog-library/tests/support/TakeoutTree.h"

#include <filesystem>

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
    const fs::path takeout = quor::testing::rebuildTakeoutTree(
        testData / "google-takeout" / "osxphotos-takeout-2022", home / "Downloads");
    return !takeout.empty() && fs::exists(takeout);
}

} // namespace quor::sample
