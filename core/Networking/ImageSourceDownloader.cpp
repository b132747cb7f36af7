/*
 * Downloads image data, lets equal requests share one transfer, and remembers complete images. A
 * request is answered from memory, read from a local file, refused for its scheme, or attached to
 * a transfer, which is started if none is running for its key. Transport callbacks arrive on other
 * threads and are posted to the downloader's queue, where the transfer table is read and changed
 * without a lock of its own. Data accumulates in an incremental image source shared by the waiting
 * tasks, and its last update decodes the pixels to decide the status. A shared lifetime record
 * lets late callbacks find out that the downloader is gone.
 */
#include "core/Networking/ImageSourceDownloader.h"

#include "core/Cancellation/HasCancellation.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Networking/URLSession.h"

#include <fmt/format.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>

namespace quor {

namespace {

// Decodes every pixel of a sequential image on the calling thread, strip by strip from the top.
// Not with a threaded sink (vips_avg and the like): over a sequential load those now and then lose
// the loader's error when the pixels stop early (one read in fifty to a hundred) and call a
// truncated image decoded. On one thread the first strip that fails is always the answer.
bool decodesEveryPixel(VipsImage* image) {
    constexpr int stripHeight = 16;
    const int width = vips_image_get_width(image);
    const int height = vips_image_get_height(image);
    VipsRegion* region = vips_region_new(image);
    if (!region)
        return false;
    bool decoded = true;
    for (int top = 0; decoded && top < height; top += stripHeight) {
        // The last strip is cut to what remains: a height of 50 gives strips at 0, 16 and 32 of 16
        // rows and one at 48 of 2 rows. Going strictly downwards matters, as a sequential image
        // cannot be read back from the top.
        VipsRect strip{0, top, width, std::min(stripHeight, height - top)};
        decoded = vips_region_prepare(region, &strip) == 0;
    }
    g_object_unref(region);
    return decoded;
}

// The status of encoded bytes: complete when libvips decodes every pixel, unknown type when no
// loader knows them, invalid when the header does not read, truncated when the pixels stop early.
int decodeStatus(const Bytes& data) {
    if (data.empty())
        return IncrementalImageSource::unknownType;
    imaging::initializeImagingLibraries();
    if (!vips_foreign_find_load_buffer(data.data(), data.size())) {
        vips_error_clear();
        return IncrementalImageSource::unknownType;
    }
    // Opening reads the header, while pixels are computed on demand, so success here says nothing
    // about the rest of the data. The fail_on option turns missing pixels into an error where a
    // loader might otherwise fill them in. libvips does not copy the buffer, so data must outlive
    // the image.
    VipsImage* image =
        vips_image_new_from_buffer(data.data(), data.size(), "", "fail_on", VIPS_FAIL_ON_TRUNCATED, "access",
                                   VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!image) {
        vips_error_clear();
        return IncrementalImageSource::invalidData;
    }
    const bool decoded = decodesEveryPixel(image);
    g_object_unref(image);
    // libvips collects messages in a shared buffer; one left by a failed strip would turn up in a
    // later, unrelated error.
    vips_error_clear();
    return decoded ? IncrementalImageSource::complete : IncrementalImageSource::unexpectedEOF;
}

std::string lowercaseScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos)
        return {};
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

// The path of a local file URL ("file:///a/b%20c", "file://localhost/a"), or nothing.
std::optional<std::filesystem::path> filePath(const std::string& url) {
    std::string rest = url.substr(url.find(':') + 1);
    if (rest.rfind("//", 0) != 0)
        return std::nullopt;
    rest = rest.substr(2);
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    std::string path;
    const std::string encoded = rest.substr(slash);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // A percent sign without two hex digits after it is kept as it stands: in "/a%2" the index
        // is 2 and the size 4, so 2 + 2 < 4 fails and the sign is copied.
        if (encoded[i] == '%' && i + 2 < encoded.size() &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(encoded[i + 2]))) {
            const char value = static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            // An encoded zero byte would end the path early when it reaches the system as a C
            // string, and so name another file.
            if (value == '\0')
                return std::nullopt;
            path += value;
            i += 2;
        } else if (encoded[i] == '?' || encoded[i] == '#') {
            // A bare ? or # starts the query or fragment, which is no part of the path. The
            // encoded forms %3F and %23 were decoded above and stay in the name.
            break;
        } else {
            path += encoded[i];
        }
    }
    return std::filesystem::path(path);
}

