#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"

#include <array>

namespace quor {
namespace {

SemanticVersion withPrerelease(SemanticVersion version, std::string prerelease) {
    version.prereleaseIdentifiers = {std::move(prerelease)};
    return version;
}

const std::array<CatalogAppVersionValues, 13>& table() {
    // Aperture and both Photos layouts share one equality and at-least value.
    static const SemanticVersion sharedAppleVersion(3, 6, 0);
    static const std::array<CatalogAppVersionValues, 13> values{{
        {{3, 4, 2}, sharedAppleVersion, sharedAppleVersion},         // ApertureApp
        {{4, 0, 0}, sharedAppleVersion, sharedAppleVersion},         // ApplePhotosLegacyApp
        {{5, 0, 0}, sharedAppleVersion, sharedAppleVersion},         // NewApplePhotosApp
        {{5, 0, 6}, {9, 3, 0}, {5, 0, 6}},                           // LightroomApp
        {{4, 0, 0}, {4, 3, 3}, {4, 0, 0}},                           // LuminarApp
        {{1, 0, 0}, {1, 5, 2}, {1, 0, 0}},                           // LuminarAIApp
        {{1, 0, 0}, {1, 0, 2}, {1, 0, 0}},                           // LuminarNeoApp
        {{12, 0, 0}, {14, 0, 0}, {12, 0, 0}},                        // CaptureOne20App
        {{12, 0, 0}, withPrerelease({14, 4, 0}, "135"), {12, 0, 0}}, // CaptureOne21App
        {{12, 0, 0}, withPrerelease({15, 3, 2}, "11"), {12, 0, 0}},  // CaptureOne22App
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                           // PreviewApp
        {{3, 1, 0}, {3, 1, 3}, {3, 1, 0}},                           // IVApp
        {{2, 2, 0}, {2, 3, 0}, {2, 2, 0}},                           // MediaProApp
    }};
    return values;
}

} // namespace

bool CatalogAppVersionValues::isEqualToVersion(std::string_view text) const {
    const auto parsed = SemanticVersion::parse(text);
    return parsed && *parsed == equalityVersion;
}

bool CatalogAppVersionValues::isAtLeastVersion(std::string_view text) const {
    const auto parsed = SemanticVersion::parse(text);
    return parsed && *parsed >= atLeastVersion;
}

const CatalogAppVersionValues& catalogAppVersionValues(CatalogAppDescriptor descriptor) {
    return table().at(static_cast<std::size_t>(descriptor));
}

} // namespace quor
