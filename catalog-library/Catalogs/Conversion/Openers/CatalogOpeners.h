#pragma once

// The openers of the applications other than Lightroom Classic, Capture One and the file system
// (whose openers live with their own code). None of these applications exists on Linux: their openers answer
// targetAppIsNotInstalled.

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"

#include <optional>
#include <string>

namespace quor {

// An opener of an application that is not installed here.
template <CatalogType Type>
class UninstalledApplicationCatalogOpener : public CatalogOpener {
public:
    CatalogType catalogType() const override { return Type; }
    void openVersion(const std::string&, const Completion& completion) override {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
    }
    bool isCatalogOpen() const override { return false; }
    const std::string& path() const { return _path; }

protected:
    explicit UninstalledApplicationCatalogOpener(std::string path) : _path(std::move(path)) {}
    std::string _path;
};

// Nothing when nothing exists at the path.
class ApertureCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::Aperture> {
public:
    static std::optional<ApertureCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

class Luminar4CatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::Luminar4> {
public:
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

// The three Luminar openers: a Luminar application shows a converted catalog's image once its
// gallery preferences name it; those are written with the Mac's defaults tool, which does not exist
// here. Without the installed application (its descriptor's applicationURL) the opener answers
// targetAppIsNotInstalled; with one, an identifier that is not a master's own version ("-MV") is
// failedToFindVersionForOpening, and any other failedToPrepareForOpening: nothing is prepared, so
// nothing is reported as a success. The catalog is open when the application runs and its
// preferences name this catalog (exactly this path text).
class LuminarNeoCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::LuminarNeo> {
public:
    static std::optional<LuminarNeoCatalogOpener> make(const std::string& path);

    void openVersion(const std::string& versionId, const Completion& completion) override;
    bool isCatalogOpen() const override;

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

// The Photos application keeps a saved workspace state that the opener needs; it never exists on
// Linux, so this opener always declines (nothing, and no error).
class NewApplePhotosCatalogOpener final
    : public UninstalledApplicationCatalogOpener<CatalogType::NewApplePhotos> {
public:
    static std::optional<NewApplePhotosCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

} // namespace quor
