#pragma once

#include <string>

namespace quor {

// A request to load a URL. Only http and https are loaded.
struct URLRequest {
    enum class CachePolicy { useProtocolCachePolicy = 0 };

    explicit URLRequest(std::string url, CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy,
                        double timeoutInterval = 60.0)
        : url(std::move(url)), cachePolicy(cachePolicy), timeoutInterval(timeoutInterval) {}

    std::string url;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    // Seconds the connection may stay idle (no connection made, no bytes received) before the
    // request fails with URLError::Code::timedOut.
    double timeoutInterval = 60.0;
};

} // namespace quor
