#pragma once

// The masters or versions a reader keeps, by uuid: one sorted array of the entities, looked up by a
// binary search on their uuid. A tree map of the same entities kept a node and a copy of the uuid
// per entity, twice the entity's share of the index; the index is made once from a whole scan and
// only read afterwards.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

// T has a `_uuid` text.
template <class T>
class LuminarEntityIndex {
public:
    using const_iterator = typename std::vector<std::shared_ptr<T>>::const_iterator;

    LuminarEntityIndex() = default;
    // The entities in any order; of several with one uuid the last given is kept, as filing them in
    // turn into a map would.
    explicit LuminarEntityIndex(std::vector<std::shared_ptr<T>> entities) : _entities(std::move(entities)) {
        std::stable_sort(_entities.begin(), _entities.end(),
                         [](const auto& a, const auto& b) { return a->_uuid < b->_uuid; });
        // Keeps the last of each run of equal uuids.
        auto kept = _entities.begin();
        for (auto at = _entities.begin(); at != _entities.end(); ++at) {
            const auto next = std::next(at);
            if (next != _entities.end() && (*next)->_uuid == (*at)->_uuid)
                continue;
            if (kept != at)
                *kept = std::move(*at);
            ++kept;
        }
        _entities.erase(kept, _entities.end());
    }

    // The entity of that uuid; null when there is none.
    std::shared_ptr<T> find(std::string_view uuid) const {
        const auto found = std::lower_bound(
            _entities.begin(), _entities.end(), uuid,
            [](const auto& entity, std::string_view key) { return std::string_view(entity->_uuid) < key; });
        if (found == _entities.end() || std::string_view((*found)->_uuid) != uuid)
            return nullptr;
        return *found;
    }

    std::size_t size() const { return _entities.size(); }
    bool empty() const { return _entities.empty(); }
    // By uuid.
    const_iterator begin() const { return _entities.begin(); }
    const_iterator end() const { return _entities.end(); }

private:
    std::vector<std::shared_ptr<T>> _entities;
};

} // namespace quor
