#pragma once

#include "core/Base/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

// A failed URL load. The codes keep the values of the URL-loading error codes the system knows.
class URLError : public Error {
public:
    enum class Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        httpTooManyRedirects = -1007,
        badServerResponse = -1011,
        secureConnectionFailed = -1200,
        serverCertificateUntrusted = -1202,
        cannotCreateFile = -3000,
        cannotWriteToFile = -3003,
    };

    URLError(Code code, std::string failingURL, const std::string& description,
             std::optional<std::int64_t> httpStatusCode = std::nullopt)
        : Error(description), _code(code), _failingURL(std::move(failingURL)),
          _httpStatusCode(httpStatusCode) {}

    Code code() const { return _code; }
    const std::string& failingURL() const { return _failingURL; }
    // Set when the server answered with an HTTP error status (400 and above).
    std::optional<std::int64_t> httpStatusCode() const { return _httpStatusCode; }

private:
    Code _code;
    std::string _failingURL;
    std::optional<std::int64_t> _httpStatusCode;
};

} // namespace quor
