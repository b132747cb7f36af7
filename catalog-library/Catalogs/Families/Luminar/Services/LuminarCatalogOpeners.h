#pragma once

// Showing a converted version in Luminar 4, Luminar AI or Luminar Neo. A Luminar application shows a
// converted catalog's image once its gallery preferences name it; those are written with the Mac's
// defaults tool, which does not exist here. Without the installed application (its descriptor's
// applicationURL) the opener answers targetAppIsNotInstalled; with one, an identifier that is not a
// master's own version ("-MV") is failedToFindVersionForOpening, and any other
// failedToPrepareForOpening: nothing is prepared, so nothing is reported as a success. The catalog is
// open when the application runs and its preferences name this catalog (exactly this path text).

#include "catalog-library/Catalogs/Conversion/Openers/UninstalledApplicationCatalogOpener.h"

#include <optional>
#include <string>

namespace quor {

// The three generations' openers differ only by the catalog type, which picks the application asked
// and the name logged.
template <CatalogType Type>
class LuminarCatalogOpener final : public UninstalledApplicationCatalogOpener<Type> {
public:
    using Completion = CatalogOpener::Completion;

    // Nothing when nothing exists at the path.
    static std::optional<LuminarCatalogOpener> make(const std::string& path);

    void openVersion(const std::string& versionId, const Completion& completion) override;
    bool isCatalogOpen() const override;

private:
    using UninstalledApplicationCatalogOpener<Type>::UninstalledApplicationCatalogOpener;
};

extern template class LuminarCatalogOpener<CatalogType::Luminar4>;
extern template class LuminarCatalogOpener<CatalogType::LuminarAI>;
extern template class LuminarCatalogOpener<CatalogType::LuminarNeo>;

using Luminar4CatalogOpener = LuminarCatalogOpener<CatalogType::Luminar4>;
using LuminarAICatalogOpener = LuminarCatalogOpener<CatalogType::LuminarAI>;
using LuminarNeoCatalogOpener = LuminarCatalogOpener<CatalogType::LuminarNeo>;

} // namespace quor
