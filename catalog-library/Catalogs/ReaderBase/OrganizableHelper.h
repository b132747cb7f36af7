#pragma once

// The index of a catalog's albums, projects and folders by uuid, walking their parent links. The
// SQLite reader bases own one each and answer OrganizablePathResolver through it.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quor {

class OrganizableHelper : public OrganizablePathResolver {
public:
    OrganizableHelper() = default;

    // Stores the item under its uuid (replacing an earlier one); an item without parent becomes
    // the root.
    void registerItem(const std::shared_ptr<Organizable>& item);

    // The walk stops at the first uuid it has already seen, so a cycle of parent links in a damaged
    // catalog ends instead of hanging the program.
    std::vector<std::shared_ptr<Organizable>> ancestors(const std::string& uuid,
                                                        bool includingSelf) const override;
    std::shared_ptr<Organizable> root() const override;
    bool hasChildren(const Organizable& item) const override;

    // "OrganizableHelper:\n" followed by the indexed items.
    std::string description() const;

private:
    mutable std::mutex _mutex;
    std::map<std::string, std::shared_ptr<Organizable>> _items;
    std::shared_ptr<Organizable> _root;
};

} // namespace quor
