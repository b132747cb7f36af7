#pragma once

// The folder export's own part of its option set; the fields every writer reads are in the common
// option value (CatalogCreatorOptions.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"

#include <string>

namespace quor {

struct CatalogCreatorOptions;

struct FoldersCatalogCreatorOptions {
    // A folder export's option set: FileSystem, the given name, folder and layout, nothing else
    // copied or written, videos kept under a root of their own, no adjustment models.
    static CatalogCreatorOptions make(std::string outputName, std::string outputFolderPath,
                                      FolderLayoutType folderLayout);

    // Videos go below a root of their own instead of the masters' root.
    bool separateImageAndVideoMasterHierarchies = true;
    // A folder tree holds only the files it copies: a file it cannot read is not in it.
    static constexpr bool holdsReferences = false;

    bool operator==(const FoldersCatalogCreatorOptions&) const = default;
};

} // namespace quor
