#pragma once

// The errors of the Capture One side of the library: the reader that cannot load or set itself up,
// the parsers of the layer texts that meet corrupt data, the camera data that misses what it needs
// from outside the catalog. The position of a case is its code; the description is looked up in the
// string table when asked (what() keeps the text of the moment the error was made).

#include "core/Base/Error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class CaptureOneError : public Error {
public:
    enum class Code {
        malformedAdjustmentsInDB = 0,
        unsupportedAdjustmentsSetting,
        missingData,
        unrecognizedDBVersion,
        noAdjustmentsInDB,
        failedToInitialize,
    };
    static constexpr std::size_t caseCount = 6;

    // Adjustment data stored in the database cannot be decoded; the detail names what and shows it.
    static CaptureOneError malformedAdjustmentsInDB(std::string detail);
    static CaptureOneError unsupportedAdjustmentsSetting(std::string detail);
    // Data taken from outside the catalog is missing; the detail is already localized.
    static CaptureOneError missingData(std::string localizedDetail);
    // The database's version cannot be read: loading stops there.
    static CaptureOneError unrecognizedDBVersion();
    static CaptureOneError noAdjustmentsInDB();
    // The reader's first reads (entities, collections) failed; the cause is logged where it happened.
    static CaptureOneError failedToInitialize();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CaptureOneError"; }
    // The detail of the three cases that carry one.
    const std::optional<std::string>& payload() const { return _payload; }

    // The string table's text of the case; for a case with a detail, the detail fills its "%@" as a
    // value, never read as a format. A key without an entry shows as the key (and the detail not).
    std::string errorDescription() const override;
    static std::string_view descriptionKey(Code code);
    // The case name: "malformedAdjustmentsInDB", …
    static std::string_view toString(Code code);

    bool operator==(const CaptureOneError& other) const {
        return _code == other._code && _payload == other._payload;
    }

private:
    CaptureOneError(Code code, std::optional<std::string> payload);
    Code _code;
    std::optional<std::string> _payload;
};

} // namespace quor
