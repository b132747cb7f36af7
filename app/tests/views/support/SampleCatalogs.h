#pragma once

// The sample catalogs (the catalog library's, catalog-library/tests/data) and the 2022 takeout rebuilt
// from its listing, for the screens' tests.

#include "catalog-library/tests/support/TakeoutTree.h"

#include <filesystem>

namespace quor::testing {

// The folder of the sample catalogs.
inline std::filesystem::path sampleCatalogFolder() {
    return std::filesystem::path(QUOR_TEST_DATA_DIR);
}

// The 2022 takeout with media of the listed sizes (sparse files) and its side files as they were, in
// `into`; its "Takeout" folder.
inline std::filesystem::path rebuildTakeout(const std::filesystem::path& into) {
    return rebuildTakeoutTree(sampleCatalogFolder() / "google-takeout" / "osxphotos-takeout-2022", into);
}

} // namespace quor::testing
