#pragma once

// Handing items over to Lightroom Classic after a conversion, through the system's own Lightroom
// plug-in "pradix-opener.lrplugin":
// - LightroomPluginInstaller copies the shipped plug-in into the user's Lightroom modules folder,
//   or refreshes it when the shipped copy is newer;
// - LightroomCatalogOpener writes the hand-off files "pradix-files" (the text to open, then a line
//   feed) and "pradix-trigger" (empty, the signal) into the private per-user temporary folder, which
//   the plug-in watches.
//
// Both do nothing unless Lightroom Classic is installed, which on Linux it never is unless a
// setting names an installation root holding a copied bundle (see CatalogApp.h).
//
// Files are written safely: each is created beside its final name with O_EXCL|O_NOFOLLOW (mode
// 0600) and renamed into place, and the plug-in is copied to a sibling folder first and swapped in,
// so a failed copy leaves the installed plug-in as it was.

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "core/Base/Error.h"
#include "core/Base/Expected.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// The installed application bundle with this identifier (see CatalogApp::applicationURL), or nothing.
std::optional<std::filesystem::path> applicationURL(std::string_view bundleIdentifier);

// The version a plug-in's "Info.Lua" declares: the first match of display="D.D.D" (one character per
// part, the dots matching any character), parsed as a semantic version; nothing without a match or
// when the match does not parse. Throws Error when the file cannot be read.
std::optional<SemanticVersion> applicationVersion(const std::filesystem::path& infoLua);

// Writes `contents` to `file` through a new sibling created with O_EXCL|O_NOFOLLOW (mode 0600) and
// renamed over it. Throws Error on failure (the sibling is removed).
void writeFileReplacing(const std::filesystem::path& file, std::string_view contents);

class LightroomCatalogOpener : public CatalogOpener {
public:
    static constexpr std::string_view filesFileName = "pradix-files";
    static constexpr std::string_view triggerFileName = "pradix-trigger";

    // Nothing when no file or folder exists at the path; otherwise an opener holding it unchanged,
    // which hands the items over in `handOffFolder` (the user's private temporary folder, where the
    // plug-in looks, unless a test gives its own).
    static std::optional<LightroomCatalogOpener>
    make(const std::string& path, std::optional<std::filesystem::path> handOffFolder = std::nullopt);

    CatalogType catalogType() const override { return CatalogType::Lightroom; }
    // Not installed: targetAppIsNotInstalled, nothing written. Otherwise writes "pradix-files" then
    // "pradix-trigger" into the hand-off folder and reports the catalog path; a file that cannot be
    // written reports failedToPrepareForOpening.
    void openVersion(const std::string& text, const Completion& completion) override;
    // Not tested: always false.
    bool isCatalogOpen() const override { return false; }

    const std::string& path() const { return _path; }

private:
    LightroomCatalogOpener(std::string path, std::optional<std::filesystem::path> handOffFolder)
        : _path(std::move(path)), _handOffFolder(std::move(handOffFolder)) {}
    std::string _path;
    std::optional<std::filesystem::path> _handOffFolder;
};

class LightroomPluginInstaller {
public:
    static constexpr std::string_view pluginName = "pradix-opener";
    static constexpr std::string_view pluginExtension = "lrplugin";
    // Below the user's data folder (the Application Support folder of this platform).
    static constexpr std::string_view modulesFolder = "Adobe/Lightroom/Modules";

    class PlugInInstallError : public Error {
    public:
        enum class Code { pluginNotPresent = 0, installFailed };
        explicit PlugInInstallError(Code code);
        Code code() const { return _code; }

    private:
        Code _code;
    };

    // The shipped plug-in is the resource "pradix-opener.lrplugin" of the main bundle, the user's
    // data folder $XDG_DATA_HOME (else ~/.local/share); a caller may name others.
    LightroomPluginInstaller(std::optional<std::filesystem::path> shippedPlugin = std::nullopt,
                             std::optional<std::filesystem::path> applicationSupport = std::nullopt);

    // Does nothing unless Lightroom Classic is installed. Copies the plug-in when none is installed,
    // when either version cannot be read, or when the installed one is older. Throws
    // PlugInInstallError.
    void installPluginIfNeeded() const;

    // "<data folder>/Adobe/Lightroom/Modules/pradix-opener.lrplugin"; nothing without a data folder.
    std::optional<std::filesystem::path> destination() const;

private:
    std::optional<std::filesystem::path> shippedPlugin() const;

    std::optional<std::filesystem::path> _shippedPlugin;
    std::optional<std::filesystem::path> _applicationSupport;
};

} // namespace quor
