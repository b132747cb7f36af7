#pragma once

// Showing a converted version in Photos. The Photos application keeps a saved workspace state that
// the opener needs; it never exists on Linux, so this opener always declines (nothing, and no error).

#include "catalog-library/Catalogs/Conversion/Openers/UninstalledApplicationCatalogOpener.h"

#include <optional>
#include <string>

namespace quor {

class NewApplePhotosCatalogOpener final
    : public UninstalledApplicationCatalogOpener<CatalogType::NewApplePhotos> {
public:
    static std::optional<NewApplePhotosCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

} // namespace quor
