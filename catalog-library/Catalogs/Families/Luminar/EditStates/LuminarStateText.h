#pragma once

// The XML property-list text of edit-state records, and the bounded reading of state files.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quor {

struct LuminarStateLimits {
    // State files are a few hundred kilobytes; anything far larger is not a state.
    static constexpr std::size_t maxStateSize = 32 * 1024 * 1024;
    static constexpr std::size_t maxCropInfoSize = 64 * 1024;
    static constexpr std::size_t maxNesting = 64;
    static constexpr std::size_t maxSubLayerDepth = 16;
    static constexpr std::size_t maxValues = 1'000'000;
};

// Parses the text of a state (or crop description) file into its tree, refusing texts larger than
// maxSize, nesting deeper than LuminarStateLimits::maxNesting or holding more than maxValues values.
// Throws StateCodingError (limitExceeded) or PropertyListError.
PropertyValue readLuminarStateTree(std::string_view text,
                                   std::size_t maxSize = LuminarStateLimits::maxStateSize);

// The XML text of an encoded record. Every failure becomes LuminarError::cannotWriteStateHistory
// whose reason is the failure's description; text that cannot be written as XML (invalid UTF-8,
// characters XML forbids) fails with unrepresentableReason, wrapped once more the same way.
std::string luminarStateXMLText(const PropertyValue& root, const std::string& unrepresentableReason);

// The same text for what an encoder holds, written without building the tree; the encoder starts
// over afterwards.
std::string luminarStateXMLText(PlistKeyedEncoder& encoder, const std::string& unrepresentableReason);

template <class Record>
std::string encodeLuminarStateText(const Record& record, const std::string& unrepresentableReason) {
    PlistKeyedEncoder encoder;
    try {
        encoder.encodeRecord(record);
    } catch (const Error& error) {
        throw LuminarError::cannotWriteStateHistory(error.errorDescription());
    }
    return luminarStateXMLText(encoder, unrepresentableReason);
}

template <class Record>
Record decodeLuminarStateText(std::string_view text, std::size_t maxSize = LuminarStateLimits::maxStateSize) {
    const PropertyValue tree = readLuminarStateTree(text, maxSize);
    return plistcoding::decodeRoot<Record>(tree);
}

} // namespace quor
