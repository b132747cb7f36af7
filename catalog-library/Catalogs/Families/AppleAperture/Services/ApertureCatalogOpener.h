#pragma once

// Showing a converted version in Aperture, which does not exist on Linux: the opener answers
// targetAppIsNotInstalled and never reports the library open.

#include "catalog-library/Catalogs/Conversion/Openers/UninstalledApplicationCatalogOpener.h"

#include <optional>
#include <string>

namespace quor {

class ApertureCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::Aperture> {
public:
    // Nothing when nothing exists at the path.
    static std::optional<ApertureCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

} // namespace quor
