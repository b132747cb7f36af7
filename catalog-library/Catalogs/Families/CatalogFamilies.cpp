// The registry: the one place that sees every family. It gathers the rows each family writes beside
// its code and adds those of the kinds no family reads, writes or describes further (a row for every
// CatalogType), in declaration order. The lookups over the rows live with the model
// (Catalogs/Model/CatalogFamily.h).

#include "catalog-library/Catalogs/Families/AppleAperture/ApertureFamily.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneFamily.h"
#include "catalog-library/Catalogs/Families/FileSystem/FileSystemFamily.h"
#include "catalog-library/Catalogs/Families/IView/IViewFamily.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosFamily.h"
#include "catalog-library/Catalogs/Families/Lightroom/LightroomFamily.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarFamily.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosFamily.h"

#include <algorithm>
#include <iterator>

namespace quor::catalog_families {
namespace {

using T = CatalogType;

// The kinds of no family: the unknown kind and two applications the system only names.
std::vector<CatalogFamily> kindsWithoutFamily() {
    return {
        {.type = T::Unknown,
         .description = "Unknown.Catalog",
         .descriptionKey = "CatalogType.Unknown",
         .shortName = "???"},
        {.type = T::DXO,
         .description = "DXO",
         .shortName = "DXO",
         .shortCode = "dx",
         .hasProjects = true,
         .viewTagBit = 8},
        {.type = T::ACDSee, .description = "ACDSee", .shortName = "ACDSee", .viewTagBit = 16},
    };
}

std::vector<CatalogFamily> makeRows() {
    std::vector<CatalogFamily> rows = kindsWithoutFamily();
    for (auto family : {apertureRows(), lightroomRows(), legacyPhotosRows(), photosRows(), captureOneRows(),
                        luminarRows(), fileSystemRows(), iViewRows()})
        std::move(family.begin(), family.end(), std::back_inserter(rows));
    // Raw values grow in declaration order.
    std::stable_sort(rows.begin(), rows.end(), [](const CatalogFamily& a, const CatalogFamily& b) {
        return catalog_type::rawValue(a.type) < catalog_type::rawValue(b.type);
    });
    return rows;
}

} // namespace

const std::vector<CatalogFamily>& builtIn() {
    static const std::vector<CatalogFamily> rows = makeRows();
    return rows;
}

} // namespace quor::catalog_families
