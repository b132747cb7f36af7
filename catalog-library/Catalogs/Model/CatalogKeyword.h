#pragma once

// One keyword of a catalog, as a reader collects it: a flat value naming its parent by identifier.
// The hierarchy is rebuilt from these values by KeywordManager.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quor {

// What a keyword stands for; the raw values are stored by readers.
enum class CatalogKeywordType : int { none = 0, person = 1, place = 2, event = 3, folder = 4 };

namespace catalog_keyword_type {
// The case with that raw value; nothing for any other value.
std::optional<CatalogKeywordType> fromRawValue(std::int64_t rawValue);
} // namespace catalog_keyword_type

// Made with all its fields at once and never changed. Identity, equality and hashing use the UUID
// text alone, so a set holds one keyword per UUID text.
class CatalogKeyword : public CatalogObject {
public:
    CatalogKeyword(std::int64_t id, std::string uuid, std::optional<std::string> name,
                   std::optional<std::int64_t> parent, std::optional<std::string> searchName,
                   bool isReferenced, std::optional<CatalogKeywordType> type);
    // A keyword with that identifier, a fresh random UUID text and nothing else.
    explicit CatalogKeyword(std::int64_t id);

    std::int64_t id() const { return _id; }
    std::string uuid() const override { return _uuid; }
    const std::optional<std::string>& name() const { return _name; }
    // The identifier of the parent keyword; absent at the top level.
    std::optional<std::int64_t> parent() const { return _parent; }
    // The catalog's search text, carried along unchanged.
    const std::optional<std::string>& searchName() const { return _searchName; }
    // Images of the catalog refer to the keyword.
    bool isReferenced() const { return _isReferenced; }
    std::optional<CatalogKeywordType> type() const { return _type; }

    // "Travel(*) [12]" for a referenced keyword, "Travel [12]" otherwise; "???" stands for no name.
    std::string description() const;

    bool operator==(const CatalogKeyword& other) const { return _uuid == other._uuid; }
    // By name: no name before any name; equal names (or two without) are not ordered.
    bool operator<(const CatalogKeyword& other) const;

private:
    std::int64_t _id;
    std::string _uuid;
    std::optional<std::string> _name;
    std::optional<std::int64_t> _parent;
    std::optional<std::string> _searchName;
    bool _isReferenced;
    std::optional<CatalogKeywordType> _type;
};

struct CatalogKeywordHash {
    std::size_t operator()(const CatalogKeyword& keyword) const {
        return std::hash<std::string>()(keyword.uuid());
    }
};

} // namespace quor
