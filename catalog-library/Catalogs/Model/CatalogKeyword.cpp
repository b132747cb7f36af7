/*
 * Builds keyword values, checks raw type numbers, and gives keywords a log-style text and an
 * ordering by name.
 */
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"

#include "core/Utils/Extensions/TextOperations.h"

#include <utility>

namespace quor {

// The range is checked before the cast, so -1 and 5 give nothing and 0 to 4 a type. A new type
// needs the upper bound raised.
std::optional<CatalogKeywordType> catalog_keyword_type::fromRawValue(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<CatalogKeywordType>(rawValue);
}

CatalogKeyword::CatalogKeyword(std::int64_t id, std::string uuid, std::optional<std::string> name,
                               std::optional<std::int64_t> parent, std::optional<std::string> searchName,
                               bool isReferenced, std::optional<CatalogKeywordType> type)
    : _id(id), _uuid(std::move(uuid)), _name(std::move(name)), _parent(parent),
      _searchName(std::move(searchName)), _isReferenced(isReferenced), _type(type) {}

// The identifier is random, so two keywords made from the same id differ in uuid.
CatalogKeyword::CatalogKeyword(std::int64_t id)
    : CatalogKeyword(id, randomUUIDString(), std::nullopt, std::nullopt, std::nullopt, false, std::nullopt) {}

// A referenced keyword "Trees" with id 12 reads "Trees(*) [12]", an unreferenced one "Trees [12]".
std::string CatalogKeyword::description() const {
    std::string text = _name ? *_name : std::string("???");
    text += _isReferenced ? "(*) [" : " [";
    text += std::to_string(_id);
    text += "]";
    return text;
}

// Nameless keywords sort first and are equivalent to each other. Only names count, so a std::set
// using this order keeps one keyword per name.
bool CatalogKeyword::operator<(const CatalogKeyword& other) const {
    if (!_name)
        return other._name.has_value();
    if (!other._name)
        return false;
    return *_name < *other._name;
}

} // namespace quor
