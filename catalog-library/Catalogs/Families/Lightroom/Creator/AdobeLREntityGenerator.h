#pragma once

// Row identities of a new Lightroom Classic catalog. Lightroom keeps `id_local` unique across all
// tables of a catalog and continues it from one stored counter (the variable
// "Adobe_entityIDCounter"); `id_global` is a UUID. The generator continues the counter of the copied
// template and remembers which identity it gave to which source object, under
// "<category>:<reference>", so that a later step finds the row an earlier one made. Rows no later
// step looks up (a version's satellite rows, say) take an unfiled identity: an export files only
// what it finds again, and keeps each filing small (its key text and the identity's bytes).
//
// One generator serves every task of an export, on many threads: creations and nextId() hold the
// lock alone, look-ups and currentId() share it.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

struct AdobeLREntity : public CatalogEntity {
    AdobeLREntity() = default;
    AdobeLREntity(std::int64_t id_local, std::string uuid, std::string reference,
                  std::optional<std::string> category)
        : id_local(id_local), uuid(std::move(uuid)), reference(std::move(reference)),
          category(std::move(category)) {}

    std::int64_t id_local = 0;
    // The row's id_global: canonical upper-case UUID text (8-4-4-4-12).
    std::string uuid;
    // The caller's key of the source object the row stands for.
    std::string reference;
    // The namespace of the reference; absent and empty file under the same key.
    std::optional<std::string> category;

    // "<category>:<reference>", the empty text standing for an absent category.
    std::string key() const;
    static std::string key(std::string_view reference, const std::optional<std::string>& category);

    bool operator==(const AdobeLREntity& other) const {
        return id_local == other.id_local && uuid == other.uuid && reference == other.reference &&
               category == other.category;
    }
};

class AdobeLREntityGenerator final : public CatalogEntityGenerator {
public:
    // `count` is the last identifier already used: the first one handed out is count + 1.
    explicit AdobeLREntityGenerator(std::int64_t count);
    ~AdobeLREntityGenerator() override;
    AdobeLREntityGenerator(const AdobeLREntityGenerator&) = delete;
    AdobeLREntityGenerator& operator=(const AdobeLREntityGenerator&) = delete;

    // Uses up one identifier, even when `reference` is absent (then nothing is made or filed). The
    // entity replaces whatever was filed under its key.
    std::optional<AdobeLREntity> createEntity(const std::optional<std::string>& reference,
                                              const std::optional<std::string>& category);
    std::optional<AdobeLREntity> createEntity(const std::optional<std::string>& reference) {
        return createEntity(reference, std::nullopt);
    }
    // An identifier and a UUID as createEntity() gives them, for a row that no later step looks up:
    // filed nowhere (lookups do not find it), with an empty reference and no category.
    AdobeLREntity createUnfiledEntity();
    // The entity most recently created under the key; creates nothing.
    std::optional<AdobeLREntity> lookupEntity(std::string_view reference,
                                              const std::optional<std::string>& category) const;
    std::optional<AdobeLREntity> lookupEntity(std::string_view reference) const {
        return lookupEntity(reference, std::nullopt);
    }
    // Takes back the filing of `entity` (a task that made it and failed): its key finds nothing any
    // more, unless a later entity took the key over, which stays. True when the filing was this
    // entity's. Its identifier is never handed out again.
    bool remove(const AdobeLREntity& entity);

    // A new identifier that belongs to no entity.
    std::int64_t nextId() override;
    // The last identifier handed out.
    std::int64_t currentId() const override;

private:
    // What a filing keeps beside its key: the category is the key's first `categorySize` bytes
    // (absent when `hasCategory` is false), the reference what follows the colon after it.
    struct Filed {
        std::int64_t id_local = 0;
        std::uint32_t categorySize = 0;
        bool hasCategory = false;
        unsigned char uuid[16] = {};
    };

    // A copy of the key in the generator's key blocks, which live as long as the generator.
    std::string_view storedKey(std::string_view key);

    std::int64_t _count;
    std::unordered_map<std::string_view, Filed> _lookup;
    std::vector<std::unique_ptr<char[]>> _keyBlocks;
    std::size_t _keyBlockFree = 0;
    char* _keyBlockNext = nullptr;
    mutable std::shared_mutex _mutex;
};

} // namespace quor
