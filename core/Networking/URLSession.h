#pragma once

// Loading a resource over http or https into memory (`data`) or into a temporary file
// (`download`), with libcurl. Each call blocks its caller until the transfer ends and is
// cancellable: when the cancellation object given reports cancelled, the transfer is stopped and
// the call throws URLError::Code::cancelled.
//
// Peers are checked: TLS certificates and host names are verified, only http and https are
// followed (also in redirects), and an HTTP error status (400 and above) is a failure, not a
// result.

#include "core/Base/Bytes.h"
#include "core/Networking/URLError.h"
#include "core/Networking/URLRequest.h"
#include "core/Networking/URLResponse.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace quor {

class HasCancellation;

class URLSession {
public:
    static URLSession& shared();

    // A request for the URL with the protocol's cache policy and a time-out of 60 seconds.
    std::pair<Bytes, URLResponse> data(const std::string& url,
                                       const HasCancellation* cancellation = nullptr) const;
    std::pair<Bytes, URLResponse> data(const URLRequest& request,
                                       const HasCancellation* cancellation = nullptr) const;

    // The body is written to a new file in the private temporary folder, which then belongs to the
    // caller (move it or remove it). Nothing is left behind when the download fails.
    std::pair<std::filesystem::path, URLResponse>
    download(const std::string& url, const HasCancellation* cancellation = nullptr) const;
    std::pair<std::filesystem::path, URLResponse>
    download(const URLRequest& request, const HasCancellation* cancellation = nullptr) const;

    // The body is handed to `sink` as it arrives; the sink answers false to stop the transfer, which
    // then throws URLError::Code::cannotWriteToFile.
    URLResponse stream(const URLRequest& request, const std::function<bool(const char*, std::size_t)>& sink,
                       const HasCancellation* cancellation = nullptr) const;
};

} // namespace quor
