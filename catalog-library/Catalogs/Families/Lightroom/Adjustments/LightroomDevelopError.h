#pragma once

// The errors of the Lightroom Classic develop-settings and catalog-variable code. The first four
// cases carry a text detail, noAdjustmentsInDB nothing. The reader tells malformedAdjustmentsInDB,
// unableToConvertAdjustmentToJSON and noAdjustmentsInDB apart from the others.

#include "core/Base/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LightroomError : public Error {
public:
    enum class Code {
        malformedAdjustmentsInDB = 0,
        unableToConvertAdjustmentToJSON,
        unsupportedAdjustmentsSetting,
        cannotWriteAdobeVariable,
        noAdjustmentsInDB,
    };

    // A version's develop-settings text is not in the expected form.
    static LightroomError malformedAdjustmentsInDB(std::string detail);
    // The text was read but does not decode into the develop-settings model.
    static LightroomError unableToConvertAdjustmentToJSON(std::string detail);
    static LightroomError unsupportedAdjustmentsSetting(std::string detail);
    static LightroomError cannotWriteAdobeVariable(std::string detail);
    // A version has no develop-settings text.
    static LightroomError noAdjustmentsInDB();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.LightroomError"; }
    // The case name: "malformedAdjustmentsInDB", …
    static std::string_view toString(Code code);
    const std::optional<std::string>& detail() const { return _detail; }

    bool operator==(const LightroomError& other) const {
        return _code == other._code && _detail == other._detail;
    }

private:
    LightroomError(Code code, std::optional<std::string> detail);
    Code _code;
    std::optional<std::string> _detail;
};

} // namespace quor
