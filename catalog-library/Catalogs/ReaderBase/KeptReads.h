#pragma once

// What readers answer from the maps they keep after a read: a read fills a map by uuid once, under
// the reader's lock, and every later question is answered from it. A map not read yet is absent
// (std::optional), so that "nothing read" and "read, and empty" stay apart.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor::kept_reads {

// A copy of what is kept (a summary, a signature), taken under the reader's lock.
template <class Mutex, class Kept>
Kept copyOf(Mutex& mutex, const Kept& kept) {
    std::lock_guard lock(mutex);
    return kept;
}

// Keeps `made` unless something was kept meanwhile, and answers what is kept; with `keep` false
// (what was made is not the whole catalog: a read failed) `made` is answered and not kept.
template <class Mutex, class Kept, class Made>
Kept keepOnce(Mutex& mutex, Kept& kept, Made made, bool keep = true) {
    if (!keep)
        return Kept(std::move(made));
    std::lock_guard lock(mutex);
    if (!kept)
        kept = std::move(made);
    return kept;
}

// The values of a map in key order, as the list a capability answers (its elements may be
// pointers to a base of the map's values).
template <class List, class Map>
List valuesOf(const Map& map) {
    List list;
    list.reserve(map.size());
    for (const auto& entry : map)
        list.push_back(entry.second);
    return list;
}

// The values of a kept map as a list, taken under the reader's lock; nothing while nothing is kept.
template <class List, class Mutex, class Map>
std::optional<List> keptValuesOf(Mutex& mutex, const std::optional<Map>& map) {
    std::lock_guard lock(mutex);
    if (!map)
        return std::nullopt;
    return valuesOf<List>(*map);
}

// The list kept beside a kept map (the map's values in the order read), taken under the reader's
// lock; nothing while nothing is kept.
template <class Mutex, class Map, class List>
std::optional<List> keptList(Mutex& mutex, const std::optional<Map>& map, const List& list) {
    std::lock_guard lock(mutex);
    if (!map)
        return std::nullopt;
    return list;
}

// Whether one of the files of a kept map is managed (lies inside the catalog, which is then one more
// root to check); false while nothing is kept.
template <class Mutex, class Map>
bool anyManaged(Mutex& mutex, const std::optional<Map>& map) {
    std::lock_guard lock(mutex);
    if (map)
        for (const auto& entry : *map)
            if (!entry.second->fileIsReference())
                return true;
    return false;
}

// The value kept under `key`; a default one (null) when nothing is kept or the key is not there.
template <class Map, class Key>
typename Map::mapped_type valueIn(const std::optional<Map>& map, const Key& key) {
    if (!map)
        return {};
    const auto found = map->find(key);
    return found == map->end() ? typename Map::mapped_type{} : found->second;
}

// Whether something is kept (a map read, a summary), asked under the reader's lock.
template <class Mutex, class Kept>
bool isKept(Mutex& mutex, const Kept& kept) {
    std::lock_guard lock(mutex);
    return static_cast<bool>(kept);
}

// Runs `read` when nothing is kept yet. The lock is not held across the read, which takes it
// itself to keep what it read.
template <class Mutex, class Kept, class Read>
void readOnce(Mutex& mutex, const std::optional<Kept>& kept, Read&& read) {
    if (!isKept(mutex, kept))
        read();
}

// The value under `key`, reading first when nothing is kept yet.
template <class Mutex, class Map, class Key, class Read>
typename Map::mapped_type valueReadingOnce(Mutex& mutex, const std::optional<Map>& map, const Key& key,
                                           Read&& read) {
    readOnce(mutex, map, read);
    std::lock_guard lock(mutex);
    return valueIn(map, key);
}

// The value under `key` among what reads of single masters kept (`incremental`), else as
// valueReadingOnce finds it in the full map.
template <class Mutex, class Incremental, class Map, class Key, class Read>
typename Map::mapped_type valueReadingOnce(Mutex& mutex, const std::optional<Incremental>& incremental,
                                           const std::optional<Map>& map, const Key& key, Read&& read) {
    {
        std::lock_guard lock(mutex);
        if (auto found = valueIn(incremental, key))
            return found;
    }
    return valueReadingOnce(mutex, map, key, read);
}

// The list kept under `key` (the versions of one master) as the list a capability answers;
// nothing when the key is not there.
template <class List, class Map, class Key>
std::optional<List> listUnder(const Map& map, const Key& key) {
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return List(found->second.begin(), found->second.end());
}

// The list under `key` among what reads of single masters kept (`incremental`), taken under the
// reader's lock; nothing when they keep none for it.
template <class List, class Mutex, class Map, class Key>
std::optional<List> incrementalListUnder(Mutex& mutex, const std::optional<Map>& incremental,
                                         const Key& key) {
    std::lock_guard lock(mutex);
    if (!incremental)
        return std::nullopt;
    return listUnder<List>(*incremental, key);
}

// The versions of the masters among `masters` by uuid, from versions listed per master; the
// versions of any other master are left out, `reject` told of that master.
template <class Version, class Masters, class Reject>
std::map<std::string, std::shared_ptr<Version>>
versionsOfMasters(const std::map<std::string, std::vector<std::shared_ptr<Version>>>& perMaster,
                  const Masters& masters, Reject&& reject) {
    std::map<std::string, std::shared_ptr<Version>> byUuid;
    for (const auto& [master, versions] : perMaster) {
        if (masters.count(master) == 0) {
            reject(master);
            continue;
        }
        for (const auto& version : versions)
            byUuid[version->uuid()] = version;
    }
    return byUuid;
}

// The members of one group (an import session, a stack) in the group's order: the uuids the group
// lists, each looked up among `items`; a uuid without an item (or with a null one) is passed over.
template <class List, class Map>
List membersOf(const std::map<std::string, std::vector<std::string>>& groups, const Map& items,
               const std::string& group) {
    List list;
    const auto members = groups.find(group);
    if (members == groups.end())
        return list;
    for (const auto& uuid : members->second)
        if (const auto found = items.find(uuid); found != items.end() && found->second)
            list.push_back(found->second);
    return list;
}

// masters(restrictedTo) of a reader that keeps its masters in a list: from a kept list, those of its
// masters the uuids name (in the list's order); without one, a full read (`readAll`) when no uuids
// or none are named, else `readNamed(uuids)`, a read of those alone.
template <class List, class Kept, class ReadAll, class ReadNamed>
List restrictedMasters(const std::optional<Kept>& kept,
                       const std::optional<std::set<std::string>>& restrictedTo, ReadAll&& readAll,
                       ReadNamed&& readNamed) {
    if (kept && restrictedTo) {
        List list;
        for (const auto& master : *kept)
            if (restrictedTo->count(master->_uuid) > 0)
                list.push_back(master);
        return list;
    }
    if (kept || !restrictedTo || restrictedTo->empty())
        return readAll();
    return readNamed(*restrictedTo);
}

// The masters of a list that lie in no import session, in the list's order.
inline HasMasters::Masters withoutImportSession(const HasMasters::Masters& masters) {
    HasMasters::Masters list;
    for (const auto& master : masters)
        if (master && !master->importSessionUuid())
            list.push_back(master);
    return list;
}

// Tells the master target of each master of a kept list as a read tells it, each at its place in
// the list (0 for the first).
template <class List>
void replayToTarget(const std::shared_ptr<MasterTrigger>& target, const List& masters) {
    if (!target)
        return;
    const double count = static_cast<double>(masters.size());
    for (std::size_t index = 0; index < masters.size(); ++index)
        target->trigger(masters[index], static_cast<double>(index) / count);
}

} // namespace quor::kept_reads
