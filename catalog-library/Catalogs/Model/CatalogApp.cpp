#include "catalog-library/Catalogs/Model/CatalogApp.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "platform/PropertyList/PropertyList.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

struct Settings {
    std::mutex mutex;
    std::vector<fs::path> installationRoots;
    std::vector<fs::path> preferencesRoots;
};

Settings& settings() {
    static Settings shared;
    return shared;
}

std::optional<PropertyValue> readDictionary(const fs::path& file) {
    try {
        PropertyValue value = PropertyList::readFile(file);
        if (!value.isDictionary())
            return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether the bundle's information property list names the identifier.
bool bundleHasIdentifier(const fs::path& bundle, const std::string& identifier) {
    auto info = readDictionary(bundle / "Contents" / "Info.plist");
    if (!info)
        return false;
    const PropertyValue* value = info->find("CFBundleIdentifier");
    return value != nullptr && value->isString() && value->stringValue() == identifier;
}

} // namespace

std::string VersionKeyInPList::key() const {
    switch (kind) {
    case Kind::Custom:
        return customKey;
    case Kind::CFBundleVersion:
        return "CFBundleVersion";
    case Kind::CFBundleShortVersionString:
        return "CFBundleShortVersionString";
    }
    return customKey;
}

std::vector<fs::path> CatalogAppSettings::installationRoots() {
    std::lock_guard lock(settings().mutex);
    return settings().installationRoots;
}

void CatalogAppSettings::setInstallationRoots(std::vector<fs::path> roots) {
    std::lock_guard lock(settings().mutex);
    settings().installationRoots = std::move(roots);
}

std::vector<fs::path> CatalogAppSettings::preferencesRoots() {
    std::lock_guard lock(settings().mutex);
    return settings().preferencesRoots;
}

void CatalogAppSettings::setPreferencesRoots(std::vector<fs::path> roots) {
    std::lock_guard lock(settings().mutex);
    settings().preferencesRoots = std::move(roots);
}

std::optional<fs::path> CatalogApp::applicationURL() const {
    const std::string identifier = bundleIdentifier();
    for (const auto& root : CatalogAppSettings::installationRoots()) {
        // Bundles lie in the root itself or in a folder of their vendor one level down.
        std::vector<fs::path> candidates;
        std::error_code error;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".app") {
                candidates.push_back(it->path());
                continue;
            }
            std::error_code innerError;
            if (!it->is_directory(innerError))
                continue;
            for (fs::directory_iterator inner(it->path(), innerError), innerEnd;
                 !innerError && inner != innerEnd; inner.increment(innerError)) {
                if (inner->path().extension() == ".app")
                    candidates.push_back(inner->path());
            }
        }
        std::sort(candidates.begin(), candidates.end());
        for (const auto& bundle : candidates) {
            if (bundleHasIdentifier(bundle, identifier))
                return bundle;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CatalogApp::versionString(const VersionKeyInPList& key) const {
    auto application = applicationURL();
    if (!application)
        return std::nullopt;
    auto info = readDictionary(*application / "Contents" / "Info.plist");
    if (!info)
        return std::nullopt;
    const PropertyValue* value = info->find(key.key());
    if (value == nullptr || !value->isString())
        return std::nullopt;
    return value->stringValue();
}

std::optional<SemanticVersion> CatalogApp::appVersion() const {
    auto text = versionString(versionKeyInPList());
    if (!text)
        return std::nullopt;
    return SemanticVersion::parse(*text);
}

std::optional<PropertyValue> CatalogApp::readAppPreferences(const std::string& key) const {
    std::optional<fs::path> file;
    for (const auto& root : CatalogAppSettings::preferencesRoots()) {
        std::error_code error;
        const fs::path candidate = root / (bundleIdentifier() + ".plist");
        if (fs::is_regular_file(candidate, error)) {
            file = candidate;
            break;
        }
    }
    if (!file) {
        QUOR_CATALOG_LOG(LogLevel::error, "readAppPreferences(for:)", "Failed to read the preferences");
        throw CatalogAppError();
    }
    auto preferences = readDictionary(*file);
    if (!preferences)
        throw CatalogAppError();
    const PropertyValue* value = preferences->find(key);
    if (value == nullptr)
        return std::nullopt;
    return *value;
}

namespace catalog_type {
namespace {

struct AppTypeRegistry {
    std::mutex mutex;
    std::map<CatalogType, std::shared_ptr<const CatalogApp>> apps;
};

AppTypeRegistry& appTypeRegistry() {
    static AppTypeRegistry registry;
    return registry;
}

} // namespace

std::shared_ptr<const CatalogApp> appType(CatalogType type) {
    auto& registry = appTypeRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.apps.find(type);
    if (found != registry.apps.end())
        return found->second;
    const auto& descriptor = catalog_families::of(type).descriptor;
    return descriptor ? descriptor() : nullptr;
}

void registerAppType(CatalogType type, std::shared_ptr<const CatalogApp> app) {
    auto& registry = appTypeRegistry();
    std::lock_guard lock(registry.mutex);
    if (app)
        registry.apps[type] = std::move(app);
    else
        registry.apps.erase(type); // back to the row's descriptor, if it has one
}

} // namespace catalog_type

} // namespace quor
