#pragma once

// The descriptor of Apple Photos, the application that owns libraries of the current layout
// ("database/Photos.sqlite"). It holds no state: every answer is a constant or a comparison with one.
// Photos is never installed or running on Linux (see CatalogApp.h), so the installation checks answer
// "not installed" unless a setting names an installation root holding a copied bundle. The legacy
// layout has a descriptor of its own; both share the bundle identifier.

#include "catalog-library/Catalogs/Model/VersionValuesCatalogApp.h"

#include <memory>
#include <string>
#include <string_view>

namespace quor {

// Its versions: 5.0.0, compared with 3.6.0.
class NewApplePhotosApp : public VersionValuesCatalogApp<CatalogAppDescriptor::NewApplePhotosApp> {
public:
    static constexpr std::string_view displayName = "Apple Photos";
    static constexpr std::string_view bundleID = "com.apple.Photos";

    // The one shared descriptor (the registry row's).
    static const std::shared_ptr<const NewApplePhotosApp>& shared();

    // 5.0.0.
    static const SemanticVersion& referenceVersionValue() { return versionValues().version; }

    // "Apple Photos (New)".
    std::string description() const { return "Apple Photos (New)"; }

    // --- CatalogApp
    std::string name() const override { return std::string(displayName); }
    std::string bundleIdentifier() const override { return std::string(bundleID); }
};

} // namespace quor
