/*
 * Builds the errors of the develop-settings code. Each static factory fixes one code and hands its
 * detail to the private constructor, which composes the message for the Error base from the case
 * name and the detail.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopError.h"

#include <utility>

namespace quor {

namespace {
// With a detail the result is "malformedAdjustmentsInDB: <detail>", without one the bare case
// name. A detail that is present but empty still adds the colon.
std::string message(LightroomError::Code code, const std::optional<std::string>& detail) {
    std::string text(LightroomError::toString(code));
    if (detail) {
        text += ": ";
        text += *detail;
    }
    return text;
}
} // namespace

// The base is initialised before the members, so message() reads the detail before it is moved
// into _detail.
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
    switch (code) {
    case Code::malformedAdjustmentsInDB:
        return "malformedAdjustmentsInDB";
    case Code::unableToConvertAdjustmentToJSON:
        return "unableToConvertAdjustmentToJSON";
    case Code::unsupportedAdjustmentsSetting:
        return "unsupportedAdjustmentsSetting";
    case Code::cannotWriteAdobeVariable:
        return "cannotWriteAdobeVariable";
    case Code::noAdjustmentsInDB:
        return "noAdjustmentsInDB";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new case is not named here.
    return "unknown";
}

} // namespace quor
