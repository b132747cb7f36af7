#pragma once

// Where the Photos writer puts the files it copies, and the folder-creation tasks for every folder
// that must exist before they are written. Two placements: a one-character sub-folder named by the
// first character of a generic entity's UUID text (an upper-case hexadecimal digit, as Photos names
// the folders of "originals"), and the folder the user's layout gives a master (flat, by project, by
// capture date), through the shared export folders.
//
// Every folder lies inside the root: the one-character folders accept nothing but a hexadecimal
// digit, and the layout's folder names pass safeComponent one component at a time.

#include "catalog-library/Catalogs/Conversion/Export/ExportFolders.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quor {

class NewApplePhotosFolderHelper : public ExportFolders {
public:
    NewApplePhotosFolderHelper(DestinationFolder root,
                               std::shared_ptr<GenericEntityGenerator> entityGenerator,
                               FolderLayoutType structureType);

    // The one-character folder for `name` below `base` (the root without one), scheduled once per
    // path; nothing, and nothing scheduled, when the name does not begin with an upper-case
    // hexadecimal digit.
    std::optional<DestinationFolder> subfolder(const std::string& name,
                                               const std::optional<DestinationFolder>& base = std::nullopt);
    // The layout's location of a master; a location opened by this call schedules its folder.
    // Nothing for a master without a file name (and no manager is made then).
    std::shared_ptr<ExportLocation> masterLocation(const MasterCatalogObject& master, bool isNew);

    const std::set<std::string>& createdLocation() const { return _createdLocation; }

private:
    std::set<std::string> _createdLocation;
};

} // namespace quor
