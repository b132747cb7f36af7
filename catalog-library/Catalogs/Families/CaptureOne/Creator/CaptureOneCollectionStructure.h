#pragma once

// How the Capture One writer lays out the source's projects, albums and folders as collections before
// their tasks are filed: the items grouped by the container they belong to (in each container's
// order), and each collection's position among the catalog's user collections.
//
// Grouping: an item at the top level of its tree, or one without a parent, goes under the marker of
// its root type (markerText); any other under its parent's uuid. Each
// group is sorted by order number (none counts 0), items of equal number keeping the reader's order.
//
// Numbering: the roots in their order, each followed depth first by what is grouped under its uuid.
// An item whose uuid was already numbered is passed over with what lies below it, so that items
// sharing a uuid (a project and the album that holds its own pictures) or a parent chain that comes
// back on itself cannot make the walk go round.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor {

class SourceCatalog;

namespace capture_one_collections {

using Grouping = std::map<std::string, std::vector<std::shared_ptr<Organizable>>>;

// The marker the writer gives the root of each tree: "__UNSET__", "__ALBUMS__", "__PROJECTS__". A
// collection whose parent is the albums' or the projects' marker lies at the top of the catalog.
std::string markerText(OrganizableRootType type);

// Albums, then organization folders, then projects, as the source lists them; identifiers the source
// has no item for are left out.
Grouping groupCollectionsByParent(const SourceCatalog& source);

struct Numbering {
    std::unordered_map<std::string, std::int64_t> indexes;
    std::unordered_set<std::string> visited;
    // The next free index.
    std::int64_t next = 0;

    // The item's index; an item no walk reached takes the next free one (and keeps it).
    std::int64_t indexOf(const std::string& uuid);
};

// Numbers the roots of `grouping` under `marker` (none: nothing) and everything below them.
void numberCollections(const Grouping& grouping, const std::string& marker, Numbering& numbering);

} // namespace capture_one_collections
} // namespace quor