class Flag : public HasCancellation {
public:
    bool isCancelled() const override { return cancelled.load(); }
    // Atomic because cancel() sets it on the caller's thread while the transfer reads it on a
    // worker.
    std::atomic<bool> cancelled{false};
};

class CurlTransport : public DownloadTransport {
public:
    explicit CurlTransport(std::uint64_t maximumBytes) : _maximumBytes(maximumBytes) {}

    class CurlTask : public Task {
    public:
        void cancel() override { flag->cancelled = true; }
        // Shared with the worker block, which may outlive this task object.
        std::shared_ptr<Flag> flag = std::make_shared<Flag>();
    };

    std::shared_ptr<Task> start(const URLRequest& request, Handlers handlers) override {
        auto task = std::make_shared<CurlTask>();
        // Copied so that the block does not capture this: the transport may be destroyed while a
        // transfer is still running.
        const std::uint64_t maximum = _maximumBytes;
        DispatchQueue::global().async([request, handlers = std::move(handlers), flag = task->flag, maximum] {
            std::uint64_t received = 0;
            try {
                URLResponse response = URLSession::shared().stream(
                    request,
                    [&](const char* data, std::size_t size) {
                        // Counted before the piece is passed on, so the piece that crosses the
                        // limit is not delivered. With a limit of 100 and two pieces of 60, the
                        // first is delivered; the second makes 120 and stops the stream.
                        received += size;
                        if (received > maximum)
                            return false;
                        handlers.didReceiveData(Bytes(data, data + size));
                        return true;
                    },
                    flag.get());
                handlers.didComplete(std::move(response), nullptr);
            } catch (const URLError& error) {
                // A count above the limit means the stream was stopped by the callback, so the
                // error names the limit instead of the one that was caught.
                if (received > maximum)
                    handlers.didComplete(std::nullopt,
                                         std::make_exception_ptr(URLError(
                                             URLError::Code::cannotWriteToFile, request.url,
                                             fmt::format("{}: more than {} bytes", request.url, maximum))));
                else
                    handlers.didComplete(std::nullopt, std::current_exception());
            } catch (...) {
                // Other exceptions are handed over too, since one that escaped would leave the
                // waiting requests without an answer.
                handlers.didComplete(std::nullopt, std::current_exception());
            }
        });
        return task;
    }

private:
    std::uint64_t _maximumBytes;
};

} // namespace

// MARK: image source

std::shared_ptr<IncrementalImageSource> IncrementalImageSource::incremental() {
    return std::make_shared<IncrementalImageSource>();
}

std::shared_ptr<IncrementalImageSource> IncrementalImageSource::open(const std::filesystem::path& path,
                                                                     std::uint64_t maximumBytes) {
    std::error_code error;
    // Checked before reading, so an oversized file never gets into memory; a file of exactly
    // maximumBytes is accepted. The error code form reports a missing file without throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maximumBytes)
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return nullptr;
    auto source = incremental();
    source->update(bytes, true);
    if (source->status() != complete)
        return nullptr;
    return source;
}

void IncrementalImageSource::update(const Bytes& data, bool isFinal) {
    // Decoding can take long, so it happens before the lock is taken and readers keep getting the
    // previous state meanwhile. Data that is not final is not decoded at all and counts as
    // incomplete.
    const int status = isFinal ? decodeStatus(data) : incomplete;
    std::vector<std::function<void(bool)>> observers;
    {
        std::lock_guard lock(_mutex);
        // Replaces the earlier data, so callers pass everything received so far and not just the
        // newest piece.
        _data = data;
        _final = isFinal;
        _status = status;
        // Copied so that observers run after the mutex is released. They may then call status(),
        // data() or observe() without deadlocking.
        observers = _observers;
    }
    for (const auto& observer : observers)
        observer(isFinal);
}

