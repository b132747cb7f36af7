#pragma once

// What the Luminar reader tests share: a kit catalog with one volume and one folder, and readers made
// and loaded on it.

#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/tests/support/LuminarFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quor::luminar_reader_tests {

namespace lf = quor::luminar_fixture;

// A catalog whose images lie in one folder of one volume mounted at `mountPoint`.
struct KitCatalog {
    KitCatalog(const std::filesystem::path& folder, LuminarAppVersion version,
               const std::string& mountPoint = "Volumes/Photos", const std::string& folderPath = "2021/Trip")
        : catalog(folder, version) {
        volumeId =
            catalog.addVolume(lf::volumeInfo(mountPoint, "VOLUME-UUID", "disk2s1", false, true), "VOL-1");
        pathId = catalog.addPath(volumeId, folderPath);
    }
    std::int64_t add(const std::string& guid, const std::string& fileName) {
        return catalog.addImage(lf::image(guid, fileName, pathId));
    }

    lf::LuminarTestCatalog catalog;
    std::int64_t volumeId = 0;
    std::int64_t pathId = 0;
};

inline std::shared_ptr<LuminarCatalogHelper>
makeReader(const std::filesystem::path& path, const CatalogHelperConfiguration& configuration = {}) {
    return LuminarCatalogHelper::make(path, configuration);
}

// A reader loaded on the catalog (the kit's connections closed first, as a catalog at rest is).
inline std::shared_ptr<LuminarCatalogHelper>
loadedReader(lf::LuminarTestCatalog& catalog, const CatalogHelperConfiguration& configuration = {}) {
    catalog.close();
    auto reader = makeReader(catalog.catalogPath(), configuration);
    EXPECT_TRUE(reader);
    if (reader) {
        EXPECT_TRUE(reader->Load());
    }
    return reader;
}

} // namespace quor::luminar_reader_tests
