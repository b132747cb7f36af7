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

class Luminar4CatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::Luminar4> {
public:
    // Nothing when nothing exists at the path (the same for the other two).
    static std::optional<Luminar4CatalogOpener> make(const std::string& path);

    void openVersion(const std::string& versionId, const Completion& completion) override;
    bool isCatalogOpen() const override;

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

class LuminarAICatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::LuminarAI> {
public:
    static std::optional<LuminarAICatalogOpener> make(const std::string& path);

    void openVersion(const std::string& versionId, const Completion& completion) override;
    bool isCatalogOpen() const override;

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

class LuminarNeoCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::LuminarNeo> {
public:
    static std::optional<LuminarNeoCatalogOpener> make(const std::string& path);

    void openVersion(const std::string& versionId, const Completion& completion) override;
    bool isCatalogOpen() const override;

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

} // namespace quor
