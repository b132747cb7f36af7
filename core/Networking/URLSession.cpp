/*
 * Loads http and https URLs with libcurl and blocks the calling thread until the transfer ends.
 * The public methods are thin wrappers around one internal routine, which drives a single
 * transfer, hands body bytes to a sink and turns failures into URLError. The wrappers differ in
 * their sink: one collects bytes in memory, one passes them to the caller's function, one writes
 * them to a temporary file. Transfers share no handles, so each call stands alone. Cancellation is
 * polled between steps of the transfer, not delivered as an interrupt.
 */
#include "core/Networking/URLSession.h"

#include "core/Cancellation/HasCancellation.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <stdlib.h>
#include <unistd.h>

namespace quor {

namespace {

// The once flag lets several threads start their first transfer together: one runs the global
// set-up and the others wait for it.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Lets unique_ptr release the libcurl handle on every way out of a transfer, including the many
// throws.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Maps libcurl's result to the program's codes. Results without a case, a failed write among them,
// become unknown, so the caller has to deal with sink failures before asking here.
URLError::Code codeFor(CURLcode result) {
    switch (result) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::Code::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLError::Code::badURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLError::Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::Code::timedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::Code::httpTooManyRedirects;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return URLError::Code::badServerResponse;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return URLError::Code::networkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
        return URLError::Code::secureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return URLError::Code::serverCertificateUntrusted;
    case CURLE_ABORTED_BY_CALLBACK:
        return URLError::Code::cancelled;
    default:
        return URLError::Code::unknown;
    }
}

// Runs one transfer; `sink` receives the body and answers false to stop it (a write failure).
// Returns the response or throws URLError.
URLResponse perform(const URLRequest& request, const HasCancellation* cancellation,
                    const std::function<bool(const char*, std::size_t)>& sink, URLError::Code sinkFailure) {
    // Only absolute http and https URLs; the transfer library would guess a scheme for the rest.
    const std::string_view url = request.url;
    auto startsWith = [&](std::string_view prefix) {
        return url.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    if (!startsWith("http://") && !startsWith("https://"))
        throw URLError(URLError::Code::unsupportedURL, request.url,
                       fmt::format("Only http and https URLs are loaded: {}", request.url));

    initialiseCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw URLError(URLError::Code::unknown, request.url, "Cannot start a URL transfer");

    using Clock = std::chrono::steady_clock;
    // State shared with the C callbacks through their user pointer. It lives on this stack frame,
    // which is enough because the callbacks run only inside the curl calls below. The clock starts
    // at construction, so waiting for the first byte counts as silence too.
    struct Context {
        const std::function<bool(const char*, std::size_t)>* sink;
        bool sinkFailed = false;
        Clock::time_point lastActivity = Clock::now();
    } context{&sink};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Zero, negative and NaN intervals fall back to 60 seconds.
    const double timeout = request.timeoutInterval > 0 ? request.timeoutInterval : 60.0;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited as well, since the prefix check above sees only the first URL.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which would not suit a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    // The time-out is an idle time: no connection within it, or no byte received for that long. The
    // connection is timed by the library, the silence by the loop below.
    const auto idleLimit =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    // Rounded up because libcurl reads 0 as its own default: 0.0004 s gives 0.4 ms and is passed
    // as 1, not 0.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000.0)));
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &context);
    // The unary plus turns the lambda into a plain function pointer; setopt is variadic and cannot
    // convert it itself. libcurl always passes 1 as the element size, so the third argument is the
    // byte count.
    curl_easy_setopt(
        e, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t, std::size_t size, void* user) -> std::size_t {
            auto* c = static_cast<Context*>(user);
            c->lastActivity = Clock::now();
            if (!(*c->sink)(data, size)) {
                c->sinkFailed = true;
                // Returning fewer bytes than were offered makes libcurl end the transfer with a
                // write error; the flag records that the sink was the cause.
                return 0;
            }
            return size;
        });
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(
        e, CURLOPT_HEADERFUNCTION, +[](char*, std::size_t, std::size_t size, void* user) -> std::size_t {
            // Header lines count as activity, so a chain of redirects does not run into the idle
            // limit while answers keep coming.
            static_cast<Context*>(user)->lastActivity = Clock::now();
            return size;
        });

