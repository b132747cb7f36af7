/*
 * Indexes organizables by uuid and answers questions about their tree from the parent links alone,
 * with no child lists kept. Registration fills the map and the root, and the queries read them
 * under the same mutex, so items may be registered while others ask.
 */
#include "catalog-library/Catalogs/ReaderBase/OrganizableHelper.h"

#include <algorithm>
#include <set>

namespace quor {

void OrganizableHelper::registerItem(const std::shared_ptr<Organizable>& item) {
    if (!item)
        return;
    std::lock_guard lock(_mutex);
    _items[item->uuid()] = item;
    if (!item->parentUuid())
        _root = item;
}

std::vector<std::shared_ptr<Organizable>> OrganizableHelper::ancestors(const std::string& uuid,
                                                                       bool includingSelf) const {
    std::lock_guard lock(_mutex);
    std::vector<std::shared_ptr<Organizable>> path;
    auto it = _items.find(uuid);
    if (it == _items.end())
        return path;
    // The starting uuid counts as seen even when it is left out of the path, so a cycle leading
    // back to it cannot add it.
    std::set<std::string> seen{uuid};
    if (includingSelf)
        path.push_back(it->second);
    auto parent = it->second->parentUuid();
    while (parent && seen.insert(*parent).second) {
        auto found = _items.find(*parent);
        if (found == _items.end())
            break;
        path.push_back(found->second);
        parent = found->second->parentUuid();
    }
    // The walk collects from the item upwards, while callers get the outermost ancestor first: for
    // A > B > C, asking for C with itself collects C, B, A and answers A, B, C.
    std::reverse(path.begin(), path.end());
    return path;
}

std::shared_ptr<Organizable> OrganizableHelper::root() const {
    std::lock_guard lock(_mutex);
    return _root;
}

// Scans the parent link of every registered item, so the cost grows with the index and a child not
// yet registered does not count.
bool OrganizableHelper::hasChildren(const Organizable& item) const {
    std::lock_guard lock(_mutex);
    const auto uuid = item.uuid();
    return std::any_of(_items.begin(), _items.end(), [&](const auto& entry) {
        auto parent = entry.second->parentUuid();
        return parent && *parent == uuid;
    });
}

std::string OrganizableHelper::description() const {
    std::lock_guard lock(_mutex);
    std::string text = "OrganizableHelper:\n[";
    bool first = true;
    for (const auto& [uuid, item] : _items) {
        if (!first)
            text += ", ";
        first = false;
        text += "\"" + uuid + "\": " + item->name();
    }
    text += "]";
    return text;
}

} // namespace quor
