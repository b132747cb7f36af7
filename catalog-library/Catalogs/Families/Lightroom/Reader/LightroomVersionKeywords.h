#pragma once

// The keyword ids of each version a read met, by the version's uuid. A catalog of a million versions
// holds a million entries, so the table keeps every uuid in one text, every id in one list and each
// entry as four numbers, found through an open-addressed index: a hash map of strings to vectors
// cost three allocations per version.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class LightroomVersionKeywords {
public:
    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    // Room for `count` versions of uuids about `uuidSize` long, each with about one keyword.
    void reserve(std::size_t count, std::size_t uuidSize);
    void clear();

    // Sets the ids of `uuid`, replacing those an earlier read gave it. An empty list is kept too: the
    // version was read and has no keyword.
    void assign(std::string_view uuid, std::span<const std::int64_t> tags);
    // Takes every entry of `later` over, its lists replacing those of the same uuids here.
    void merge(const LightroomVersionKeywords& later);
    // The ids of `uuid`, in the order they were given; nothing for a version never read. The span
    // lives until the next change.
    std::optional<std::span<const std::int64_t>> find(std::string_view uuid) const;

private:
    struct Entry {
        std::uint32_t uuidOffset;
        std::uint32_t uuidSize;
        std::uint32_t tagOffset;
        std::uint32_t tagCount;
    };
    static constexpr std::uint32_t noEntry = UINT32_MAX;

    std::string_view uuidOf(const Entry& entry) const {
        return std::string_view(_uuids).substr(entry.uuidOffset, entry.uuidSize);
    }
    // The slot holding `uuid`, or the empty slot where it goes.
    std::size_t slotOf(std::string_view uuid) const;
    void grow();

    std::string _uuids;
    std::vector<std::int64_t> _tags;
    std::vector<Entry> _entries;
    // Entry indexes; noEntry marks a free slot. A power of two in size, at most 3/4 full.
    std::vector<std::uint32_t> _slots;
};

} // namespace quor