int IncrementalImageSource::status() const {
    std::lock_guard lock(_mutex);
    return _status;
}

Bytes IncrementalImageSource::data() const {
    std::lock_guard lock(_mutex);
    return _data;
}

void IncrementalImageSource::observe(std::function<void(bool)> observer) {
    // An observer hears of later updates only; one added after the final update is not told about
    // it.
    std::lock_guard lock(_mutex);
    _observers.push_back(std::move(observer));
}

ImageSourceError::ImageSourceError(int status)
    : Error(status == IncrementalImageSource::unexpectedEOF ? "The image data is truncated."
            : status == IncrementalImageSource::invalidData ? "The image data is invalid."
            : status == IncrementalImageSource::unknownType
                ? "The image data has an unknown type."
                : fmt::format("The image could not be read (status {}).", status)),
      _status(status) {}

std::exception_ptr ImageSourceError::forStatus(int status) {
    // Neither status is a failure, and a null pointer stands for no error in the completions.
    if (status == IncrementalImageSource::complete || status == IncrementalImageSource::incomplete)
        return nullptr;
    return std::make_exception_ptr(ImageSourceError(status));
}

std::shared_ptr<DownloadTransport> DownloadTransport::curl(std::uint64_t maximumBytes) {
    return std::make_shared<CurlTransport>(maximumBytes);
}

// MARK: downloader

// One transfer in progress, shared by the requests for one URL request.
class ImageSourceDownloader::DownloadTask {
public:
    Key key;
    std::shared_ptr<DownloadTransport::Task> sessionTask;
    std::shared_ptr<IncrementalImageSource> imageSource = IncrementalImageSource::incremental();
    Bytes data;
    std::exception_ptr error;
    // Strong references, so a request is still answered when its caller dropped the task. The
    // tasks point back weakly, which avoids a cycle.
    std::vector<std::shared_ptr<Task>> tasks;
};

std::shared_ptr<DownloadTransport::Task> ImageSourceDownloader::Task::sessionTask() const {
    // Gives null once the transfer has ended, and for tasks that never had one, such as those for
    // local files.
    const auto transfer = _downloadTask.lock();
    return transfer ? transfer->sessionTask : nullptr;
}

void ImageSourceDownloader::Task::cancel() {
    const auto transfer = _downloadTask.lock();
    if (!transfer || !_downloader)
        return;
    _downloader->cancel(transfer, this);
}

ImageSourceDownloader::ImageSourceDownloader(std::shared_ptr<DownloadTransport> transport,
                                             std::uint64_t maximumBytes)
    : _transport(transport ? std::move(transport) : DownloadTransport::curl(maximumBytes)),
      _maximumBytes(maximumBytes) {
    _lifetime->downloader = this;
}

ImageSourceDownloader::~ImageSourceDownloader() {
    {
        // Taking the mutex means a concurrent post() has either queued its block already or will
        // find the null pointer.
        std::lock_guard lock(_lifetime->mutex);
        _lifetime->downloader = nullptr;
    }
    // Stop the transfers still running; their late callbacks find no downloader.
    _queue.sync([this] {
        // Done on the queue because _tasks belongs to it. Waiting here also lets blocks queued
        // earlier finish, which use the downloader through a plain pointer.
        for (const auto& [key, transfer] : _tasks)
            if (transfer->sessionTask)
                transfer->sessionTask->cancel();
        _tasks.clear();
    });
}

void ImageSourceDownloader::post(const std::shared_ptr<Lifetime>& lifetime,
                                 std::function<void(ImageSourceDownloader&)> block) {
    // Held while the block is queued, so the downloader cannot be destroyed between the check and
    // the call to async.
    std::lock_guard lock(lifetime->mutex);
    if (ImageSourceDownloader* downloader = lifetime->downloader)
        downloader->_queue.async([downloader, block = std::move(block)] { block(*downloader); });
}

ImageSourceDownloader& ImageSourceDownloader::shared() {
    static ImageSourceDownloader downloader;
    return downloader;
}

void ImageSourceDownloader::drain() const {
    _queue.sync([] {});
}

