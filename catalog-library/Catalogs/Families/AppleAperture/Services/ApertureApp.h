#pragma once

// The descriptor of the Aperture 3 application: its name, bundle identifier and version keys, the
// oldest library version the system converts (3.4.2) and the latest version it knows (3.6.0), and
// which library Aperture has open, read from Aperture's preferences file.
//
// Aperture never runs on Linux (see CatalogApp.h): it counts as installed only when a setting names
// an installation root holding a copied bundle, and its preferences ("com.apple.Aperture3.plist") are
// read from the preference roots of CatalogAppSettings (none by default) through the platform's
// bounded property-list reader.

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/SemanticVersion.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

// Aperture's preferences as the descriptor reads them: the library it has open.
struct AperturePreferencesPList {
    enum class CodingKeys { LibraryPath };
    // "LibraryPath"; nothing for any other text.
    static std::optional<CodingKeys> codingKey(std::string_view text);
    static std::string_view text(CodingKeys key);

    std::optional<std::string> LibraryPath;

    // An absent key gives no path; a value that is not a text throws quor::Error. Throws the same for
    // preferences that are not a dictionary.
    static AperturePreferencesPList decode(const PropertyValue& preferences);
    // A dictionary holding "LibraryPath" only when there is one.
    PropertyValue encode() const;
    bool operator==(const AperturePreferencesPList&) const = default;
};

class ApertureApp : public CatalogApp {
public:
    static constexpr std::string_view displayName = "Aperture";
    static constexpr std::string_view bundleID = "com.apple.Aperture3";

    // The one shared descriptor.
    static const std::shared_ptr<const ApertureApp>& shared();

    // 3.4.2 and 3.6.0, made once.
    static const SemanticVersion& minimumSupportedVersion();
    static const SemanticVersion& latestKnownVersion();

    // True when the version equals 3.6.0 (a missing minor or patch counting as 0, the pre-release
    // compared, build metadata not); false without a version.
    static bool isLatestKnownVersion(const std::optional<SemanticVersion>& version);
    // True when the version is not lower than 3.6.0 (a pre-release of 3.6.0 is lower); false
    // without a version.
    static bool isAtLeastLatestKnownVersion(const std::optional<SemanticVersion>& version);

    // The library Aperture has open: the "LibraryPath" of its preferences, as stored (no tilde
    // expansion, no standardisation). Nothing, with nothing logged, when the key is absent; nothing,
    // with one debug line, when the preferences cannot be read or the value is not a text.
    static std::optional<std::set<std::string>> currentCatalogPaths();

    // "Aperture".
    std::string description() const { return std::string(displayName); }

    // --- CatalogApp
    std::string name() const override { return std::string(displayName); }
    std::string bundleIdentifier() const override { return std::string(bundleID); }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    std::optional<VersionKeyInPList> buildKeyInPList() const override { return std::nullopt; }
    SemanticVersion referenceVersion() const override { return latestKnownVersion(); }
    bool isSupported(const SemanticVersion& version) const override;
    bool isEqualToReference(const SemanticVersion& version) const override {
        return isLatestKnownVersion(version);
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return isAtLeastLatestKnownVersion(version);
    }
};

} // namespace quor
