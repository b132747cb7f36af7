#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "core/Streams/UTF8Validation.h"
#include "platform/PropertyList/PropertyList.h"

#include <vector>

namespace quor {

namespace {

void countValues(const PropertyValue& root) {
    // Iterative, so that a hostile tree cannot grow the stack; the reader bounds its depth anyway.
    std::size_t count = 0;
    std::vector<const PropertyValue*> pending{&root};
    while (!pending.empty()) {
        const PropertyValue* value = pending.back();
        pending.pop_back();
        if (++count > LuminarStateLimits::maxValues)
            throw StateCodingError(StateCodingError::Kind::limitExceeded, {},
                                   "The state holds more than " +
                                       std::to_string(LuminarStateLimits::maxValues) + " values");
        if (value->isArray()) {
            for (const PropertyValue& element : value->arrayValue())
                pending.push_back(&element);
        } else if (value->isDictionary()) {
            for (const auto& [key, element] : value->dictionaryValue())
                pending.push_back(&element);
        }
    }
}

// XML 1.0 allows tab, line feed, carriage return and the scalars from U+0020 on, except the
// surrogates (never valid UTF-8) and U+FFFE and U+FFFF.
bool isWritableXMLText(std::string_view text) {
    if (!isValidUTF8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
             static_cast<unsigned char>(text[i + 2]) == 0xBF))
            return false;
    }
    return true;
}

bool holdsOnlyWritableText(const PropertyValue& root) {
    std::vector<const PropertyValue*> pending{&root};
    while (!pending.empty()) {
        const PropertyValue* value = pending.back();
        pending.pop_back();
        if (value->isString() && !isWritableXMLText(value->stringValue()))
            return false;
        if (value->isArray()) {
            for (const PropertyValue& element : value->arrayValue())
                pending.push_back(&element);
        } else if (value->isDictionary()) {
            for (const auto& [key, element] : value->dictionaryValue()) {
                if (!isWritableXMLText(key))
                    return false;
                pending.push_back(&element);
            }
        }
    }
    return true;
}

} // namespace

PropertyValue readLuminarStateTree(std::string_view text, std::size_t maxSize) {
    if (text.size() > maxSize)
        throw StateCodingError(StateCodingError::Kind::limitExceeded, {},
                               "The state text is larger than " + std::to_string(maxSize) + " bytes");
    PropertyListLimits limits;
    limits.maxSize = maxSize;
    limits.maxDepth = LuminarStateLimits::maxNesting;
    PropertyValue tree = PropertyList::read(text, limits);
    countValues(tree);
    return tree;
}

std::string luminarStateXMLText(const PropertyValue& root, const std::string& unrepresentableReason) {
    try {
        if (!holdsOnlyWritableText(root))
            throw LuminarError::cannotWriteStateHistory(unrepresentableReason);
        const Bytes bytes = PropertyList::write(root, PropertyList::Format::xml);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (const Error& error) {
        throw LuminarError::cannotWriteStateHistory(error.errorDescription());
    }
}

} // namespace quor
