#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopError.h"

#include <array>
#include <cstddef>
#include <utility>

namespace quor {

namespace {
std::string message(LightroomError::Code code, const std::optional<std::string>& detail) {
    std::string text(LightroomError::toString(code));
    if (detail) {
        text += ": ";
        text += *detail;
    }
    return text;
}
} // namespace

LightroomError::LightroomError(Code code, std::optional<std::string> detail)
    : Error(message(code, detail)), _code(code), _detail(std::move(detail)) {}

LightroomError LightroomError::malformedAdjustmentsInDB(std::string detail) {
    return LightroomError(Code::malformedAdjustmentsInDB, std::move(detail));
}

LightroomError LightroomError::unableToConvertAdjustmentToJSON(std::string detail) {
    return LightroomError(Code::unableToConvertAdjustmentToJSON, std::move(detail));
}

LightroomError LightroomError::unsupportedAdjustmentsSetting(std::string detail) {
    return LightroomError(Code::unsupportedAdjustmentsSetting, std::move(detail));
}

LightroomError LightroomError::cannotWriteAdobeVariable(std::string detail) {
    return LightroomError(Code::cannotWriteAdobeVariable, std::move(detail));
}

LightroomError LightroomError::noAdjustmentsInDB() {
    return LightroomError(Code::noAdjustmentsInDB, std::nullopt);
}

std::string_view LightroomError::toString(Code code) {
    // In case order.
    static constexpr std::array<std::string_view, 5> names{
        "malformedAdjustmentsInDB", "unableToConvertAdjustmentToJSON", "unsupportedAdjustmentsSetting",
        "cannotWriteAdobeVariable", "noAdjustmentsInDB"};
    const auto index = static_cast<std::size_t>(code);
    return index < names.size() ? names[index] : "unknown";
}

} // namespace quor
