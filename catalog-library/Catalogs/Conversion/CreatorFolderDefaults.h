#pragma once

// The localized names of the masters, videos and previews folders a writer makes for an export, and
// the option defaults that carry them. A family states its three texts once, as a CreatorFolderNames
// of its constants header, and derives its option defaults from CreatorFolderDefaults of them:
// CreatorFolderOptions::setFolders reads the names from there, and the texts' completeness checks
// read `localizedKeys()`.
//
// Each name is looked up when it is asked for: an option set asks once, when it is made, and keeps
// the text, so a later change of the string table does not reach it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"

#include <string>
#include <string_view>
#include <vector>

namespace quor {

struct CreatorFolderNames {
    LocalizedText masters;
    LocalizedText videos;
    LocalizedText previews;
};

template <const CreatorFolderNames& names>
struct CreatorFolderDefaults : CommonCreatorOptions {
    static std::string MASTER_FOLDER_NAME() { return names.masters.resolved(); }
    static std::string VIDEO_FOLDER_NAME() { return names.videos.resolved(); }
    static std::string PREVIEW_FOLDER_NAME() { return names.previews.resolved(); }
    static const std::vector<std::string_view>& localizedKeys() {
        static const std::vector<std::string_view> keys{names.masters.key, names.videos.key,
                                                        names.previews.key};
        return keys;
    }
};

} // namespace quor
