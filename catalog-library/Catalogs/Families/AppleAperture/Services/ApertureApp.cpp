/*
 * Finds the Aperture library named in the app's preferences and answers version questions from one
 * shared table of version values. The path lookup reads a single preference, wraps it in a
 * dictionary and hands it to the decoder, which checks its type. Decoding throws on malformed
 * preferences, while the lookup turns failures into a logged empty result.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureApp.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"

namespace quor {

namespace {

constexpr std::string_view kLibraryPathKey = "LibraryPath";

const CatalogAppVersionValues& versionValues() {
    return catalogAppVersionValues(CatalogAppDescriptor::ApertureApp);
}

} // namespace

// MARK: AperturePreferencesPList

std::optional<AperturePreferencesPList::CodingKeys>
AperturePreferencesPList::codingKey(std::string_view text) {
    if (text == kLibraryPathKey)
        return CodingKeys::LibraryPath;
    return std::nullopt;
}

std::string_view AperturePreferencesPList::text(CodingKeys) {
    return kLibraryPathKey;
}

// A missing "LibraryPath" is no error and leaves the field unset; a value of another type throws.
AperturePreferencesPList AperturePreferencesPList::decode(const PropertyValue& preferences) {
    if (!preferences.isDictionary())
        throw Error("The Aperture preferences are not a dictionary.");
    AperturePreferencesPList decoded;
    if (const PropertyValue* path = preferences.find(std::string(kLibraryPathKey))) {
        if (!path->isString())
            throw Error("The value of \"LibraryPath\" in the Aperture preferences is not a text.");
        decoded.LibraryPath = path->stringValue();
    }
    return decoded;
}

PropertyValue AperturePreferencesPList::encode() const {
    PropertyValue::Dictionary dictionary;
    // An unset path writes no entry at all, so decoding the result gives an unset path again.
    if (LibraryPath)
        dictionary.emplace(std::string(kLibraryPathKey), PropertyValue(*LibraryPath));
    return PropertyValue(std::move(dictionary));
}

// MARK: ApertureApp

const std::shared_ptr<const ApertureApp>& ApertureApp::shared() {
    // Made on the first call, which the language guards against concurrent callers, and kept until
    // the program ends.
    static const std::shared_ptr<const ApertureApp> app = std::make_shared<const ApertureApp>();
    return app;
}

const SemanticVersion& ApertureApp::minimumSupportedVersion() {
    return versionValues().version;
}

const SemanticVersion& ApertureApp::latestKnownVersion() {
    return versionValues().atLeastVersion;
}

// Without a version the answer is false, here and in the next check.
bool ApertureApp::isLatestKnownVersion(const std::optional<SemanticVersion>& version) {
    return version && *version == versionValues().equalityVersion;
}

bool ApertureApp::isAtLeastLatestKnownVersion(const std::optional<SemanticVersion>& version) {
    return version && *version >= versionValues().atLeastVersion;
}

bool ApertureApp::isSupported(const SemanticVersion& version) const {
    return version >= minimumSupportedVersion();
}

std::optional<std::set<std::string>> ApertureApp::currentCatalogPaths() {
    std::exception_ptr failure;
    try {
        std::optional<PropertyValue> value;
        try {
            value = shared()->readAppPreferences(std::string(kLibraryPathKey));
        } catch (const CatalogAppError&) {
            // Thrown inside the outer try, so this too ends in the log line below and an empty
            // result, not at the caller.
            throw CatalogError::cannotResolvePath("The Aperture preferences object could not be accessed.");
        }
        // The single value goes back under its key because the decoder takes a whole dictionary;
        // without a value the dictionary stays empty and decodes to no path.
        PropertyValue::Dictionary preferences;
        if (value)
            preferences.emplace(std::string(kLibraryPathKey), std::move(*value));
        const auto decoded = AperturePreferencesPList::decode(PropertyValue(std::move(preferences)));
        if (!decoded.LibraryPath)
            return std::nullopt;
        return std::set<std::string>{*decoded.LibraryPath};
    } catch (...) {
        failure = std::current_exception();
    }
    QUOR_CATALOG_LOG(LogLevel::debug, "currentCatalogPaths()",
                     "Cannot determine the current Aperture library because of an error: {}",
                     describe(failure));
    return std::nullopt;
}

} // namespace quor