ImageSourceDownloader::Key ImageSourceDownloader::keyOf(const URLRequest& request) {
    // The same address with another cache policy or timeout is a different key, with its own
    // transfer and its own remembered answer.
    return {request.url, static_cast<int>(request.cachePolicy), request.timeoutInterval};
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::remembered(const Key& key) const {
    std::lock_guard lock(_cacheMutex);
    const auto it = _cachedTasks.find(key);
    return it == _cachedTasks.end() ? nullptr : it->second;
}

void ImageSourceDownloader::remember(const Key& key, std::shared_ptr<Task> task) {
    std::lock_guard lock(_cacheMutex);
    // The second member is true only for a new key. A replaced entry keeps its place in the order,
    // so each key is queued once and the front names an existing entry.
    if (_cachedTasks.insert_or_assign(key, std::move(task)).second)
        _cacheOrder.push_back(key);
    // A bounded memory: the oldest answers go first.
    while (_cachedTasks.size() > rememberedRequests) {
        _cachedTasks.erase(_cacheOrder.front());
        _cacheOrder.pop_front();
    }
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::download(const std::string& url,
                                                                             Completion completion) {
    return task(URLRequest(url), std::move(completion));
}

std::shared_ptr<ImageSourceDownloader::Task> ImageSourceDownloader::task(const URLRequest& request,
                                                                         Completion completion) {
    const Key key = keyOf(request);
    // A remembered answer is given on the caller's thread before this returns, with the image
    // source but no raw data or response. Callers share the one task object.
    if (auto task = remembered(key)) {
        if (completion)
            completion(task->_imageSource, std::nullopt, std::nullopt, nullptr);
        return task;
    }

    const std::string scheme = lowercaseScheme(request.url);
    if (scheme == "file") {
        const auto path = filePath(request.url);
        auto source = path ? IncrementalImageSource::open(*path, _maximumBytes) : nullptr;
        const bool opened = source != nullptr;
        if (!source) {
            source = IncrementalImageSource::incremental();
            // A final update with no data sets the status to unknown type. The completion
            // therefore gets that error for a missing, oversized or damaged file alike.
            source->update({}, true);
        }
        auto task = std::make_shared<Task>();
        task->_imageSource = source;
        task->_downloader = this;
        if (opened)
            remember(key, task); // a file that did not open is tried again next time
        if (completion)
            completion(source, std::nullopt, std::nullopt, ImageSourceError::forStatus(source->status()));
        return task;
    }
    if (scheme != "http" && scheme != "https") {
        auto source = IncrementalImageSource::incremental();
        source->update({}, true);
        auto task = std::make_shared<Task>();
        task->_imageSource = source;
        if (completion)
            completion(source, std::nullopt, std::nullopt,
                       std::make_exception_ptr(URLError(
                           URLError::Code::unsupportedURL, request.url,
                           fmt::format("Only http, https and file URLs are loaded: {}", request.url))));
        return task;
    }

    return _queue.sync([&] {
        // Looking up and starting happen in one block on the queue, so two threads asking for the
        // same key at once end up with one transfer.
        auto& transfer = _tasks[key];
        if (!transfer) {
            transfer = std::make_shared<DownloadTask>();
            transfer->key = key;
            // The handlers hold the transfer weakly, so that a slow transport does not keep an
            // abandoned one alive.
            std::weak_ptr<DownloadTask> weak = transfer;
            DownloadTransport::Handlers handlers;
            handlers.didReceiveData = [lifetime = _lifetime, weak](Bytes bytes) {
                post(lifetime, [weak, bytes = std::move(bytes)](ImageSourceDownloader& downloader) mutable {
                    if (auto t = weak.lock())
                        downloader.didReceiveData(t, std::move(bytes));
                });
            };
            handlers.didComplete = [lifetime = _lifetime, weak](std::optional<URLResponse> response,
                                                                std::exception_ptr error) {
                post(lifetime,
                     [weak, response = std::move(response), error](ImageSourceDownloader& downloader) {
                         if (auto t = weak.lock())
                             downloader.didComplete(t, response, error);
                     });
            };
            // Handlers may fire at once, but what they post waits behind this block. The task
            // below is therefore in the list before a completion is processed.
            transfer->sessionTask = _transport->start(request, std::move(handlers));
        }
        auto task = std::make_shared<Task>();
        task->_downloadTask = transfer;
        task->_imageSource = transfer->imageSource;
        task->_completionHandler = std::move(completion);
        task->_downloader = this;
        transfer->tasks.push_back(task);
        return task;
    });
}

void ImageSourceDownloader::didReceiveData(const std::shared_ptr<DownloadTask>& transfer, Bytes bytes) {
    const auto it = _tasks.find(transfer->key);
    // Comparing the key is not enough: after a cancellation a new transfer may run under the same
    // key, and late pieces of the old one must not reach it.
    if (it == _tasks.end() || it->second != transfer)
        return; // a transfer nobody waits for any more
    transfer->data.insert(transfer->data.end(), bytes.begin(), bytes.end());
    transfer->imageSource->update(transfer->data, false);
}

void ImageSourceDownloader::didComplete(const std::shared_ptr<DownloadTask>& transfer,
                                        std::optional<URLResponse> response, std::exception_ptr error) {
    const auto it = _tasks.find(transfer->key);
    if (it == _tasks.end() || it->second != transfer)
        return;
    // Removed before the completions run, so a later request for this key is answered from memory
    // or starts afresh, and does not join a finished transfer.
    _tasks.erase(it);
    // The status is that of the whole data, so the final update comes first.
    transfer->imageSource->update(transfer->data, true);
    const int status = transfer->imageSource->status();
    // The transport's error wins over the decoder's: a connection lost halfway is reported as such
    // and not as truncated data.
    transfer->error = error ? error : ImageSourceError::forStatus(status);
    // Only a complete image is remembered, so a failed request goes to the network again next
    // time. The first waiting task stands for them all.
    if (!error && status == IncrementalImageSource::complete && !transfer->tasks.empty())
        remember(transfer->key, transfer->tasks.front());
    const auto tasks = transfer->tasks;
    for (const auto& task : tasks) {
        if (!task->_completionHandler)
            continue;
        const Completion completion = std::move(task->_completionHandler);
        // Cleared explicitly because a moved-from function has no specified content. A cancel()
        // still waiting in the queue then finds no handler, and the completion runs once.
        task->_completionHandler = nullptr;
        completion(task->_imageSource, transfer->data, response, transfer->error);
    }
}

void ImageSourceDownloader::cancel(const std::shared_ptr<DownloadTask>& transfer, Task* task) {
    // The block holds the transfer strongly. The task pointer serves only as an address to
    // compare, so it is not followed even if the task has gone.
    _queue.async([this, transfer, task] {
        auto& tasks = transfer->tasks;
        const auto found =
            std::find_if(tasks.begin(), tasks.end(), [&](const auto& t) { return t.get() == task; });
        if (found == tasks.end())
            return;
        // Keeps the task alive after erase(), which may drop the last reference to it.
        const std::shared_ptr<Task> cancelled = *found;
        tasks.erase(found);
        if (cancelled->_completionHandler) {
            const Completion completion = std::move(cancelled->_completionHandler);
            cancelled->_completionHandler = nullptr;
            completion(cancelled->_imageSource, std::nullopt, std::nullopt,
                       std::make_exception_ptr(URLError(URLError::Code::cancelled, std::get<0>(transfer->key),
                                                        "The request was cancelled.")));
        }
        // With two requests on one transfer, the first cancellation leaves one waiting and the
        // transfer runs on; the second empties the list and stops it.
        if (tasks.empty()) {
            // Nobody waits: stop the transfer, and let a new request start a fresh one rather than
            // join this cancelled one.
            const auto it = _tasks.find(transfer->key);
            // The entry may be gone already or belong to a newer transfer with the same key, which
            // must stay.
            if (it != _tasks.end() && it->second == transfer)
                _tasks.erase(it);
            if (transfer->sessionTask)
                transfer->sessionTask->cancel();
        }
    });
}

} // namespace quor
