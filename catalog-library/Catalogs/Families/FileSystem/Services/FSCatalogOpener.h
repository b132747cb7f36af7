#pragma once

// Opening a single image file: the opener checks that the desktop has an image viewer and hands the
// path back; it launches nothing itself. The viewer is the desktop's default handler of JPEG images,
// as `xdg-mime query default image/jpeg` names it (the tool is started with an argument vector, never
// through a shell), looked up among the XDG application folders.

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

class PreviewApp : public CatalogApp {
public:
    std::string description() const { return "Apple Preview"; }
    std::string name() const override { return "Preview"; }
    std::string bundleIdentifier() const override { return "com.apple.Preview"; }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    SemanticVersion referenceVersion() const override { return SemanticVersion(0, 0, 0); }
    bool isSupported(const SemanticVersion& version) const override {
        return version >= SemanticVersion(0, 0, 0);
    }
    bool isEqualToReference(const SemanticVersion& version) const override;
    bool isAtLeastReference(const SemanticVersion& version) const override { return isSupported(version); }
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version);
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version);
    std::optional<std::vector<std::string>> currentCatalogPaths() const { return std::nullopt; }

    // The desktop entry of the default image viewer; nothing when xdg-mime is missing, names no
    // handler, or names one that no application folder holds.
    static std::optional<std::filesystem::path> defaultImageHandler();
};

class FSCatalogOpener : public CatalogOpener {
public:
    // Nothing when no file or folder exists at the path.
    static std::optional<FSCatalogOpener> make(const std::string& path);

    CatalogType catalogType() const override { return CatalogType::FileSystem; }
    // The text is not used: success with the path when an image viewer exists, otherwise
    // targetAppIsNotInstalled.
    void openVersion(const std::string& text, const Completion& completion) override;
    bool isCatalogOpen() const override { return false; }
    const std::string& path() const { return _path; }

private:
    explicit FSCatalogOpener(std::string path) : _path(std::move(path)) {}
    std::string _path;
};

} // namespace quor
