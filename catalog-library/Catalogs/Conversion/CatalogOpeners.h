#pragma once

// The openers of the applications other than Lightroom Classic (whose opener lives with its own
// code). None of these applications exists on Linux: their openers answer targetAppIsNotInstalled.
// The opener of a single image file reveals it with the desktop's default viewer through xdg-open,
// run from an argument vector (no shell) with the file as a file URL, so that no file name can be
// read as an option or a command.

#include "catalog-library/Catalogs/Conversion/CatalogOpener.h"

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

// Nothing when the package holds no "<name>.cocatalogdb" database file.
class CaptureOneCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::CaptureOne> {
public:
    static std::optional<CaptureOneCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

class Luminar4CatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::Luminar4> {
public:
    static std::optional<Luminar4CatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

class LuminarAICatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::LuminarAI> {
public:
    static std::optional<LuminarAICatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

class LuminarNeoCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::LuminarNeo> {
public:
    static std::optional<LuminarNeoCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

// The Photos application keeps a saved workspace state that the opener needs; it never exists on
// Linux, so this opener always declines (nothing, and no error).
class NewApplePhotosCatalogOpener final : public UninstalledApplicationCatalogOpener<CatalogType::NewApplePhotos> {
public:
    static std::optional<NewApplePhotosCatalogOpener> make(const std::string& path);

private:
    using UninstalledApplicationCatalogOpener::UninstalledApplicationCatalogOpener;
};

// A single image file, revealed in the desktop's default viewer.
class FSCatalogOpener final : public CatalogOpener {
public:
    // Nothing when no regular file is at the path.
    static std::optional<FSCatalogOpener> make(const std::string& path);

    CatalogType catalogType() const override { return CatalogType::FileSystem; }
    // Runs "xdg-open file://<the file, absolute, percent-encoded>" and waits for it. No xdg-open on
    // the PATH: targetAppIsNotInstalled; a failing xdg-open: failedToOpenTheCatalog. Success carries
    // the file's path. `text` is not used: the file is the item.
    void openVersion(const std::string& text, const Completion& completion) override;
    bool isCatalogOpen() const override { return false; }
    const std::string& path() const { return _path; }

private:
    explicit FSCatalogOpener(std::string path) : _path(std::move(path)) {}
    std::string _path;
};

// "file://" followed by the absolute path, every byte but unreserved ones and "/" percent-encoded.
std::string fileURLText(const std::string& absolutePath);

} // namespace quor
