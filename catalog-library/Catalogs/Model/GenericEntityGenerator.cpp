#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include "catalog-library/CatalogLog.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quor {

std::string GenericEntity::key() const {
    return category.value_or(std::string()) + ":" + reference;
}

std::string GenericEntity::description() const {
    return fmt::format("GenericEntity(id_local: {}, uuid: {}, reference: {}, category: {}, data: {})",
                       id_local, uuid, reference, category ? *category : std::string("nil"), data);
}

bool GenericEntity::matches(const GenericEntity& other) const {
    return id_local == other.id_local && category == other.category && reference == other.reference;
}

std::optional<std::int64_t> GenericEntityTable::lastLocalId(Database& db) const {
    const auto exists =
        db.fetchValue<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                    StatementArguments{std::string(_name)});
    if (!exists)
        return std::nullopt;
    // Both names are constants of the writer's code (see GenericEntityTable), quoted as identifiers.
    // The column is qualified: SQLite would read an unknown unqualified "name" as a text literal and
    // answer no number instead of failing.
    const auto sql =
        fmt::format("SELECT MAX(t.{}) FROM {} AS t", quoteIdentifier(_primaryKey), quoteIdentifier(_name));
    return db.fetchValue<std::int64_t>(sql);
}

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t addBytes(std::uint64_t hash, std::string_view text) noexcept {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnvPrime;
    }
    return hash;
}