    curl_multi_add_handle(multi.get(), e);
    bool cancelled = false;
    bool idle = false;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
            break;
        // Leaves before the cancellation and idle checks, so a transfer that finished in this pass
        // keeps its result.
        if (!running)
            break;
        if (cancellation && cancellation->isCancelled()) {
            cancelled = true;
            break;
        }
        if (Clock::now() - context.lastActivity > idleLimit) {
            idle = true;
            break;
        }
        // Short waits, so that a cancellation is noticed quickly.
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    CURLcode result = CURLE_OK;
    bool finished = false;
    int queued = 0;
    // The outcome of the transfer is reported only through this queue. If the loop stopped early,
    // no message is found and finished stays false.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
            result = message->data.result;
            finished = true;
        }
    }
    curl_multi_remove_handle(multi.get(), e);

    // The second test covers a loop that ended through a curl error while cancellation was
    // requested. A finished transfer is not turned into a cancelled one.
    if (cancelled || (cancellation && !finished && cancellation->isCancelled()))
        throw URLError(URLError::Code::cancelled, request.url, fmt::format("cancelled: {}", request.url));
    if (idle && !finished)
        throw URLError(URLError::Code::timedOut, request.url,
                       fmt::format("{}: no answer for {} seconds", request.url, timeout));
    if (!finished)
        throw URLError(URLError::Code::unknown, request.url,
                       fmt::format("The transfer of {} failed", request.url));
    if (result != CURLE_OK) {
        // Tested before the mapping, which would report the write error as unknown.
        if (context.sinkFailed)
            throw URLError(sinkFailure, request.url, fmt::format("Cannot store the body of {}", request.url));
        // libcurl may leave the buffer empty; the general text for the code is used then.
        const std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        throw URLError(codeFor(result), request.url, fmt::format("{}: {}", request.url, detail));
    }

    URLResponse response;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = status;
    char* effectiveURL = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effectiveURL) == CURLE_OK && effectiveURL)
        response.url = effectiveURL;
    char* contentType = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
        std::string type = contentType;
        // Drops parameters: "text/html ; charset=utf-8" becomes "text/html " and the loop below
        // removes the space. Without a semicolon find gives npos and the whole string stays.
        type = type.substr(0, type.find(';'));
        while (!type.empty() && type.back() == ' ')
            type.pop_back();
        response.mimeType = type;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(e, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        response.expectedContentLength = length;

    // A transfer that ended without an HTTP answer has no complete result.
    if (status == 0)
        throw URLError(URLError::Code::badServerResponse, request.url,
                       fmt::format("{}: no response from the server", request.url));
    // The status is judged after the body has passed through, so the sink may already have
    // received an error page, for instance with a 404. Statuses below 400 are returned as ordinary
    // responses.
    if (status >= 400)
        throw URLError(URLError::Code::badServerResponse, request.url,
                       fmt::format("{}: HTTP status {}", request.url, status), status);
    return response;
}

} // namespace

URLSession& URLSession::shared() {
    static URLSession session;
    return session;
}

std::pair<Bytes, URLResponse> URLSession::data(const std::string& url,
                                               const HasCancellation* cancellation) const {
    return data(URLRequest(url), cancellation);
}

// The sink accepts everything, so the sink failure code passed here is never used. If the transfer
// throws, the bytes gathered so far are dropped.
std::pair<Bytes, URLResponse> URLSession::data(const URLRequest& request,
                                               const HasCancellation* cancellation) const {
    Bytes body;
    URLResponse response = perform(
        request, cancellation,
        [&body](const char* data, std::size_t size) {
            body.insert(body.end(), data, data + size);
            return true;
        },
        URLError::Code::unknown);
    return {std::move(body), std::move(response)};
}

// The sink runs on the calling thread during this call. When it answers false, the transfer stops
// and cannotWriteToFile is thrown.
URLResponse URLSession::stream(const URLRequest& request,
                               const std::function<bool(const char*, std::size_t)>& sink,
                               const HasCancellation* cancellation) const {
    return perform(request, cancellation, sink, URLError::Code::cannotWriteToFile);
}

std::pair<std::filesystem::path, URLResponse>
URLSession::download(const std::string& url, const HasCancellation* cancellation) const {
    return download(URLRequest(url), cancellation);
}

// On success the closed file stays on disk and its path goes to the caller; nothing here deletes
// it later. On failure after its creation the file is removed, so no partial download or error
// page is left behind.
std::pair<std::filesystem::path, URLResponse>
URLSession::download(const URLRequest& request, const HasCancellation* cancellation) const {
    std::filesystem::path folder;
    try {
        folder = PrivateTemporaryDirectory::shared().root();
    } catch (const std::exception& e) {
        throw URLError(URLError::Code::cannotCreateFile, request.url, e.what());
    }
    std::string name = (folder / "Download-XXXXXX.tmp").string();
    // Replaces the X characters in name with a unique part and creates the file in one step. The 4
    // is the length of the ".tmp" suffix. O_CLOEXEC keeps the descriptor out of programs the
    // process executes.
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        throw URLError(URLError::Code::cannotCreateFile, request.url,
                       fmt::format("Cannot create a file in {}: {}", folder.string(), std::strerror(errno)));
    // Taken after the call above, because only then does name hold the real path.
    const std::filesystem::path location = name;
    URLResponse response;
    try {
        response = perform(
            request, cancellation,
            [fd](const char* data, std::size_t size) {
                // write may take only part of the data: of 16384 bytes it might store 10000, and
                // the next round offers the remaining 6384. An interrupted call is repeated; any
                // other failure stops the transfer.
                while (size > 0) {
                    const ssize_t n = ::write(fd, data, size);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        return false;
                    data += n;
                    size -= static_cast<std::size_t>(n);
                }
                return true;
            },
            URLError::Code::cannotWriteToFile);
    } catch (...) {
        ::close(fd);
        ::unlink(location.c_str());
        throw;
    }
    // Closing can report a write error that was held back until now, so the file counts as
    // complete only after this succeeds.
    if (::close(fd) != 0) {
        // Saved first, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(location.c_str());
        throw URLError(URLError::Code::cannotWriteToFile, request.url,
                       fmt::format("Cannot write {}: {}", location.string(), std::strerror(error)));
    }
    return {location, std::move(response)};
}

} // namespace quor
