/*
 * Converts collection types to and from their creationId texts and formats albums and folders for
 * output. Both directions use the same three constants, so a type turned into text and back is
 * unchanged.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"

namespace quor {

namespace {
constexpr std::string_view collectionText = "com.adobe.ag.library.collection";
constexpr std::string_view collectionSetText = "com.adobe.ag.library.group";
constexpr std::string_view smartCollectionText = "com.adobe.ag.library.smart_collection";
} // namespace

std::string_view lr_collection_type::rawValue(LRCollectionType type) {
    switch (type) {
    case LRCollectionType::Collection:
        return collectionText;
    case LRCollectionType::CollectionSet:
        return collectionSetText;
    case LRCollectionType::SmartCollection:
        return smartCollectionText;
    }
    // Reached only if type holds a value outside the three enumerators, which then counts as an
    // ordinary collection.
    return collectionText;
}

std::optional<LRCollectionType> lr_collection_type::fromRawValue(std::string_view text) {
    if (text == collectionText)
        return LRCollectionType::Collection;
    if (text == collectionSetText)
        return LRCollectionType::CollectionSet;
    if (text == smartCollectionText)
        return LRCollectionType::SmartCollection;
    // No fallback in this direction: the caller must handle an unknown text itself.
    return std::nullopt;
}

std::string LightroomAlbumDefinition::description() const {
    // An album without a parent set prints unspecified as its parentUuid.
    return "Lightroom Collection '" + _name + "' : uuid=" + _uuid +
           ", parentUuid=" + _parentUuid.value_or("unspecified");
}

std::string LightroomOrganizationFolder::description() const {
    return "Lightroom CollectionSet '" + _name + "' : uuid=" + _uuid;
}

} // namespace quor
