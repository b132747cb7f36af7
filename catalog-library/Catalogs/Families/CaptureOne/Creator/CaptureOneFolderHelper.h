#pragma once

// Where the Capture One writer puts the files it copies below one root folder (masters, videos or
// previews): the shared export folders, with the capture-date manager for the Project layout
// (Capture One files an undated master apart from its project). Every folder a placement opens takes
// the next "location" number of the writer's generator and a task that creates it on disk, confined
// to the root folder.

#include "catalog-library/Catalogs/Conversion/Export/LocationFolders.h"

namespace quor {

using CaptureOneFolderHelper = LocationFolders<ProjectLayoutManager::captureDate, CatalogType::CaptureOne>;

} // namespace quor
