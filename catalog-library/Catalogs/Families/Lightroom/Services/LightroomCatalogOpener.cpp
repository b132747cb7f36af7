#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomCatalogOpener.h"

#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomApp.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/QuorCatalogKit.h"
#include "platform/Bundle/Bundle.h"
#include "platform/FileSystem/WholeFile.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// A descriptor asked only for its installation by bundle identifier.
class BundleLookup : public CatalogApp {
public:
    explicit BundleLookup(std::string identifier) : _identifier(std::move(identifier)) {}
    std::string name() const override { return _identifier; }
    std::string bundleIdentifier() const override { return _identifier; }
    VersionKeyInPList versionKeyInPList() const override {
        return VersionKeyInPList::CFBundleShortVersionString();
    }
    SemanticVersion referenceVersion() const override { return {}; }
    bool isSupported(const SemanticVersion&) const override { return false; }
    bool isEqualToReference(const SemanticVersion&) const override { return false; }
    bool isAtLeastReference(const SemanticVersion&) const override { return false; }

private:
    std::string _identifier;
};

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{:016x}", generator());
}

} // namespace

std::optional<fs::path> applicationURL(std::string_view bundleIdentifier) {
    return BundleLookup(std::string(bundleIdentifier)).applicationURL();
}

std::optional<SemanticVersion> applicationVersion(const fs::path& infoLua) {
    std::ifstream stream(infoLua, std::ios::binary);
    if (!stream)
        throw Error(fmt::format("cannot read \"{}\"", infoLua.string()));
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad())
        throw Error(fmt::format("cannot read \"{}\"", infoLua.string()));
    try {
        static const std::regex pattern(R"re(display="([0-9].[0-9].[0-9])")re");
        std::smatch match;
        const std::string contents = text.str();
        if (!std::regex_search(contents, match, pattern) || !match[1].matched)
            return std::nullopt;
        return SemanticVersion::parse(match[1].str());
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

// The hand-off files are private to the user, and Lightroom's plug-in never reads half of one.
void writeFileReplacing(const fs::path& file, std::string_view contents) {
    WholeFileWrite how;
    how.mode = S_IRUSR | S_IWUSR;
    if (const auto error = writeWholeFile(file, contents, how))
        throw std::system_error(error, "cannot write \"" + file.string() + "\"");
}

// MARK: LightroomCatalogOpener

std::optional<LightroomCatalogOpener> LightroomCatalogOpener::make(const std::string& path,
                                                                   std::optional<fs::path> handOffFolder) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
        return std::nullopt;
    return LightroomCatalogOpener(path, std::move(handOffFolder));
}

void LightroomCatalogOpener::openVersion(const std::string& text, const Completion& completion) {
    if (!LightroomApp::shared()->isInstalled()) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
        return;
    }
    try {
        // The plug-in, another program, looks for them by name in the user's folder, not in this
        // process's own.
        const fs::path folder =
            _handOffFolder ? *_handOffFolder : PrivateTemporaryDirectory::shared().userRoot();
        writeFileReplacing(folder / filesFileName, text + "\n");
        writeFileReplacing(folder / triggerFileName, {});
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "openVersion(with:completion:)",
                         "Cannot write the files that hand the items over to Lightroom: {}", error.what());
        completion(
            Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToPrepareForOpening, error.what())));
        return;
    }
    completion(Result(_path));
}

// MARK: LightroomPluginInstaller

LightroomPluginInstaller::PlugInInstallError::PlugInInstallError(Code code)
    : Error(code == Code::pluginNotPresent ? "PlugInInstallError.pluginNotPresent"
                                           : "PlugInInstallError.installFailed"),
      _code(code) {}

LightroomPluginInstaller::LightroomPluginInstaller(std::optional<fs::path> shippedPlugin,
                                                   std::optional<fs::path> applicationSupport)
    : _shippedPlugin(std::move(shippedPlugin)), _applicationSupport(std::move(applicationSupport)) {}

std::optional<fs::path> LightroomPluginInstaller::shippedPlugin() const {
    if (_shippedPlugin) {
        std::error_code error;
        return fs::is_directory(*_shippedPlugin, error) ? _shippedPlugin : std::nullopt;
    }
    return Bundle::main().url(pluginName, pluginExtension);
}

std::optional<fs::path> LightroomPluginInstaller::destination() const {
    fs::path support;
    if (_applicationSupport) {
        support = *_applicationSupport;
    } else if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute()) {
        support = data;
    } else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
        support = fs::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return support / modulesFolder / (std::string(pluginName) + "." + std::string(pluginExtension));
}

void LightroomPluginInstaller::installPluginIfNeeded() const {
    if (!LightroomApp::shared()->isInstalled())
        return;
    const auto fail = [](const std::string& reason) {
        QUOR_CATALOG_LOG(LogLevel::severe, "installPluginIfNeeded()", "Unable to setup Lightroom plugin {}",
                         reason);
        throw PlugInInstallError(PlugInInstallError::Code::installFailed);
    };
    const auto target = destination();
    if (!target)
        fail("the user's data folder is unknown");
    const auto source = shippedPlugin();
    if (!source) {
        QUOR_CATALOG_LOG(LogLevel::severe, "installPluginIfNeeded()",
                         "Missing the plugin  file 'pradix-opener.lrplugin' for Adobe Lightroom");
        throw PlugInInstallError(PlugInInstallError::Code::pluginNotPresent);
    }

    std::error_code error;
    if (fs::exists(*target / "Info.Lua", error)) {
        std::optional<SemanticVersion> shipped;
        std::optional<SemanticVersion> installed;
        try {
            shipped = applicationVersion(*source / "Info.Lua");
            installed = applicationVersion(*target / "Info.Lua");
        } catch (const std::exception&) {
            shipped.reset();
        }
        if (shipped && installed && !(*installed < *shipped))
            return; // an equal or newer plug-in stays
    }

    // Copy beside the destination, then swap: a failed copy leaves the installed plug-in in place.
    const fs::path parent = target->parent_path();
    const fs::path incoming = parent / ("." + target->filename().string() + ".new-" + randomSuffix());
    const fs::path outgoing = parent / ("." + target->filename().string() + ".old-" + randomSuffix());
    try {
        fs::create_directories(parent);
        fs::copy(*source, incoming, fs::copy_options::recursive);
        const bool hadOld = fs::exists(fs::symlink_status(*target));
        if (hadOld)
            fs::rename(*target, outgoing);
        try {
            fs::rename(incoming, *target);
        } catch (...) {
            if (hadOld)
                fs::rename(outgoing, *target);
            throw;
        }
        if (hadOld)
            fs::remove_all(outgoing, error);
    } catch (const std::exception& failure) {
        fs::remove_all(incoming, error);
        fail(failure.what());
    }
}

} // namespace quor
