/*
 * Picks the Capture One generation to work with and finds out which documents it has open. Each
 * generation supplies its version limits and preferences file name, and the shared base code does
 * the comparing and reading. CaptureOneApp settles once on an installed generation and describes
 * itself through it. The free functions decide whether one catalog is open by weighing the running
 * state, the lock file and the opened URLs in that order.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneApp.h"

#include "catalog-library/Catalogs/Model/CatalogAppPreferences.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "platform/PropertyList/PropertyList.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

// Strict decoding: a single item that is not a text rejects the whole list. An absent key leaves
// the list empty of value, which stays distinct from an empty array.
CaptureOnePreferencesPList CaptureOnePreferencesPList::decode(const PropertyValue& value) {
    if (!value.isDictionary())
        throw PropertyListError(PropertyListError::Reason::malformed,
                                "The preferences are not a dictionary.");
    CaptureOnePreferencesPList preferences;
    if (const PropertyValue* urls = value.find(openedSessionURLsKey)) {
        if (!urls->isArray())
            throw PropertyListError(PropertyListError::Reason::malformed,
                                    std::string(openedSessionURLsKey) + " is not an array.");
        std::vector<std::string> texts;
        for (const auto& item : urls->arrayValue()) {
            if (!item.isString())
                throw PropertyListError(PropertyListError::Reason::malformed,
                                        std::string(openedSessionURLsKey) +
                                            " holds a value that is not a text.");
            texts.push_back(item.stringValue());
        }
        preferences.openedSessionURLs = std::move(texts);
    }
    return preferences;
}

PropertyValue CaptureOnePreferencesPList::encode() const {
    PropertyValue::Dictionary dictionary;
    // An empty list is still written as an empty array, so decoding the result gives the same
    // state back.
    if (openedSessionURLs) {
        PropertyValue::Array array;
        for (const auto& text : *openedSessionURLs)
            array.emplace_back(text);
        dictionary[std::string(openedSessionURLsKey)] = PropertyValue(std::move(array));
    }
    return PropertyValue(std::move(dictionary));
}

// MARK: The generations

SemanticVersion CaptureOneCatalogApp::minimumVersion() const {
    return catalogAppVersionValues(descriptorKind()).atLeastVersion;
}

SemanticVersion CaptureOneCatalogApp::referenceVersion() const {
    return catalogAppVersionValues(descriptorKind()).equalityVersion;
}

bool CaptureOneCatalogApp::isReferenceVersion(const std::optional<SemanticVersion>& version) const {
    return version && *version == referenceVersion();
}

bool CaptureOneCatalogApp::isSupportedVersion(const std::optional<SemanticVersion>& version) const {
    // Written as "not lower", so the minimum version itself is supported.
    return version && !(*version < minimumVersion());
}

// A malformed property list and a failed decoding both end quietly, while any other read failure
// is logged. The narrower handler stands first so that malformed contents do not reach the logging
// one.
std::optional<std::set<std::string>> CaptureOneCatalogApp::currentCatalogPaths() const {
    PropertyValue contents;
    try {
        contents = catalog_app_preferences::read(preferencesFileName(), "CaptureOne");
    } catch (const PropertyListError&) {
        // Contents that are no property list cannot be decoded: nothing, without a log line.
        return std::nullopt;
    } catch (const std::exception&) {
        catalog_app_preferences::logCurrentCatalogFailure("CaptureOne");
        return std::nullopt;
    }
    try {
        const auto preferences = CaptureOnePreferencesPList::decode(contents);
        if (!preferences.openedSessionURLs)
            return std::nullopt;
        // The set drops duplicates and the stored order. The entries remain URL texts as stored,
        // not file paths, and an empty array gives an empty set instead of nothing.
        return std::set<std::string>(preferences.openedSessionURLs->begin(),
                                     preferences.openedSessionURLs->end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// MARK: The installed generation

const std::shared_ptr<const CaptureOneApp>& CaptureOneApp::shared() {
    static const std::shared_ptr<const CaptureOneApp> app = std::make_shared<const CaptureOneApp>();
    return app;
}

// The order of the candidates is the preference: the newest generation comes first and the first
// installed one wins.
std::shared_ptr<const CaptureOneCatalogApp> CaptureOneApp::chooseInstalledApp() {
    const std::vector<std::shared_ptr<const CaptureOneCatalogApp>> candidates{
        std::make_shared<const CaptureOne22App>(), std::make_shared<const CaptureOne21App>(),
        std::make_shared<const CaptureOne20App>()};
    for (const auto& candidate : candidates) {
        if (candidate->isInstalled())
            return candidate;
    }
    // With none installed the newest still serves as descriptor, so the result is never null and
    // installedApp can dereference it.
    return candidates.front();
}

// The choice is made on the first call and kept for the life of the process, so a generation
// installed later is not noticed. The static pointer keeps the returned reference valid, and
// call_once makes concurrent first calls wait for one result.
const CaptureOneCatalogApp& CaptureOneApp::installedApp() {
    static std::once_flag once;
    static std::shared_ptr<const CaptureOneCatalogApp> chosen;
    std::call_once(once, [] { chosen = chooseInstalledApp(); });
    return *chosen;
}

std::string CaptureOneApp::descriptionFor(const std::optional<std::string>& versionText) {
    const auto version = versionText ? meta_utilities::parseVersionText(*versionText) : std::nullopt;
    // A missing or unreadable version gives "CaptureOne -".
    return "CaptureOne " + (version ? version->description() : std::string("-"));
}

std::string CaptureOneApp::description() const {
    const auto& app = installedApp();
    return descriptionFor(app.versionString(app.versionKeyInPList()));
}

// MARK: Open documents

namespace capture_one_app {

std::string fileURLText(const fs::path& path) {
    static constexpr std::string_view kAllowed = "-._~/!$&'()*+,;=:@";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    // The byte must be unsigned: a negative char from a non-ASCII name would index outside the hex
    // digits.
    for (const unsigned char byte : path.string()) {
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            kAllowed.find(static_cast<char>(byte)) != std::string_view::npos) {
            text.push_back(static_cast<char>(byte));
        } else {
            text.push_back('%');
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0x0F]);
        }
    }
    return text;
}

bool isCurrentlyOpen(bool isRunning, const std::optional<fs::path>& lockFile,
                     const OpenedURLsRead& readOpenedURLs, const std::optional<fs::path>& mainDatabase) {
    // Checked first, so a lock file or preferences left behind by an ended application do not
    // count.
    if (!isRunning)
        return false;
    if (lockFile) {
        // With the error code overload a failed lookup does not throw; it counts as no lock file
        // and the URLs decide.
        std::error_code error;
        if (fs::exists(*lockFile, error))
            return true;
    }
    std::optional<PropertyValue> value;
    try {
        // An unset reader counts as having no value, and a throwing one as not open.
        value = readOpenedURLs ? readOpenedURLs() : std::nullopt;
    } catch (const std::exception&) {
        return false;
    }
    if (!value || !value->isArray() || value->arrayValue().empty() || !mainDatabase)
        return false;
    const auto& items = value->arrayValue();
    // One entry that is not a text makes the whole list unusable, as in the decoding of the
    // preferences, even when another entry would match.
    if (!std::all_of(items.begin(), items.end(), [](const PropertyValue& item) { return item.isString(); }))
        return false;
    // The comparison is by exact text, so the path has to be escaped just as the stored URLs are;
    // a different escape or a trailing slash means no match.
    const std::string wanted = fileURLText(*mainDatabase);
    return std::any_of(items.begin(), items.end(),
                       [&](const PropertyValue& item) { return item.stringValue() == wanted; });
}

} // namespace capture_one_app

} // namespace quor
