#pragma once

// The descriptors of the two applications whose catalogs the iView reader reads: iView MediaPro
// ("com.iview.mediapro", catalogs from 3.1.0 on, 3.1.3 the reference version) and Phase One MediaPro
// ("com.phaseone.mediapro", from 2.2.0 on, 2.3.0 the reference). Neither runs here, and neither tells
// which catalog it has open.

#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

class IVApp : public CatalogApp {
public:
    static const std::shared_ptr<const IVApp>& shared();

    std::string name() const override { return "iView MediaPro"; }
    std::string bundleIdentifier() const override { return "com.iview.mediapro"; }
    VersionKeyInPList versionKeyInPList() const override { return VersionKeyInPList::CFBundleVersion(); }
    SemanticVersion referenceVersion() const override { return values().equalityVersion; }
    // Not lower than the minimum version.
    bool isSupported(const SemanticVersion& version) const override { return version >= minimumVersion(); }
    bool isEqualToReference(const SemanticVersion& version) const override {
        return version == values().equalityVersion;
    }
    bool isAtLeastReference(const SemanticVersion& version) const override {
        return version >= values().equalityVersion;
    }
    const SemanticVersion& minimumVersion() const { return values().atLeastVersion; }
    // The optional forms: false without a version.
    bool isReferenceVersion(const std::optional<SemanticVersion>& version) const {
        return version && isEqualToReference(*version);
    }
    bool isSupportedVersion(const std::optional<SemanticVersion>& version) const {
        return version && isSupported(*version);
    }
    std::optional<std::set<std::string>> currentCatalogPaths() const { return std::nullopt; }
    std::string description() const { return name(); }

protected:
    virtual const CatalogAppVersionValues& values() const {
        return catalogAppVersionValues(CatalogAppDescriptor::IVApp);
    }
};

class MediaProApp final : public IVApp {
public:
    static const std::shared_ptr<const MediaProApp>& shared();

    // The name begins with U+00A8, as the application's own descriptor has always named it.
    std::string name() const override { return "\xC2\xA8PhaseOne MediaPro"; }
    std::string bundleIdentifier() const override { return "com.phaseone.mediapro"; }

protected:
    const CatalogAppVersionValues& values() const override {
        return catalogAppVersionValues(CatalogAppDescriptor::MediaProApp);
    }
};

} // namespace quor
