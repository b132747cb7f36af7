/*
 * Provides the one shared descriptor of the legacy Photos application and the hash that lets
 * version fingerprints key an unordered container.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/Services/ApplePhotosLegacyApp.h"

#include <functional>

namespace quor {

const std::shared_ptr<const ApplePhotosLegacyApp>& ApplePhotosLegacyApp::shared() {
    static const std::shared_ptr<const ApplePhotosLegacyApp> app =
        std::make_shared<const ApplePhotosLegacyApp>();
    return app;
}

std::size_t
ApplePhotosFingerPrintedVersionHash::operator()(const ApplePhotosFingerPrintedVersion& version) const {
    const std::size_t first = std::hash<std::string>{}(version.uuid);
    const std::size_t second = std::hash<double>{}(version.timestamp.timeIntervalSinceReferenceDate());
    // The shifts make the mix depend on which hash came first, unlike a plain exclusive or.
    return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

} // namespace quor
