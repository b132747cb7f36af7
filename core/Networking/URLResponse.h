#pragma once

#include <cstdint>
#include <string>

namespace quor {

// What the server answered (after redirects).
struct URLResponse {
    std::string url;                         // the URL that answered
    std::int64_t statusCode = 0;             // HTTP status
    std::string mimeType;                    // without parameters; empty when the server sent none
    std::int64_t expectedContentLength = -1; // -1 when unknown
};

} // namespace quor