// The 32-bit tag of the key text "<category>:<reference>": FNV-1a over its bytes, folded. The parts
// hash as the text they make, so that a look-up needs no new text.
std::uint32_t keyTag(std::string_view category, std::string_view reference) noexcept {
    const auto hash = addBytes(addBytes(addBytes(kFnvOffset, category), ":"), reference);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// Whether "<categoryA>:<referenceA>" and "<categoryB>:<referenceB>" are one text, wherever the colon
// between their parts falls.
bool sameKeyText(std::string_view categoryA, std::string_view referenceA, std::string_view categoryB,
                 std::string_view referenceB) noexcept {
    if (categoryA.size() + referenceA.size() != categoryB.size() + referenceB.size())
        return false;
    if (categoryA.size() == categoryB.size())
        return categoryA == categoryB && referenceA == referenceB;
    if (categoryA.size() > categoryB.size()) {
        std::swap(categoryA, categoryB);
        std::swap(referenceA, referenceB);
    }
    // The longer category holds the shorter one, its colon, and the head of the other's reference,
    // whose colon then stands where the longer key's own one does.
    const auto length = categoryA.size();
    if (categoryB.substr(0, length) != categoryA || categoryB[length] != ':')
        return false;
    const auto head = categoryB.substr(length + 1);
    return referenceA.substr(0, head.size()) == head && referenceA[head.size()] == ':' &&
           referenceA.substr(head.size() + 1) == referenceB;
}

int upperHexDigit(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 16 bytes of a canonical UUID text (8-4-4-4-12 upper-case hexadecimal digits, as uuidString
// writes it back); false for any other text, which is kept as it is given.
bool canonicalUuidBytes(std::string_view text, unsigned char (&bytes)[16]) noexcept {
    if (text.size() != 36)
        return false;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
            continue;
        }
        const int value = upperHexDigit(text[i]);
        if (value < 0)
            return false;
        if (digit % 2 == 0)
            bytes[digit / 2] = static_cast<unsigned char>(value << 4);
        else
            bytes[digit / 2] = static_cast<unsigned char>(bytes[digit / 2] | value);
        ++digit;
    }
    return true;
}

std::uint32_t textLength(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("entity texts too long");
    return static_cast<std::uint32_t>(size);
}

constexpr std::uint32_t kNoEntry = std::numeric_limits<std::uint32_t>::max();

enum EntryFlag : std::uint8_t {
    kHasCategory = 1,
    // The entry look-ups answer for its key; only the newest filing of a key can be.
    kFindable = 2,
    // Listed in its category: counted by entityCount, taken by a matching remove().
    kListed = 4,
    // The UUID is a text kept after the data, its length in the entry's UUID bytes.
    kUuidText = 8,
};

// One filing: an entity under one key. Its texts (the reference, the data, and a UUID that is not
// canonical) lie one after another in the store's text blocks; a canonical UUID is its 16 bytes, and
// the category is the index of its name. A released entry is not filed anywhere.
struct Entry {
    std::int64_t id = 0;
    const char* text = nullptr;
    unsigned char uuid[16] = {};
    std::uint32_t referenceLength = 0;
    std::uint32_t dataLength = 0;
    // The filing made before it under the same key text; in a released entry, the next released one.
    std::uint32_t older = kNoEntry;
    std::uint16_t category = 0;
    std::uint8_t flags = 0;

    std::string_view reference() const noexcept { return {text, referenceLength}; }
    std::string_view data() const noexcept { return {text + referenceLength, dataLength}; }
    std::string_view uuidText() const noexcept {
        std::uint32_t length = 0;
        std::memcpy(&length, uuid, sizeof length);
        return {text + referenceLength + dataLength, length};
    }
    bool alive() const noexcept { return (flags & (kFindable | kListed)) != 0; }
};
static_assert(sizeof(Entry) <= 48);

// The entries in blocks that never move, so that growing copies none and never holds two copies.
class EntryBlocks {
public:
    Entry& operator[](std::uint32_t index) noexcept { return _blocks[index >> kShift][index & kMask]; }
    const Entry& operator[](std::uint32_t index) const noexcept {
        return _blocks[index >> kShift][index & kMask];
    }
    // A fresh entry: a released one, else a new one.
    std::uint32_t take() {
        if (_released != kNoEntry) {
            const auto index = _released;
            _released = (*this)[index].older;
            (*this)[index] = Entry();
            return index;
        }
        if (_size == kNoEntry)
            throw std::length_error("too many entities");
        if ((_size & kMask) == 0)
            _blocks.push_back(std::make_unique<Entry[]>(kMask + 1));
        return _size++;
    }
    void release(std::uint32_t index) noexcept {
        (*this)[index].flags = 0;
        (*this)[index].older = _released;
        _released = index;
    }

private:
    static constexpr std::uint32_t kShift = 12;
    static constexpr std::uint32_t kMask = (1u << kShift) - 1;
    std::vector<std::unique_ptr<Entry[]>> _blocks;
    std::uint32_t _size = 0;
    std::uint32_t _released = kNoEntry;
};

// Texts that never move, appended into blocks of 64 KiB (a long one gets a block of its own). A
// released entry's texts stay: a task's filings are taken back only when it fails.
class TextBlocks {
public:
    // The three texts one after another.
    const char* keep(std::string_view first, std::string_view second, std::string_view third) {
        const std::size_t size = first.size() + second.size() + third.size();
        if (size == 0)
            return "";
        char* at = nullptr;
        if (size > kBlockSize / 8) {
            _blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            at = _blocks.back().get();
        } else {
            if (size > _left) {
                _blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
                _free = _blocks.back().get();
                _left = kBlockSize;
            }
            at = _free;
            _free += size;
            _left -= size;
        }
        // An empty view may hold no pointer at all, which memcpy must not be given.
        char* end = at;
        for (std::string_view text : {first, second, third}) {
            if (!text.empty())
                std::memcpy(end, text.data(), text.size());
            end += text.size();
        }
        return at;
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> _blocks;
    char* _free = nullptr;
    std::size_t _left = 0;
};

// The look-up: per key text the newest entry filed under it, in an open-addressed table (linear
// probing) of slots that keep the key's tag beside the entry, so that probing passes over other keys
// without reading their entries. Equal tags are told apart by the entries' texts.
class KeyTable {
public:
    struct Slot {
        std::uint32_t entry = kNoEntry;
        std::uint32_t tag = 0;
    };
    static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

    // The slot whose entry `sameKey` accepts among those of the tag; npos when none.
    template <class SameKey>
    std::size_t find(std::uint32_t tag, const SameKey& sameKey) const {
        if (_slots.empty())
            return npos;
        for (std::size_t i = home(tag);; i = (i + 1) & mask()) {
            const auto& slot = _slots[i];
            if (slot.entry == kNoEntry)
                return npos;
            if (slot.tag == tag && sameKey(slot.entry))
                return i;
        }
    }
    Slot& operator[](std::size_t index) noexcept { return _slots[index]; }
    const Slot& operator[](std::size_t index) const noexcept { return _slots[index]; }
    // Room for one more key: the table grows before it is three-quarters full.
    void reserveOne() {
        if ((_used + 1) * 4 <= _slots.size() * 3)
            return;
        if (_bits >= 31)
            throw std::length_error("too many entity keys");
        std::vector<Slot> old(std::size_t(1) << (_slots.empty() ? kFirstBits : _bits + 1));
        old.swap(_slots);
        _bits = static_cast<unsigned>(std::countr_zero(_slots.size()));
        for (const auto& slot : old) {
            if (slot.entry != kNoEntry)
                place(slot);
        }
    }
    // Adds a key that is not in the table, after reserveOne().
    void insert(std::uint32_t tag, std::uint32_t entry) noexcept {
        place(Slot{entry, tag});
        ++_used;
    }
    // Empties the slot, moving back the slots after it that their probing would no longer reach.
    void erase(std::size_t hole) noexcept {
        for (std::size_t next = (hole + 1) & mask();; next = (next + 1) & mask()) {
            const auto slot = _slots[next];
            if (slot.entry == kNoEntry)
                break;
            if (((next - home(slot.tag)) & mask()) >= ((next - hole) & mask())) {
                _slots[hole] = slot;
                hole = next;
            }
        }
        _slots[hole] = Slot{};
        --_used;
    }

private:
    static constexpr unsigned kFirstBits = 6;
    std::size_t mask() const noexcept { return _slots.size() - 1; }
    // Fibonacci hashing of the tag: its top bits after the multiplication.
    std::size_t home(std::uint32_t tag) const noexcept {
        return static_cast<std::uint32_t>(tag * 0x9E3779B1u) >> (32 - _bits);
    }
    void place(Slot slot) noexcept {
        std::size_t i = home(slot.tag);
        while (_slots[i].entry != kNoEntry)
            i = (i + 1) & mask();
        _slots[i] = slot;
    }

    std::vector<Slot> _slots;
    unsigned _bits = 0;
    std::size_t _used = 0;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

struct Category {
    std::string name;
    // The last identifier handed out or seeded, when `counted`.
    std::int64_t count = 0;
    bool counted = false;
    // Whether anything was ever listed in it (categoryCount), and how many filings are now.
    bool listing = false;
    std::size_t listed = 0;
};

// What a filing keeps of an entity, made before the lock is taken.
struct Filing {
    // `bytes`, when given, are those the entity's canonical UUID text was written from: nothing to
    // read back from the text.
    explicit Filing(const GenericEntity& entity, const unsigned char (*bytes)[16] = nullptr)
        : category(entity.category ? std::string_view(*entity.category) : std::string_view()),
          hasCategory(entity.category.has_value()), reference(entity.reference), data(entity.data),
          uuidAsText(!bytes && !canonicalUuidBytes(entity.uuid, uuid)),
          uuidText(uuidAsText ? std::string_view(entity.uuid) : std::string_view()),
          tag(keyTag(category, reference)) {
        if (bytes)
            std::memcpy(uuid, *bytes, sizeof uuid);
        textLength(reference.size());
        textLength(data.size());
        textLength(uuidText.size());
    }

    std::string_view category;
    bool hasCategory;
    std::string_view reference;
    std::string_view data;
    unsigned char uuid[16] = {};
    bool uuidAsText;
    std::string_view uuidText;
    std::uint32_t tag;
};

} // namespace

// Identities kept compactly, since a conversion files a few per photo: a category is an index into
// the table of names, an entity a entry of fixed size with its texts in blocks, and the look-up an
// open-addressed table of entry numbers. The filings of one key text form a chain through the
// entries, newest first: the newest answers look-ups until it is removed or replaced, and each one
// stays listed in its category (entityCount, remove()) until a remove() matching it takes it.
struct GenericEntityGenerator::Store {
    std::vector<Category> categories;
    std::unordered_map<std::string, std::uint16_t, NameHash, std::equal_to<>> categoryIndexes;
    std::size_t listingCategories = 0;
    EntryBlocks entries;
    TextBlocks texts;
    KeyTable lookup;
    std::int64_t unlabelledCount = 0;

    const Category* category(std::string_view name) const {
        const auto found = categoryIndexes.find(name);
        return found == categoryIndexes.end() ? nullptr : &categories[found->second];
    }
    std::uint16_t categoryIndex(std::string_view name) {
        if (const auto found = categoryIndexes.find(name); found != categoryIndexes.end())
            return found->second;
        if (categories.size() > std::numeric_limits<std::uint16_t>::max())
            throw std::length_error("too many entity categories");
        const auto index = static_cast<std::uint16_t>(categories.size());
        categories.push_back(Category{std::string(name)});
        try {
            categoryIndexes.emplace(std::string(name), index);
        } catch (...) {
            categories.pop_back();
            throw;
        }
        return index;
    }
    // The category's next identifier.
    static std::int64_t count(Category& category) {
        if (!category.counted) {
            category.counted = true;
            category.count = 0; // from 0 when absent
        }
        return ++category.count;
    }
    std::string_view categoryName(const Entry& entry) const { return categories[entry.category].name; }

    std::size_t findKey(std::uint32_t tag, std::string_view category, std::string_view reference) const {
        return lookup.find(tag, [&](std::uint32_t index) {
            const auto& entry = entries[index];
            return sameKeyText(categoryName(entry), entry.reference(), category, reference);
        });
    }

    // Files the entity, with the category's next identifier when `id` is absent; its identifier.
    std::int64_t file(const Filing& filing, std::optional<std::int64_t> id) {
        // What may fail comes first, so that a failure files nothing.
        const auto categoryAt = categoryIndex(filing.category);
        lookup.reserveOne();
        const char* text = texts.keep(filing.reference, filing.data, filing.uuidText);
        const auto index = entries.take();
        auto& category = categories[categoryAt];
        auto& entry = entries[index];
        entry.id = id ? *id : count(category);
        entry.text = text;
        entry.referenceLength = static_cast<std::uint32_t>(filing.reference.size());
        entry.dataLength = static_cast<std::uint32_t>(filing.data.size());
        if (filing.uuidAsText) {
            const auto length = static_cast<std::uint32_t>(filing.uuidText.size());
            std::memcpy(entry.uuid, &length, sizeof length);
        } else {
            std::memcpy(entry.uuid, filing.uuid, sizeof entry.uuid);
        }
        entry.category = categoryAt;
        entry.flags =
            static_cast<std::uint8_t>(kFindable | kListed | (filing.hasCategory ? kHasCategory : 0) |
                                      (filing.uuidAsText ? kUuidText : 0));
        if (!category.listing) {
            category.listing = true;
            ++listingCategories;
        }
        ++category.listed;

        const auto slot = findKey(filing.tag, filing.category, filing.reference);
        if (slot == KeyTable::npos) {
            lookup.insert(filing.tag, index);
            return entry.id;
        }
        // The newer filing replaces the older one in look-ups; the older stays while it is listed.
        const auto replaced = lookup[slot].entry;
        auto& older = entries[replaced];
        older.flags &= static_cast<std::uint8_t>(~kFindable);
        if (older.alive()) {
            entry.older = replaced;
        } else {
            entry.older = older.older;
            entries.release(replaced);
        }
        lookup[slot].entry = index;
        return entry.id;
    }

    // As GenericEntity::matches: equal id_local, category and reference.
    bool matches(const Entry& entry, const GenericEntity& entity) const {
        const bool hasCategory = (entry.flags & kHasCategory) != 0;
        return entry.id == entity.id_local && hasCategory == entity.category.has_value() &&
               (!hasCategory || categoryName(entry) == *entity.category) &&
               entry.reference() == entity.reference;
    }

    GenericEntity answer(const Entry& entry) const {
        GenericEntity entity;
        entity.id_local = entry.id;
        if (entry.flags & kUuidText)
            entity.uuid = entry.uuidText();
        else
            entity.uuid = uuidString(entry.uuid);
        entity.reference = entry.reference();
        if (entry.flags & kHasCategory)
            entity.category = std::string(categoryName(entry));
        entity.data = entry.data();
        return entity;
    }
};

GenericEntityGenerator::GenericEntityGenerator() : _store(std::make_unique<Store>()) {}

GenericEntityGenerator::~GenericEntityGenerator() = default;

GenericEntityGenerator::GenericEntityGenerator(
    Database& db, const std::vector<const GenericEntityGeneratorProtocol*>& structure)
    : GenericEntityGenerator() {
    for (const auto* table : structure) {
        if (table != nullptr)
            seed(db, *table);
    }
}

GenericEntityGenerator::GenericEntityGenerator(Database& db, std::span<const GenericEntityTable> structure)
    : GenericEntityGenerator() {
    for (const auto& table : structure)
        seed(db, table);
}

void GenericEntityGenerator::seed(Database& db, const GenericEntityGeneratorProtocol& table) {
    if (!table.seedsIdentifiers())
        return;
    if (auto last = table.lastLocalId(db)) {
        auto& category = _store->categories[_store->categoryIndex(table.tableName())];
        category.counted = true;
        category.count = *last;
    }
}

std::optional<GenericEntity> GenericEntityGenerator::createEntity(const std::string& reference,
                                                                  const std::string& category,
                                                                  const std::optional<std::string>& data) {
    std::optional<GenericEntity> entity(std::in_place);
    unsigned char uuid[16];
    randomUUIDBytes(uuid);
    entity->uuid = uuidString(uuid);
    entity->reference = reference;
    entity->category = category;
    if (data)
        entity->data = *data;
    const Filing filing(*entity, &uuid);
    std::unique_lock lock(_mutex);
    entity->id_local = _store->file(filing, std::nullopt);
    return entity;
}

std::optional<GenericEntity>
GenericEntityGenerator::entity(const std::string& reference,
                               const std::optional<std::string>& category) const {
    const std::string_view name = category ? std::string_view(*category) : std::string_view();
    const auto tag = keyTag(name, reference);
    std::shared_lock lock(_mutex);
    const auto& store = *_store;
    const auto slot = store.findKey(tag, name, reference);
    if (slot == KeyTable::npos)
        return std::nullopt;
    const auto& entry = store.entries[store.lookup[slot].entry];
    if (!(entry.flags & kFindable))
        return std::nullopt;
    return store.answer(entry);
}

std::int64_t GenericEntityGenerator::nextLocalId(const std::string& category) {
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    return Store::count(store.categories[store.categoryIndex(category)]);
}

std::optional<GenericEntity> GenericEntityGenerator::entity(const CatalogEntityKey& key,
                                                            const std::string& category) const {
    return entity(key.reference(), category);
}

bool GenericEntityGenerator::remove(const GenericEntity& entity) {
    const std::string_view name = entity.category ? std::string_view(*entity.category) : std::string_view();
    const auto tag = keyTag(name, entity.reference);
    std::unique_lock lock(_mutex);
    auto& store = *_store;
    auto& entries = store.entries;
    // Every filing remove() may take lies in the chain of this key text.
    const auto slot = store.findKey(tag, name, entity.reference);
    if (slot == KeyTable::npos)
        return false;
    const auto head = store.lookup[slot].entry;
    // A later entity created under the same key keeps its entry.
    if ((entries[head].flags & kFindable) && store.matches(entries[head], entity))
        entries[head].flags &= static_cast<std::uint8_t>(~kFindable);
    bool removed = false;
    // The first listed filing of the category that matches; one filed without a category matches no
    // entity that has one.
    for (auto at = head, previous = kNoEntry; entity.category && at != kNoEntry;
         previous = at, at = entries[at].older) {
        auto& entry = entries[at];
        if (!(entry.flags & kListed) || !(entry.flags & kHasCategory) || entry.id != entity.id_local ||
            entry.reference() != entity.reference || store.categoryName(entry) != *entity.category)
            continue;
        entry.flags &= static_cast<std::uint8_t>(~kListed);
        --store.categories[entry.category].listed;
        removed = true;
        // An older filing is never findable: unlisted, it is gone.
        if (previous != kNoEntry) {
            entries[previous].older = entry.older;
            entries.release(at);
        }
        break;
    }
    if (!entries[head].alive()) {
        const auto older = entries[head].older;
        entries.release(head);
        if (older == kNoEntry)
            store.lookup.erase(slot);
        else
            store.lookup[slot].entry = older;
    }
    return removed;
}

GenericEntity GenericEntityGenerator::fileUnder(const GenericEntity& entity, const std::string& reference) {
    GenericEntity filed = entity;
    filed.reference = reference;
    const Filing filing(filed);
    std::unique_lock lock(_mutex);
    _store->file(filing, filed.id_local);
    return filed;
}

std::optional<std::int64_t> GenericEntityGenerator::lastId(const std::string& category) const {
    std::shared_lock lock(_mutex);
    const auto* found = _store->category(category);
    if (found == nullptr || !found->counted)
        return std::nullopt;
    return found->count;
}

void GenericEntityGenerator::reset() {
    std::unique_lock lock(_mutex);
    *_store = Store();
}

std::int64_t GenericEntityGenerator::nextUnlabelledId() {
    std::unique_lock lock(_mutex);
    return ++_store->unlabelledCount;
}

std::int64_t GenericEntityGenerator::currentUnlabelledId() const {
    std::shared_lock lock(_mutex);
    return _store->unlabelledCount;
}

std::size_t GenericEntityGenerator::categoryCount() const {
    std::shared_lock lock(_mutex);
    return _store->listingCategories;
}

std::size_t GenericEntityGenerator::entityCount(const std::string& category) const {
    std::shared_lock lock(_mutex);
    const auto* found = _store->category(category);
    return found == nullptr ? 0 : found->listed;
}

} // namespace quor
