/*
 * Runs URL loads and an image downloader over real sockets against a small HTTP server on the
 * loopback interface. Each test starts a server, builds URLs from the port it was given, and
 * checks the body, the response or the error code that comes back. The server handles one
 * connection at a time on its own thread until its destructor stops it. Most failures are checked
 * through a helper that runs a load and returns the code of the error it throws.
 */
#include "core/Cancellation/SimpleCancellable.h"
#include "core/ImageHashing/RGBAImage.h"
#include "core/Networking/ImageSourceDownloader.h"
#include "core/Networking/URLSession.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>

namespace quor {
namespace {

// A tiny HTTP server on 127.0.0.1 that answers each path with a canned reply. "/stall" accepts and
// then never answers; "/close" closes without answering.
class LocalServer {
public:
    // With no canned replies, a path other than "/stall" and "/close" is answered with a 404.
    LocalServer() : LocalServer(std::map<std::string, std::string>{}) {}
    // Binds and listens before the thread starts, so a client can connect as soon as the
    // constructor returns. Until serve accepts it, the connection waits in the backlog.
    explicit LocalServer(std::map<std::string, std::string> replies) : _replies(std::move(replies)) {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so servers can run side by side. getsockname
        // then reads back the number that url needs.
        address.sin_port = 0;
        EXPECT_EQ(::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(_listener, 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        // The order matters: the flag ends the accept loop and a stalled reply, the join waits for
        // the thread to leave, and only then is the listener closed, so the thread never polls a
        // closed descriptor.
        _stopping = true;
        _thread.join();
        ::close(_listener);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

    // Content-Length is the size in bytes, 11 for "hello world", so the client knows where the
    // body ends.
    static std::string ok(const std::string& body, const std::string& type = "text/plain; charset=utf-8") {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    // Connections are served one after another. A "/stall" request therefore holds the thread
    // until the server is destroyed, and later requests to the same server get no answer.
    void serve() {
        while (!_stopping) {
            pollfd p{_listener, POLLIN, 0};
            // The 20 ms timeout lets the loop look at the stop flag again when no client connects.
            // Without it, the destructor's join could wait forever.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            // A request may arrive in pieces, so reading goes on to the blank line that ends the
            // headers, or until the client closes or an error occurs.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
                // A TLS handshake never ends like an HTTP request: answer it in plain text at once.
                if (request[0] == '\x16')
                    break;
            }
            // Takes the text between the first two spaces, so "GET /hello HTTP/1.1" gives
            // "/hello". With no space at all, npos + 1 wraps to 0 and the whole text is taken as
            // the path.
            const auto start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            if (path == "/stall") {
                while (!_stopping)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else if (auto it = _replies.find(path); it != _replies.end()) {
                ::send(client, it->second.data(), it->second.size(), MSG_NOSIGNAL);
            } else if (path != "/close") {
                // MSG_NOSIGNAL, here and for the canned replies, turns a send to a client that has
                // hung up into an error. Otherwise SIGPIPE would by default end the test process.
                const std::string notFound =
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                ::send(client, notFound.data(), notFound.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    std::map<std::string, std::string> _replies;
    int _listener = -1;
    int _port = 0;
    // Written by the thread that destroys the server and read by the server thread, hence atomic.
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

class URLLoadingTest : public ::testing::Test {
protected:
    // libcurl reads this variable, so a proxy set in the environment does not take over the
    // loopback requests. The last argument replaces a value that is already set.
    void SetUp() override { ::setenv("no_proxy", "127.0.0.1,localhost", 1); }
};

// Runs the load and returns the code of the URLError it throws. A load that returns normally marks
// the test as failed and yields unknown, while an exception of another type passes through to the
// caller.
URLError::Code failureCode(const std::function<void()>& load) {
    try {
        load();
    } catch (const URLError& e) {
        return e.code();
    }
    ADD_FAILURE() << "the load did not fail";
    return URLError::Code::unknown;
}

TEST_F(URLLoadingTest, DataAndDownload) {
    LocalServer server({{"/hello", LocalServer::ok("hello world")},
                        {"/moved", "HTTP/1.1 302 Found\r\nLocation: /hello\r\nContent-Length: 0\r\n\r\n"}});

    auto [body, response] = URLSession::shared().data(server.url("/hello"));
    EXPECT_EQ(std::string(body.begin(), body.end()), "hello world");
    EXPECT_EQ(response.statusCode, 200);
    // The charset parameter of the Content-Type header is not part of the MIME type.
    EXPECT_EQ(response.mimeType, "text/plain");
    EXPECT_EQ(response.expectedContentLength, 11);

    auto [redirected, redirectResponse] = URLSession::shared().data(URLRequest(server.url("/moved")));
    EXPECT_EQ(std::string(redirected.begin(), redirected.end()), "hello world");
    // After a redirect, the response carries the final URL, not the one that was asked for.
    EXPECT_EQ(redirectResponse.url, server.url("/hello"));

    auto [location, downloadResponse] = URLSession::shared().download(server.url("/hello"));
    EXPECT_EQ(downloadResponse.statusCode, 200);
    std::ifstream in(location, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello world");
    // The downloaded file stays at the returned location, so the test deletes it.
    std::filesystem::remove(location);
}

TEST_F(URLLoadingTest, Failures) {
    LocalServer server;

    try {
        URLSession::shared().data(server.url("/missing"));
        FAIL() << "a 404 is not a result";
    } catch (const URLError& e) {
        EXPECT_EQ(e.code(), URLError::Code::badServerResponse);
        EXPECT_EQ(e.httpStatusCode(), 404);
        EXPECT_EQ(e.failingURL(), server.url("/missing"));
    }
    // The server closes without an answer: there is neither a result nor a transport error.
    EXPECT_EQ(failureCode([&] { URLSession::shared().data(server.url("/close")); }),
              URLError::Code::badServerResponse);
    // A download throws on an HTTP error just as a data load does, instead of returning a
    // location.
    EXPECT_EQ(failureCode([&] { URLSession::shared().download(server.url("/missing")); }),
              URLError::Code::badServerResponse);

    // Nothing listens on a port that was just released.
    int port = 0;
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        ::close(s);
    }
    // The refused connection must be told apart from a server that accepts and then closes, which
    // counts as a bad response above.
    EXPECT_EQ(
        failureCode([&] { URLSession::shared().data("http://127.0.0.1:" + std::to_string(port) + "/"); }),
        URLError::Code::cannotConnectToHost);

    // Only http and https.
    EXPECT_EQ(failureCode([] { URLSession::shared().data("file:///etc/passwd"); }),
              URLError::Code::unsupportedURL);
    EXPECT_EQ(failureCode([] { URLSession::shared().data("ftp://127.0.0.1/x"); }),
              URLError::Code::unsupportedURL);
    EXPECT_EQ(failureCode([] { URLSession::shared().data("no url at all"); }),
              URLError::Code::unsupportedURL);
    // A redirect to another scheme is not followed.
    LocalServer redirecting(std::map<std::string, std::string>{
        {"/file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n"}});
    // The first request does reach the server. The failure comes from the scheme of the redirect
    // target, and its code is the same as for asking for such a URL directly.
    EXPECT_EQ(failureCode([&] { URLSession::shared().data(redirecting.url("/file")); }),
              URLError::Code::unsupportedURL);

    // TLS is required for https: a plain server does not pass for one.
    LocalServer plain(std::map<std::string, std::string>{{"/hello", LocalServer::ok("hello")}});
    std::string https = plain.url("/hello");
    // Swaps the first four characters, "http", so that host, port and path stay the same. The
    // server then receives a TLS handshake and answers it in plain text, which fails the handshake
    // without waiting for a timeout.
    https.replace(0, 4, "https");
    EXPECT_EQ(failureCode([&] { URLSession::shared().data(https); }), URLError::Code::secureConnectionFailed);
}

TEST_F(URLLoadingTest, CancellingStopsTheTransfer) {
    LocalServer server;
    SimpleCancellable cancellation;
    // Cancels from a second thread, as this one is blocked in the load. The delay of 100 ms gives
    // the request time to reach the stalled server.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancellation.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureCode([&] { URLSession::shared().data(server.url("/stall"), &cancellation); }),
              URLError::Code::cancelled);
    canceller.join();
    // The server never answers "/stall", so returning well within ten seconds shows that the
    // cancellation ended the load.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

    // A download that is cancelled leaves no file behind.
    auto downloads = [] {
        int count = 0;
        // Searching backwards from position 0 can match only at the start of the name, which makes
        // this a prefix test. The resulting bool adds 0 or 1.
        for (const auto& e : std::filesystem::directory_iterator(PrivateTemporaryDirectory::shared().root()))
            count += e.path().filename().string().rfind("Download-", 0) == 0;
        return count;
    };
    // Compared with an earlier count instead of zero, because the directory is shared and may
    // already hold other downloads.
    const int before = downloads();
    SimpleCancellable already;
    // Cancelled before the download starts, so this case does not depend on timing.
    already.cancel();
    EXPECT_EQ(failureCode([&] { URLSession::shared().download(server.url("/stall"), &already); }),
              URLError::Code::cancelled);
    EXPECT_EQ(downloads(), before);
}

TEST_F(URLLoadingTest, IdleTimeout) {
    LocalServer server;
    // The server accepts the connection but sends nothing, so the short limit of 0.3 on the
    // request has to end the load. The code must be timedOut, distinct from the cancelled code of
    // the test above.
    EXPECT_EQ(failureCode([&] {
                  URLSession::shared().data(
                      URLRequest(server.url("/stall"), URLRequest::CachePolicy::useProtocolCachePolicy, 0.3));
              }),
              URLError::Code::timedOut);
}

} // namespace
} // namespace quor

namespace quor {
namespace {

// The downloader over its real transport (libcurl): the body streams into the image source; a body
// over the size cap and an HTTP error fail the request.
TEST_F(URLLoadingTest, ImageDownloaderOverTheRealTransport) {
    // A picture of 32 x 32 pixels with four bytes each, 4096 bytes in all, encoded below to serve
    // as the reply body.
    std::vector<std::uint8_t> pixels(32 * 32 * 4, 77);
    const Bytes png = *RGBAImage(32, 32, std::move(pixels)).encodedPNG();
    LocalServer server({{"/image.png", LocalServer::ok(std::string(png.begin(), png.end()), "image/png")}});

    // Bundles the four callback arguments so that one future can carry them.
    struct Result {
        std::shared_ptr<IncrementalImageSource> source;
        std::optional<Bytes> bytes;
        std::optional<URLResponse> response;
        std::exception_ptr error;
    };
    // Turns the callback into a blocking call: the callback fulfils the promise and this thread
    // waits on its future. The callback shares ownership of the promise, so it stays valid however
    // long the callback is kept. A promise takes one value, so a second call of the callback would
    // throw.
    auto load = [](ImageSourceDownloader& downloader, const std::string& url) {
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        downloader.download(url, [promise](auto source, auto bytes, auto response, auto error) {
            promise->set_value(Result{source, bytes, response, error});
        });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        return future.get();
    };

    // The cap of 1 << 20 is 1,048,576 bytes, far more than the small PNG needs.
    ImageSourceDownloader downloader(nullptr, 1 << 20);
    const Result loaded = load(downloader, server.url("/image.png"));
    EXPECT_FALSE(loaded.error);
    EXPECT_EQ(loaded.bytes, png);
    EXPECT_EQ(loaded.response->statusCode, 200);
    EXPECT_EQ(loaded.source->status(), IncrementalImageSource::complete);

    const Result missing = load(downloader, server.url("/missing.png"));
    EXPECT_TRUE(missing.error);
    // The downloader hands errors over as an exception_ptr, so the error is rethrown inside the
    // helper to read its code.
    EXPECT_EQ(failureCode([&] { std::rethrow_exception(missing.error); }), URLError::Code::badServerResponse);

    // The PNG signature, header chunk and end chunk alone take 45 bytes, and the pixel data pushes
    // the body past this cap of 64. Exceeding the cap is reported as cannotWriteToFile.
    ImageSourceDownloader capped(nullptr, 64);
    const Result tooBig = load(capped, server.url("/image.png"));
    EXPECT_EQ(failureCode([&] { std::rethrow_exception(tooBig.error); }), URLError::Code::cannotWriteToFile);
}

} // namespace
} // namespace quor
