#pragma once

// The version values of the application descriptors: the version each descriptor reports, the
// version its equality check compares a parsed version text with, and the version its at-least check
// compares with. Each is built once, on first use.

#include "catalog-library/Catalogs/Model/SemanticVersion.h"

#include <string_view>

namespace quor {

enum class CatalogAppDescriptor {
    ApertureApp,
    ApplePhotosLegacyApp,
    NewApplePhotosApp,
    LightroomApp,
    LuminarApp,
    LuminarAIApp,
    LuminarNeoApp,
    CaptureOne20App,
    CaptureOne21App,
    CaptureOne22App,
    PreviewApp,
    IVApp,
    MediaProApp,
};

struct CatalogAppVersionValues {
    SemanticVersion version;         // what the descriptor's version getter returns
    SemanticVersion equalityVersion; // what isEqualToVersion compares with
    SemanticVersion atLeastVersion;  // what isAtLeastVersion compares with

    // Both checks fail for a text that is not a semantic version. Equality compares major, minor,
    // patch (a missing part counting as 0) and the pre-release part; build metadata plays no part.
    bool isEqualToVersion(std::string_view text) const;
    bool isAtLeastVersion(std::string_view text) const;
};

const CatalogAppVersionValues& catalogAppVersionValues(CatalogAppDescriptor descriptor);

} // namespace quor
