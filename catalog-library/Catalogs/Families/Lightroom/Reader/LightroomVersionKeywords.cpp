/*
 * Stores and finds keyword ids by version uuid, using linear probing over a table of entry
 * indexes. assign() appends to the shared text and lists, while the slots hold only indexes and
 * can be rebuilt from the entries whenever the table grows. Lookups rely on the table being a
 * power of two in size and never full.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionKeywords.h"

#include <functional>

namespace quor {

void LightroomVersionKeywords::reserve(std::size_t count, std::size_t uuidSize) {
    _entries.reserve(count);
    _tags.reserve(count);
    _uuids.reserve(count * uuidSize);
    std::size_t slots = 16;
    // Finds the smallest doubling whose three quarters hold the count: 13 entries exceed the 12
    // allowed in 16 slots, so 32 are taken.
    while (slots / 4 * 3 < count)
        slots *= 2;
    if (slots > _slots.size()) {
        _slots.assign(slots, noEntry);
        // A slot depends on the table size, so every entry is placed anew.
        for (std::uint32_t index = 0; index < _entries.size(); ++index)
            _slots[slotOf(uuidOf(_entries[index]))] = index;
    }
}

void LightroomVersionKeywords::clear() {
    _uuids.clear();
    _tags.clear();
    _entries.clear();
    _slots.clear();
}

std::size_t LightroomVersionKeywords::slotOf(std::string_view uuid) const {
    // Works as a mask only for a non-empty power of two, hence the checks in find() and assign().
    // The free quarter guarantees that the probe ends.
    const std::size_t mask = _slots.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(uuid)&mask;; slot = (slot + 1) & mask) {
        const std::uint32_t index = _slots[slot];
        if (index == noEntry || uuidOf(_entries[index]) == uuid)
            return slot;
    }
}

void LightroomVersionKeywords::grow() {
    _slots.assign(_slots.empty() ? 16 : _slots.size() * 2, noEntry);
    for (std::uint32_t index = 0; index < _entries.size(); ++index)
        _slots[slotOf(uuidOf(_entries[index]))] = index;
}

void LightroomVersionKeywords::assign(std::string_view uuid, std::span<const std::int64_t> tags) {
    // Must run before slotOf, since growing moves the slots. With 16 slots the 13th entry doubles
    // the table (52 > 48); an empty table grows to 16.
    if ((_entries.size() + 1) * 4 > _slots.size() * 3)
        grow();
    const std::size_t slot = slotOf(uuid);
    // Taken before the insert, while the size is still the start of the new ids.
    const auto tagOffset = static_cast<std::uint32_t>(_tags.size());
    _tags.insert(_tags.end(), tags.begin(), tags.end());
    const auto tagCount = static_cast<std::uint32_t>(tags.size());
    if (_slots[slot] != noEntry) {
        // The ids the entry had stay in the list unused: a uuid read twice is rare.
        Entry& entry = _entries[_slots[slot]];
        entry.tagOffset = tagOffset;
        entry.tagCount = tagCount;
        return;
    }
    _slots[slot] = static_cast<std::uint32_t>(_entries.size());
    _entries.push_back(Entry{static_cast<std::uint32_t>(_uuids.size()),
                             static_cast<std::uint32_t>(uuid.size()), tagOffset, tagCount});
    _uuids.append(uuid);
}

void LightroomVersionKeywords::merge(const LightroomVersionKeywords& later) {
    for (const Entry& entry : later._entries)
        assign(later.uuidOf(entry),
               std::span<const std::int64_t>(later._tags.data() + entry.tagOffset, entry.tagCount));
}

std::optional<std::span<const std::int64_t>> LightroomVersionKeywords::find(std::string_view uuid) const {
    if (_slots.empty())
        return std::nullopt;
    const std::uint32_t index = _slots[slotOf(uuid)];
    if (index == noEntry)
        return std::nullopt;
    const Entry& entry = _entries[index];
    return std::span<const std::int64_t>(_tags.data() + entry.tagOffset, entry.tagCount);
}

} // namespace quor
