/*
 * Gives each error its name, string-table key and text from a single table indexed by the numeric
 * value of its code. The factory functions pass a code, with a detail for the first three cases,
 * to the private constructor, which composes the message for the base class and stores both
 * values. A later request for the description composes the text again from those stored values.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneError.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"

#include <array>
#include <utility>

namespace quor {

namespace {

// The views point at string literals, so descriptionKey() and toString() can return them without
// anyone owning the text.
struct DescriptionEntry {
    std::string_view name;
    std::string_view key;
    std::string_view comment;
};

// In the order of CaptureOneError::Code.
constexpr std::array<DescriptionEntry, CaptureOneError::caseCount> kDescriptions{{
    {"malformedAdjustmentsInDB", "CaptureOneError.malformedAdjustmentsInDB.localizedDescription",
     "Error thrown when a malformed adjustement has been detected in the Database. Takes 1 %@ argument that "
     "is the detail of the error."},
    {"unsupportedAdjustmentsSetting", "CaptureOneError.unsupportedAdjustmentsSetting.localizedDescription",
     "Error thrown when a specific adjustment parameter is unsupported. Takes 1 %@ argument that is the "
     "detail of the error."},
    {"missingData", "CaptureOneError.missingData.localizedDescription",
     "Error thrown when some missing data has been detected. Takes 1 %@ argument that is the detail of the "
     "error."},
    {"unrecognizedDBVersion", "CaptureOneError.unrecognizedDBVersion.localizedDescription",
     "Error thrown when the DB version is unrecognized."},
    {"noAdjustmentsInDB", "CaptureOneError.noAdjustmentsInDB.localizedDescription",
     "Error thrown when no adjustments were found in the DB."},
    {"failedToInitialize", "CaptureOneError.failedToInitialize.localizedDescription",
     "Error thrown when the C1 reader failed to be initialized."},
}};

// The code's value is the index: missingData is 2 and takes the third entry. A case inserted in
// the enum therefore needs its entry at the same position in the table. at() throws
// std::out_of_range for a value cast from outside the list.
const DescriptionEntry& entry(CaptureOneError::Code code) {
    return kDescriptions.at(static_cast<std::size_t>(code));
}

// Whether the text is formatted depends on the payload being present, not on its content: an empty
// detail still goes through formatLocalized, while a case without one returns the looked-up text
// as it is.
std::string describe(CaptureOneError::Code code, const std::optional<std::string>& payload) {
    const auto& description = entry(code);
    auto text = localized(description.key, description.comment);
    return payload ? formatLocalized(text, *payload) : text;
}

} // namespace

// The base class is initialized before the members, so describe() reads the payload while it is
// still whole; only afterwards is it moved into _payload.
CaptureOneError::CaptureOneError(Code code, std::optional<std::string> payload)
    : Error(describe(code, payload)), _code(code), _payload(std::move(payload)) {}

CaptureOneError CaptureOneError::malformedAdjustmentsInDB(std::string detail) {
    return CaptureOneError(Code::malformedAdjustmentsInDB, std::move(detail));
}

CaptureOneError CaptureOneError::unsupportedAdjustmentsSetting(std::string detail) {
    return CaptureOneError(Code::unsupportedAdjustmentsSetting, std::move(detail));
}

CaptureOneError CaptureOneError::missingData(std::string localizedDetail) {
    return CaptureOneError(Code::missingData, std::move(localizedDetail));
}

CaptureOneError CaptureOneError::unrecognizedDBVersion() {
    return CaptureOneError(Code::unrecognizedDBVersion, std::nullopt);
}

CaptureOneError CaptureOneError::noAdjustmentsInDB() {
    return CaptureOneError(Code::noAdjustmentsInDB, std::nullopt);
}

CaptureOneError CaptureOneError::failedToInitialize() {
    return CaptureOneError(Code::failedToInitialize, std::nullopt);
}

std::string CaptureOneError::errorDescription() const {
    return describe(_code, _payload);
}

std::string_view CaptureOneError::descriptionKey(Code code) {
    return entry(code).key;
}

std::string_view CaptureOneError::toString(Code code) {
    return entry(code).name;
}

} // namespace quor
