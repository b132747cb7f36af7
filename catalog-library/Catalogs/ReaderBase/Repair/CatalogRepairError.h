#pragma once

// The error a catalog fix throws. The repairer itself never throws it.

#include "core/Base/Error.h"

#include <string>
#include <string_view>

namespace quor {

class CatalogRepairError : public Error {
public:
    enum class Code { fixDidFail = 0, cannotRunFix, invalidFixArguments };

    static CatalogRepairError fixDidFail(std::string detail);
    static CatalogRepairError cannotRunFix();
    static CatalogRepairError invalidFixArguments();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogRepairError"; }
    // The detail of fixDidFail; empty for the other cases.
    const std::string& detail() const { return _detail; }

    // The localized description, looked up now (what() keeps the text of the moment it was made).
    std::string errorDescription() const override;
    static std::string_view descriptionKey(Code code);

private:
    CatalogRepairError(Code code, std::string detail);
    Code _code;
    std::string _detail;
};

} // namespace quor
