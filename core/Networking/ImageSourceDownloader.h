#pragma once

// Loading an image from a URL into an incremental image source while the bytes arrive, so that a
// caller can show a partial image early and the complete one at the end. Requests for the same URL
// request share one transfer and one image source; a transfer that ends with a complete image is
// remembered, and later requests for it are answered at once. Local files are opened directly.
//
// Only http, https and file URLs are accepted; any other scheme (data URLs included) is refused
// with URLError::Code::unsupportedURL. Transfers have the request's idle time-out and a size cap,
// and run over a transport that tests replace with a fake (the libcurl one by default). Failed
// transfers and files that did not open are not remembered: the next request tries again.
//
// Everything that touches the transfers runs on the downloader's serial queue; completions of
// transfers are called on it, those of local files and remembered answers on the caller's thread.

#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "core/Networking/URLError.h"
#include "core/Networking/URLRequest.h"
#include "core/Networking/URLResponse.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quor {

// An image source fed with bytes as they arrive. Its status is that of the image-decoding
// statuses: complete 0, incomplete -1 (more bytes may come), unknown type -3, invalid data -4,
// truncated -5.
class IncrementalImageSource {
public:
    enum Status : int {
        complete = 0,
        incomplete = -1,
        unknownType = -3,
        invalidData = -4,
        unexpectedEOF = -5
    };

    static std::shared_ptr<IncrementalImageSource> incremental();
    // A source on a whole file; nothing when the file cannot be read or is not a decodable image.
    static std::shared_ptr<IncrementalImageSource> open(const std::filesystem::path& path,
                                                        std::uint64_t maximumBytes);

    // Replaces the data with `data` (everything received so far) and notifies the observers.
    void update(const Bytes& data, bool isFinal);
    int status() const;
    Bytes data() const;
    // Called after each update with the final flag; the observer runs on the updating thread.
    void observe(std::function<void(bool isFinal)> observer);

private:
    mutable std::mutex _mutex;
    Bytes _data;
    bool _final = false;
    int _status = incomplete;
    std::vector<std::function<void(bool)>> _observers;
};

// The error of a source whose data is not a complete image.
class ImageSourceError : public Error {
public:
    explicit ImageSourceError(int status);
    int status() const { return _status; }
    // The error for a status; null while loading or when complete.
    static std::exception_ptr forStatus(int status);

private:
    int _status;
};

// How bytes travel. Handlers may be called on any thread: didReceiveData in order, then
// didComplete exactly once (with an error, or without one and with the response).
class DownloadTransport {
public:
    struct Handlers {
        std::function<void(Bytes)> didReceiveData;
        std::function<void(std::optional<URLResponse>, std::exception_ptr)> didComplete;
    };
    class Task {
    public:
        virtual ~Task() = default;
        virtual void cancel() = 0;
    };

    virtual ~DownloadTransport() = default;
    virtual std::shared_ptr<Task> start(const URLRequest& request, Handlers handlers) = 0;

    // The libcurl transport (URLSession), refusing bodies larger than maximumBytes.
    static std::shared_ptr<DownloadTransport> curl(std::uint64_t maximumBytes);
};

class ImageSourceDownloader {
public:
    using Completion = std::function<void(std::shared_ptr<IncrementalImageSource>, std::optional<Bytes>,
                                          std::optional<URLResponse>, std::exception_ptr)>;

    static constexpr std::uint64_t defaultMaximumBytes = 256ull << 20;
    static constexpr std::size_t rememberedRequests = 256;

    class DownloadTask;
    // What a caller holds for one request.
    class Task {
    public:
        std::shared_ptr<IncrementalImageSource> imageSource() const { return _imageSource; }
        // The transfer's transport task; nothing without a transfer.
        std::shared_ptr<DownloadTransport::Task> sessionTask() const;
        // Withdraws this request: its completion gets the cancellation error at once; the transfer
        // goes on for the others and stops when nobody waits for it. Ignored without a transfer.
        void cancel();

    private:
        friend class ImageSourceDownloader;
        std::weak_ptr<DownloadTask> _downloadTask;
        std::shared_ptr<IncrementalImageSource> _imageSource;
        Completion _completionHandler; // touched only on the downloader's queue once a transfer holds it
        ImageSourceDownloader* _downloader = nullptr;
    };

    explicit ImageSourceDownloader(std::shared_ptr<DownloadTransport> transport = nullptr,
                                   std::uint64_t maximumBytes = defaultMaximumBytes);
    ~ImageSourceDownloader();
    static ImageSourceDownloader& shared();

    // A request for the URL with the protocol's cache policy and a time-out of 60 seconds.
    std::shared_ptr<Task> download(const std::string& url, Completion completion = {});
    std::shared_ptr<Task> task(const URLRequest& request, Completion completion = {});

    // Waits until every block queued so far on the downloader's queue has run (tests).
    void drain() const;

private:
    using Key = std::tuple<std::string, int, double>;
    static Key keyOf(const URLRequest& request);

    std::shared_ptr<Task> remembered(const Key& key) const;
    void remember(const Key& key, std::shared_ptr<Task> task);
    void didReceiveData(const std::shared_ptr<DownloadTask>& transfer, Bytes bytes);
    void didComplete(const std::shared_ptr<DownloadTask>& transfer, std::optional<URLResponse> response,
                     std::exception_ptr error);
    void cancel(const std::shared_ptr<DownloadTask>& transfer, Task* task);

    // Transport handlers reach the downloader through this, so that a transfer outliving its
    // downloader (its thread still running) posts nothing.
    struct Lifetime {
        std::mutex mutex;
        ImageSourceDownloader* downloader = nullptr;
    };
    static void post(const std::shared_ptr<Lifetime>& lifetime,
                     std::function<void(ImageSourceDownloader&)> block);

    std::shared_ptr<Lifetime> _lifetime = std::make_shared<Lifetime>();
    std::shared_ptr<DownloadTransport> _transport;
    std::uint64_t _maximumBytes;
    DispatchQueue _queue{"ImageSourceDownloader"};
    std::map<Key, std::shared_ptr<DownloadTask>> _tasks; // on _queue
    mutable std::mutex _cacheMutex;
    std::map<Key, std::shared_ptr<Task>> _cachedTasks;
    std::list<Key> _cacheOrder;
};

} // namespace quor
