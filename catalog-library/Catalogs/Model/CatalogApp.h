#pragma once

// The descriptor of a photo application whose catalogs the system reads or writes: its name, bundle
// identifier and version keys, with shared operations that find the installed application, read its
// version from the bundle's "Contents/Info.plist" and read its preferences. Each descriptor is one
// immutable object (LightroomApp, …), used the way the type itself would be.
//
// None of these applications runs on Linux. An application counts as installed when a bundle with
// its identifier lies in one of the installation roots that CatalogAppSettings names (none unless a
// setting gives some), so a copied application bundle can still be examined; no application is ever
// running; preferences are read from "<bundle identifier>.plist" in the preference roots the settings
// name, in place of exporting them with the Mac's defaults tool.

#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// The key of an information property list that holds a version.
struct VersionKeyInPList {
    enum class Kind { Custom, CFBundleVersion, CFBundleShortVersionString };
    Kind kind = Kind::CFBundleShortVersionString;
    std::string customKey; // the key of a Custom case

    static VersionKeyInPList Custom(std::string key) { return {Kind::Custom, std::move(key)}; }
    static VersionKeyInPList CFBundleVersion() { return {Kind::CFBundleVersion, {}}; }
    static VersionKeyInPList CFBundleShortVersionString() { return {Kind::CFBundleShortVersionString, {}}; }

    // The key it stands for: the payload, "CFBundleVersion" or "CFBundleShortVersionString".
    std::string key() const;
    bool operator==(const VersionKeyInPList&) const = default;
};

// A running instance of an application (never reported on this platform).
struct RunningApplication {
    std::string bundleIdentifier;
    std::filesystem::path bundleURL;
};

// Where application bundles and preference files are looked for. Both lists are empty by default.
class CatalogAppSettings {
public:
    static std::vector<std::filesystem::path> installationRoots();
    static void setInstallationRoots(std::vector<std::filesystem::path> roots);
    static std::vector<std::filesystem::path> preferencesRoots();
    static void setPreferencesRoots(std::vector<std::filesystem::path> roots);
};

class CatalogApp {
public:
    virtual ~CatalogApp() = default;

    virtual std::string name() const = 0;
    virtual std::string bundleIdentifier() const = 0;
    // The key of the marketing version.
    virtual VersionKeyInPList versionKeyInPList() const = 0;
    // The key of a second, finer version; absent for most descriptors.
    virtual std::optional<VersionKeyInPList> buildKeyInPList() const { return std::nullopt; }
    // The version the descriptor's own checks compare with.
    virtual SemanticVersion referenceVersion() const = 0;
    // The descriptor's three version checks: whether a version is supported, is the reference
    // version, and is at least the reference version.
    virtual bool isSupported(const SemanticVersion& version) const = 0;
    virtual bool isEqualToReference(const SemanticVersion& version) const = 0;
    virtual bool isAtLeastReference(const SemanticVersion& version) const = 0;

    // The installed application bundle with bundleIdentifier(), or nothing.
    std::optional<std::filesystem::path> applicationURL() const;
    bool isInstalled() const { return applicationURL().has_value(); }
    bool isRunning() const { return runningApplication().has_value(); }
    std::optional<RunningApplication> runningApplication() const { return std::nullopt; }
    // The text under the key in the application's information property list; nothing without the
    // application, without a readable dictionary there, or when the value is not a text.
    std::optional<std::string> versionString(const VersionKeyInPList& key) const;
    // versionString() of versionKeyInPList(), parsed; nothing when it is not a semantic version.
    std::optional<SemanticVersion> appVersion() const;
    // The value under the key in the application's preferences, or nothing when the key is absent.
    // Throws CatalogAppError when there is no preference file (logged) or it is not a property-list
    // dictionary.
    std::optional<PropertyValue> readAppPreferences(const std::string& key) const;
};

namespace catalog_type {

// The descriptor of the application that owns a kind (`appType`). Each application family registers
// its descriptor in its registry row (CatalogFamily::descriptor); a descriptor registered here wins
// over the row's (tests, settings), and registering nothing goes back to the row's. A kind without
// either answers nothing.
std::shared_ptr<const CatalogApp> appType(CatalogType type);
void registerAppType(CatalogType type, std::shared_ptr<const CatalogApp> app);

} // namespace catalog_type

} // namespace quor
