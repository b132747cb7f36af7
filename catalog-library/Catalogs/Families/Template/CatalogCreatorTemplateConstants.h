#pragma once

// The starting values of the template family's writer, which no conversion offers (its keys hold
// "<<<Replace>>>" where a destination's name goes).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"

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

} // namespace quor
