#pragma once

// One set of an iView catalog. A catalog groups its items in a tree of named sets; the reader hands
// each set out both as an album and as an organization folder, so the folder tree is the set tree.
// The entity pass makes the sets with their identity, name and parent; the master and video listings
// then add the uuid of each listed item's version to the sets the item belongs to. The reader holds
// the one instance of each set, so every holder sees the members added later; adding and reading
// members may happen on different threads.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {

class IVCatalogSet final : public AlbumDefinition, public OrganizationFolder, public ProjectDefinition {
public:
    IVCatalogSet(std::string uuid, std::string name, std::optional<std::string> parentUuid)
        : _uuid(std::move(uuid)), _name(std::move(name)), _parentUuid(std::move(parentUuid)) {}

    std::string uuid() const override { return _uuid; }
    std::string name() const override { return _name; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    // The members in the set's own (sorted) order.
    std::vector<std::string> versionUuids() const override;

    // Adds a version; one already there stays once.
    void addVersion(const std::string& versionUuid);

    // "IView Media Set " and the name.
    std::string description() const { return "IView Media Set " + _name; }

private:
    std::string _uuid;
    std::string _name;
    std::optional<std::string> _parentUuid;
    mutable std::mutex _mutex;
    std::set<std::string> _uuids;
};

} // namespace quor
