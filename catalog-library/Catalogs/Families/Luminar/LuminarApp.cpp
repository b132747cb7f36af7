/*
 * Works out which bundle identifier stands for Luminar 4 on this machine, and reads from a Luminar
 * preferences file which catalog is open. For the identifier, bundleID runs findBundleIdentifier
 * once, which goes through the bundles applicationsNamed collects and takes the first whose
 * property list yields an identifier. For the catalog, currentCatalogPaths passes the stored
 * preferences through decode, which throws on a wrong shape, and turns exceptions into an empty
 * answer. The identifier kept by bundleID is the only state held here.
 */
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"

#include "catalog-library/Catalogs/Model/CatalogAppPreferences.h"
#include "platform/PropertyList/PropertyList.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The bundles named "<name>.app" in the installation roots, directly or in a vendor folder one level
// down, in root order and then by path.
std::vector<fs::path> applicationsNamed(std::string_view name) {
    const std::string bundleName = std::string(name) + ".app";
    std::vector<fs::path> found;
    for (const auto& root : CatalogAppSettings::installationRoots()) {
        std::vector<fs::path> candidates;
        // The error_code overloads report a missing or unreadable root as a value, so that root
        // adds nothing and the next one is still searched.
        std::error_code error;
        if (fs::is_directory(root / bundleName, error))
            candidates.push_back(root / bundleName);
        // A failed step ends the scan of this root only, and the candidates found so far are kept.
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            // Kept apart from `error`, which ends the loop: an entry that cannot be examined is
            // just passed over.
            std::error_code inner;
            if (it->path().extension() != ".app" && it->is_directory(inner) &&
                fs::is_directory(it->path() / bundleName, inner))
                candidates.push_back(it->path() / bundleName);
        }
        // Directory iteration has no defined order, so sorting makes the result repeatable. Paths
        // compare part by part: root/Acme/Luminar.app comes before root/Luminar.app. Sorting each
        // root alone keeps the root order.
        std::sort(candidates.begin(), candidates.end());
        found.insert(found.end(), candidates.begin(), candidates.end());
    }
    return found;
}

// The non-empty CFBundleIdentifier of a bundle's information property list.
std::optional<std::string> bundleIdentifierOf(const fs::path& bundle) {
    try {
        const fs::path info = bundle / "Contents" / "Info.plist";
        std::error_code error;
        if (!fs::is_regular_file(info, error))
            return std::nullopt;
        const PropertyValue value = PropertyList::readFile(info);
        if (!value.isDictionary())
            return std::nullopt;
        const PropertyValue* identifier = value.find("CFBundleIdentifier");
        if (identifier == nullptr || !identifier->isString() || identifier->stringValue().empty())
            return std::nullopt;
        return identifier->stringValue();
    } catch (const std::exception&) {
        // One unreadable property list counts as a bundle without an identifier, so the caller can
        // go on to the next.
        return std::nullopt;
    }
}

} // namespace

LuminarPreferencesPList LuminarPreferencesPList::decode(const PropertyValue& value) {
    if (!value.isDictionary())
        throw PropertyListError(PropertyListError::Reason::malformed,
                                "The preferences are not a dictionary.");
    LuminarPreferencesPList preferences;
    if (const PropertyValue* path = value.find(currentCatalogKey)) {
        if (!path->isString())
            throw PropertyListError(PropertyListError::Reason::malformed,
                                    std::string(currentCatalogKey) + " is not a text.");
        preferences.MPDAMCurrentCatalogContentsFilePathKey = path->stringValue();
    }
    return preferences;
}

PropertyValue LuminarPreferencesPList::encode() const {
    PropertyValue::Dictionary dictionary;
    // Leaving the key out keeps the round trip exact: decoding the result gives an absent field
    // again, whereas an empty path is written and comes back as empty.
    if (MPDAMCurrentCatalogContentsFilePathKey)
        dictionary[std::string(currentCatalogKey)] = PropertyValue(*MPDAMCurrentCatalogContentsFilePathKey);
    return PropertyValue(std::move(dictionary));
}

namespace luminar_app {

std::optional<std::set<std::string>> currentCatalogPaths(std::string_view fileName,
                                                         std::string_view application) {
    try {
        const auto preferences =
            LuminarPreferencesPList::decode(catalog_app_preferences::read(fileName, application));
        // A missing key is a normal answer, so it returns without the log entry that the catch
        // below makes.
        if (!preferences.MPDAMCurrentCatalogContentsFilePathKey)
            return std::nullopt;
        return std::set<std::string>{*preferences.MPDAMCurrentCatalogContentsFilePathKey};
    } catch (const std::exception&) {
        catalog_app_preferences::logCurrentCatalogFailure(application);
        return std::nullopt;
    }
}

} // namespace luminar_app

// MARK: Luminar 4

std::string LuminarApp::findBundleIdentifier() {
    // The bundles of the first name are tried in every root before the second name is looked at.
    for (std::string_view name : {std::string_view("Luminar 4"), std::string_view("Luminar")}) {
        for (const auto& bundle : applicationsNamed(name)) {
            if (auto identifier = bundleIdentifierOf(bundle))
                return *identifier;
        }
    }
    return std::string(fallbackBundleIdentifier);
}

const std::string& LuminarApp::bundleID() {
    // Resolved once, also when the first uses come from several threads at once.
    static std::once_flag once;
    static std::string identifier;
    // Threads arriving during the look-up wait here until the text is assigned. If the look-up
    // throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] { identifier = findBundleIdentifier(); });
    return identifier;
}

} // namespace quor
