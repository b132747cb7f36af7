/*
 * Parses state text into a property tree within fixed bounds, and turns records back into XML
 * text. Reading checks the size first, hands the parser the size and depth limits, then counts the
 * values of the finished tree. Both writing overloads report a caught Error as
 * LuminarError::cannotWriteStateHistory and give the same doubly wrapped message for unwritable
 * text; one inspects the tree beforehand, the other goes by the encoder's empty result.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "platform/PropertyList/PropertyList.h"

#include <vector>

namespace quor {

namespace {

// Counts the root, array elements and dictionary values, but not keys: a dictionary holding one
// array of two numbers counts as 4. Exactly maxValues passes; one more throws.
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

// Keys are tested as well as string values, because both end up as text in the XML.
bool holdsOnlyWritableText(const PropertyValue& root) {
    std::vector<const PropertyValue*> pending{&root};
    while (!pending.empty()) {
        const PropertyValue* value = pending.back();
        pending.pop_back();
        if (value->isString() && !plistcoding::isWritableXMLText(value->stringValue()))
            return false;
        if (value->isArray()) {
            for (const PropertyValue& element : value->arrayValue())
                pending.push_back(&element);
        } else if (value->isDictionary()) {
            for (const auto& [key, element] : value->dictionaryValue()) {
                if (!plistcoding::isWritableXMLText(key))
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
    // The limits set above bound size and depth only, so the number of values is checked on the
    // parsed tree.
    countValues(tree);
    return tree;
}

std::string luminarStateXMLText(const PropertyValue& root, const std::string& unrepresentableReason) {
    try {
        // The handler below catches this throw and wraps its description a second time; moving the
        // check out of the try would change the message.
        if (!holdsOnlyWritableText(root))
            throw LuminarError::cannotWriteStateHistory(unrepresentableReason);
        const Bytes bytes = PropertyList::write(root, PropertyList::Format::xml);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (const Error& error) {
        throw LuminarError::cannotWriteStateHistory(error.errorDescription());
    }
}

std::string luminarStateXMLText(PlistKeyedEncoder& encoder, const std::string& unrepresentableReason) {
    std::optional<std::string> text;
    try {
        text = encoder.finishXML();
    } catch (const Error& error) {
        throw LuminarError::cannotWriteStateHistory(error.errorDescription());
    }
    // This throw stands outside the try, so the second wrapping is done by hand to match the tree
    // overload.
    if (!text)
        throw LuminarError::cannotWriteStateHistory(
            LuminarError::cannotWriteStateHistory(unrepresentableReason).errorDescription());
    return std::move(*text);
}

} // namespace quor
