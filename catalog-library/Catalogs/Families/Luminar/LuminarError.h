#pragma once

// The errors of the Luminar reader and writer family: the preview cache that cannot be read, an edit
// state that cannot be written, a database whose content is inconsistent (each with the reason), and
// a database of a version the reader does not support. Each describes itself through the string
// table ("LuminarError.<case>.localizedDescription"), the reason filling its "%@" as it is; a key
// without a translation shows as the key itself.

#include "core/Base/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

class LuminarError : public Error {
public:
    enum class Code {
        cannotReadPreviewCache = 0,
        cannotWriteStateHistory = 1,
        inconsistentDatabaseContent = 2,
        unsupportedDatabaseVersion = 3,
    };

    static LuminarError cannotReadPreviewCache(std::string reason);
    static LuminarError cannotWriteStateHistory(std::string reason);
    static LuminarError inconsistentDatabaseContent(std::string reason);
    static LuminarError unsupportedDatabaseVersion();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.LuminarError"; }
    // The reason of the three cases that carry one.
    const std::optional<std::string>& reason() const { return _reason; }

    // The localized description, looked up now (what() keeps the text of the moment the error was
    // made).
    std::string errorDescription() const override;
    static std::string_view descriptionKey(Code code);
    // The translators' note of the key.
    static std::string_view descriptionComment(Code code);

    bool operator==(const LuminarError& other) const {
        return _code == other._code && _reason == other._reason;
    }

private:
    LuminarError(Code code, std::optional<std::string> reason);
    static std::string describe(Code code, const std::optional<std::string>& reason);

    Code _code;
    std::optional<std::string> _reason;
};

} // namespace quor
