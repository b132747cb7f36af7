/*
 * Builds the Luminar errors and their localized text. Each factory goes through the private
 * constructor, which renders the description once for the base class and keeps the code and the
 * reason. errorDescription() renders again from those two values. Both use describe(), which takes
 * its key and translators' note from one table indexed by the code's number.
 */
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"

#include <array>

namespace quor {

namespace {

// Both views point at string literals, which live as long as the program, so they can be handed
// out without a copy.
struct DescriptionEntry {
    std::string_view key;
    std::string_view comment;
};

// In the order of LuminarError::Code.
constexpr std::array<DescriptionEntry, 4> kDescriptions{{
    {"LuminarError.cannotReadPreviewCache.localizedDescription",
     "Error thrown when reading the cache of previews failed because of an error. Takes 1 %@ parameter that "
     "is the reason of the error. It is assumed that the error contains the punctuation."},
    {"LuminarError.cannotWriteStateHistory.localizedDescription",
     "Error thrown when the state history cannot be written because of an error. Takes 1 %@ parameter that "
     "is the reason of the error. It is assumed that the error contains the punctuation."},
    {"LuminarError.inconsistentDatabaseContent.localizedDescription",
     "Error thrown when a inconsistency in the database was encountered. Takes 1 %@ parameter that is the "
     "reason of the error. It is assumed that the error contains the punctuation."},
    {"LuminarError.unsupportedDatabaseVersion.localizedDescription",
     "Error thrown when a the accessed database has the wrong version."},
}};

} // namespace

// The base is initialised before the members, so describe() reads `reason` before it is moved
// from.
LuminarError::LuminarError(Code code, std::optional<std::string> reason)
    : Error(describe(code, reason)), _code(code), _reason(std::move(reason)) {}

LuminarError LuminarError::cannotReadPreviewCache(std::string reason) {
    return LuminarError(Code::cannotReadPreviewCache, std::move(reason));
}

LuminarError LuminarError::cannotWriteStateHistory(std::string reason) {
    return LuminarError(Code::cannotWriteStateHistory, std::move(reason));
}

LuminarError LuminarError::inconsistentDatabaseContent(std::string reason) {
    return LuminarError(Code::inconsistentDatabaseContent, std::move(reason));
}

// Carries no reason, so describe() returns the looked-up text without filling it.
LuminarError LuminarError::unsupportedDatabaseVersion() {
    return LuminarError(Code::unsupportedDatabaseVersion, std::nullopt);
}

// The code's number is the index: 2 gives the inconsistentDatabaseContent entry. A number outside
// 0 to 3 makes at() throw std::out_of_range.
std::string_view LuminarError::descriptionKey(Code code) {
    return kDescriptions.at(static_cast<std::size_t>(code)).key;
}

std::string_view LuminarError::descriptionComment(Code code) {
    return kDescriptions.at(static_cast<std::size_t>(code)).comment;
}

std::string LuminarError::describe(Code code, const std::optional<std::string>& reason) {
    const auto text = localized(descriptionKey(code), descriptionComment(code));
    // The reason goes in as it is: a "%@" inside it is not filled again.
    return reason ? formatLocalized(text, *reason) : text;
}

std::string LuminarError::errorDescription() const {
    return describe(_code, _reason);
}

} // namespace quor
