#pragma once

// The descriptors of Luminar 4 (LuminarApp), Luminar Neo (LuminarNeoApp) and Luminar AI (LuminarAIApp):
// names, bundle identifiers, version keys, the versions whose catalogs the system accepts, and the catalog
// the application has open as its preferences file records it.
//
// No Luminar runs on Linux. An application counts as installed when a copied bundle lies in one of
// the installation roots of CatalogAppSettings, and its preferences file is looked for in the
// preference roots; with the default settings there is neither, and the answers are the ones of an
// application that is not installed.

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

// A Luminar preferences property list, as far as the system reads it: the path of the catalog the
// application has open. Decoding leaves the field absent without the key and fails (PropertyListError
// malformed) for a value that is not a dictionary or a key whose value is not a text; encoding writes
// the key only when the field is present.
struct LuminarPreferencesPList {
    static constexpr std::string_view currentCatalogKey = "MPDAMCurrentCatalogContentsFilePathKey";

    std::optional<std::string> MPDAMCurrentCatalogContentsFilePathKey;

    static LuminarPreferencesPList decode(const PropertyValue& value);
    PropertyValue encode() const;
    bool operator==(const LuminarPreferencesPList&) const = default;
};
// The Luminar 4 descriptor decodes its preferences under this name; the record is the same.
using LuminarAIPreferencesPList = LuminarPreferencesPList;

namespace luminar_app {

// The catalog paths recorded under the preferences key of `application`'s preferences file
// `fileName` (catalog_app_preferences::read): a set of that one path, taken as it is; nothing without
// the key. Every failure (no such file, one that cannot be read or decoded) is logged at debug level
// (catalog_app_preferences::logCurrentCatalogFailure) and gives nothing.
std::optional<std::set<std::string>> currentCatalogPaths(std::string_view fileName,
                                                         std::string_view application);

} // namespace luminar_app

// What the three generations answer alike, from what each one names: `displayName`, `descriptor`
// (whose version values give the first version whose catalogs are accepted, `minimumVersion()`, and
// `referenceVersionValue()`), `preferencesFileName` and `preferencesName` (how the preferences'
// failures name the application).
template <typename Generation>
class LuminarGenerationApp : public CatalogApp {
public:
    static const std::shared_ptr<const Generation>& shared() {
        static const std::shared_ptr<const Generation> app = std::make_shared<const Generation>();
        return app;
    }

    static const SemanticVersion& minimumVersion() {
        return catalogAppVersionValues(Generation::descriptor).atLeastVersion;
    }
    static const SemanticVersion& referenceVersionValue() {
        return catalogAppVersionValues(Generation::descriptor).equalityVersion;
    }
    // The catalog the application has open, from its preferences file in the preference roots.
    static std::optional<std::set<std::string>> currentCatalogPaths() {
        return luminar_app::currentCatalogPaths(Generation::preferencesFileName, Generation::preferencesName);
    }

    // True for the reference version only (a pre-release of it is another version); false without a
    // version.
    static bool isReferenceVersion(const std::optional<SemanticVersion>& version) {
        return version && *version == Generation::referenceVersionValue();
    }
    // True from the minimum version on; false without a version.
    static bool isSupportedVersion(const std::optional<SemanticVersion>& version) {
        return version && *version >= Generation::minimumVersion();
    }

    // --- CatalogApp
    std::string name() const override { return std::string(Generation::displayName); }
    VersionKeyInPList versionKeyInPList() const override {
        return VersionKeyInPList::CFBundleShortVersionString();
    }
    std::optional<VersionKeyInPList> buildKeyInPList() const override {
        return VersionKeyInPList::CFBundleVersion();
    }
    SemanticVersion referenceVersion() const override { return Generation::referenceVersionValue(); }
    bool isSupported(const SemanticVersion& version) const override { return isSupportedVersion(version); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isReferenceVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return version >= Generation::referenceVersionValue();
    }
};

class LuminarApp final : public LuminarGenerationApp<LuminarApp> {
public:
    static constexpr std::string_view displayName = "Luminar 4";
    static constexpr CatalogAppDescriptor descriptor = CatalogAppDescriptor::LuminarApp;
    // The bundle identifier when no Luminar 4 is installed.
    static constexpr std::string_view fallbackBundleIdentifier = "com.zividi.luminar4";
    static constexpr std::string_view preferencesFileName = "com.zividi.luminar4.plist";
    static constexpr std::string_view preferencesName = "Luminar4";

    // The identifier of the installed Luminar 4, resolved once per process (later installations are
    // not seen): the bundle of an application named "Luminar 4", else one named "Luminar", in the
    // installation roots; else fallbackBundleIdentifier.
    static const std::string& bundleID();
    // The same look-up, done now and not kept.
    static std::string findBundleIdentifier();

    // "Zividi Luminar".
    std::string description() const { return "Zividi Luminar"; }

    // --- CatalogApp
    std::string bundleIdentifier() const override { return bundleID(); }
};

// The later generations, whose bundle identifier is the one each names (`bundleID`), whatever is
// installed, and whose description is the maker's name before the display name.
template <typename Generation>
class LuminarNamedBundleApp : public LuminarGenerationApp<Generation> {
public:
    // "Zividi Luminar Neo", "Zividi LuminarAI".
    std::string description() const { return "Zividi " + std::string(Generation::displayName); }

    // --- CatalogApp
    std::string bundleIdentifier() const override { return std::string(Generation::bundleID); }
};

class LuminarNeoApp final : public LuminarNamedBundleApp<LuminarNeoApp> {
public:
    static constexpr std::string_view displayName = "Luminar Neo";
    static constexpr CatalogAppDescriptor descriptor = CatalogAppDescriptor::LuminarNeoApp;
    static constexpr std::string_view bundleID = "com.zividi.luminarneo";
    static constexpr std::string_view preferencesFileName = "com.zividi.luminarneo.plist";
    static constexpr std::string_view preferencesName = "Luminar Neo";
};

class LuminarAIApp final : public LuminarNamedBundleApp<LuminarAIApp> {
public:
    static constexpr std::string_view displayName = "LuminarAI";
    static constexpr CatalogAppDescriptor descriptor = CatalogAppDescriptor::LuminarAIApp;
    static constexpr std::string_view bundleID = "com.zividi.luminarAI";
    static constexpr std::string_view preferencesFileName = "com.zividi.luminarAI.plist";
    static constexpr std::string_view preferencesName = "LuminarAI";
};

} // namespace quor
