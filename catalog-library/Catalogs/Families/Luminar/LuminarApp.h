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

// The catalog paths recorded under the preferences key of the first preference root holding
// `fileName` as a regular file: a set of that one path, taken as it is; nothing without the key.
// Every failure (no such file, one that cannot be read or decoded) is logged at debug level as
// `logText` followed by the error's description, and gives nothing. `reason` is the failure reason
// of a missing or unreadable file.
std::optional<std::set<std::string>> currentCatalogPaths(std::string_view fileName, std::string_view reason,
                                                         std::string_view logText);

} // namespace luminar_app

// What the three generations answer alike, from what each one names: `displayName`,
// `minimumVersion()` (the first version whose catalogs are accepted) and `referenceVersionValue()`.
template <typename Generation>
class LuminarGenerationApp : public CatalogApp {
public:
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
    // The bundle identifier when no Luminar 4 is installed.
    static constexpr std::string_view fallbackBundleIdentifier = "com.zividi.luminar4";
    static constexpr std::string_view preferencesFileName = "com.zividi.luminar4.plist";

    static const std::shared_ptr<const LuminarApp>& shared();

    // The identifier of the installed Luminar 4, resolved once per process (later installations are
    // not seen): the bundle of an application named "Luminar 4", else one named "Luminar", in the
    // installation roots; else fallbackBundleIdentifier.
    static const std::string& bundleID();
    // The same look-up, done now and not kept.
    static std::string findBundleIdentifier();

    // 4.0.0 and 4.3.3.
    static const SemanticVersion& minimumVersion();
    static const SemanticVersion& referenceVersionValue();
    // The catalog Luminar 4 has open, from "com.zividi.luminar4.plist" in the preference roots.
    static std::optional<std::set<std::string>> currentCatalogPaths();

    // "Zividi Luminar".
    std::string description() const { return "Zividi Luminar"; }

    // --- CatalogApp
    std::string bundleIdentifier() const override { return bundleID(); }
};

class LuminarNeoApp final : public LuminarGenerationApp<LuminarNeoApp> {
public:
    static constexpr std::string_view displayName = "Luminar Neo";
    static constexpr std::string_view bundleID = "com.zividi.luminarneo";
    static constexpr std::string_view preferencesFileName = "com.zividi.luminarneo.plist";

    static const std::shared_ptr<const LuminarNeoApp>& shared();

    // 1.0.0 and 1.0.2.
    static const SemanticVersion& minimumVersion();
    static const SemanticVersion& referenceVersionValue();
    // The catalog Luminar Neo has open, from "com.zividi.luminarneo.plist" in the preference roots.
    static std::optional<std::set<std::string>> currentCatalogPaths();

    // "Zividi Luminar Neo".
    std::string description() const { return "Zividi Luminar Neo"; }

    // --- CatalogApp
    std::string bundleIdentifier() const override { return std::string(bundleID); }
};

class LuminarAIApp final : public LuminarGenerationApp<LuminarAIApp> {
public:
    static constexpr std::string_view displayName = "LuminarAI";
    static constexpr std::string_view bundleID = "com.zividi.luminarAI";
    static constexpr std::string_view preferencesFileName = "com.zividi.luminarAI.plist";

    static const std::shared_ptr<const LuminarAIApp>& shared();

    // 1.0.0 and 1.5.2.
    static const SemanticVersion& minimumVersion();
    static const SemanticVersion& referenceVersionValue();
    // The catalog Luminar AI has open, from "com.zividi.luminarAI.plist" in the preference roots.
    static std::optional<std::set<std::string>> currentCatalogPaths();

    // "Zividi LuminarAI".
    std::string description() const { return "Zividi LuminarAI"; }

    // --- CatalogApp
    std::string bundleIdentifier() const override { return std::string(bundleID); }
};

} // namespace quor
