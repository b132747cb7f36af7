#pragma once

// Where the Luminar writer puts the files it copies below one root folder (the masters or the
// previews folder): the shared export folders, numbering the sibling folders of a name taken twice
// as Luminar numbers its versions. Every folder a placement opens takes a new "location" entity of
// the writer's generator and a task that creates it on disk inside the root's confined destination.
// The manager always plans as for Luminar 4, whichever Luminar version is written: the layouts are
// the same for all of them.

#include "catalog-library/Catalogs/Conversion/Export/LocationFolders.h"

namespace quor {

using LuminarFolderHelper = LocationFolders<ProjectLayoutManager::flat, CatalogType::Luminar4>;

} // namespace quor
