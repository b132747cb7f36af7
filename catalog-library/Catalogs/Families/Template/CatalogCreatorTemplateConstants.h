#pragma once

// Two groups of starting values: the template family's writer, which no conversion offers (its keys
// hold "<<<Replace>>>" where a destination's name goes), and the shared metadata records (the
// metadata container, its EXIF parts) and the iView MediaPro video definitions.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

struct CatalogCreator_TemplateOptionsDefaults : CommonCreatorOptions {
    // The localized names of the masters, videos and previews folders of an export.
    static std::string MASTER_FOLDER_NAME();
    static std::string VIDEO_FOLDER_NAME();
    static std::string PREVIEW_FOLDER_NAME();
    static const std::vector<std::string_view>& localizedKeys();
};

// The localized names of the folder and collections the template writer creates.
struct CatalogCreator_TemplateConstants {
    static std::string BRONTAVEL_IMPORT_FOLDER();
    static std::string EXACT_CONVERSION_COLLECTION();
    static std::string APPROX_CONVERSION_COLLECTION();
    static std::string LOSSY_CONVERSION_COLLECTION();
    static const std::vector<std::string_view>& localizedKeys();
};

// The metadata container starts with its source MetaContainerSource Unknown and every other field
// absent. The text of an absent rating is UNRATED_STRING.
struct MetaContainerConstants {
    static constexpr std::string_view UNRATED_STRING = "Unrated";
};

// An empty flash record reports a flash that did not fire.
struct ExifFlashDefaults {
    bool exifFired = false;
    bool exifFunction = false;
    bool exifRedEyeMode = false;
    std::int64_t exifReturn = 0;
    std::int64_t exifMode = 0;
};

struct ExifExposureConstants {
    // The tolerance of the exposure record.
    static constexpr double epsilon = 1e-5;
};

// An iView MediaPro video version before the reader fills it; its adjustments start absent.
struct IVVideoVersionDefinitionDefaults {
    PhotoStatusFlag flagStatus = PhotoStatusFlag::none;
    PhotoColorTag colorTag = PhotoColorTag::unset;
    bool hasRawMaster = false;
};

} // namespace quor
