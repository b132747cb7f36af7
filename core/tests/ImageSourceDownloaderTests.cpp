/*
 * Drives the image downloader by hand through a fake transport that records transfers and does
 * nothing on its own. A test starts a download, plays bytes and a completion into the recorded
 * handlers, and then calls drain() before it looks at the results, because the downloader handles
 * those events later. Requests for the same address share one transfer and one incremental image
 * source, which is fed as data arrives. Local files, remembered images and refused addresses skip
 * the transport and answer before download() returns.
 */
#include "core/Networking/ImageSourceDownloader.h"

#include "core/ImageHashing/RGBAImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace quor {
namespace {

namespace fs = std::filesystem;

// A transport whose transfers the test drives by hand.
class FakeTransport : public DownloadTransport {
public:
    // Cancelling only sets a flag. No completion follows by itself, so a test decides if and when
    // the transport reports the cancellation.
    struct Transfer : Task {
        URLRequest request{""};
        Handlers handlers;
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    std::shared_ptr<Task> start(const URLRequest& request, Handlers handlers) override {
        auto transfer = std::make_shared<Transfer>();
        transfer->request = request;
        transfer->handlers = std::move(handlers);
        // The list shares ownership of the transfer, so its handlers can still be called after the
        // downloader has let go of the task.
        started.push_back(transfer);
        return transfer;
    }
    std::vector<std::shared_ptr<Transfer>> started;
};

// One run of a completion closure with its arguments. The number of entries in a list shows how
// often that request was answered.
struct Call {
    std::shared_ptr<IncrementalImageSource> source;
    std::optional<Bytes> bytes;
    std::optional<URLResponse> response;
    std::exception_ptr error;
};

// Gives 0 for no error, the image status for an ImageSourceError and 1 for another kind. An
// exception_ptr can't be inspected directly, so it is rethrown and caught.
int statusOf(const std::exception_ptr& error) {
    if (!error)
        return 0;
    try {
        std::rethrow_exception(error);
    } catch (const ImageSourceError& e) {
        return e.status();
    } catch (...) {
        return 1;
    }
}

// Needs a non-null pointer, since rethrowing a null one is undefined. An error that is no URLError
// counts as unknown.
URLError::Code urlCodeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const URLError& e) {
        return e.code();
    } catch (...) {
        return URLError::Code::unknown;
    }
}

// A 64 × 64 PNG whose pixel data is most of the file (so that half of it is a readable header with
// truncated pixels).
Bytes png() {
    std::vector<std::uint8_t> pixels(64 * 64 * 4);
    // Multiplying by a large odd number and keeping bits 13 to 20 scatters the values, for example
    // 0 for i = 0 and 187 for i = 1. Such noise hardly compresses, which keeps the pixel data
    // large.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return *RGBAImage(64, 64, std::move(pixels)).encodedPNG();
}

class Downloader : public ::testing::Test {
protected:
    // The closure holds a reference to the list, so the list must outlive the last moment the
    // downloader may call it.
    ImageSourceDownloader::Completion recorder(std::vector<Call>& calls) {
        return [&calls](auto source, auto bytes, auto response, auto error) {
            calls.push_back(Call{source, bytes, response, error});
        };
    }
    URLResponse ok() const {
        URLResponse response;
        response.statusCode = 200;
        response.url = "https://example.test/a.png";
        return response;
    }

    // Must stay declared before the downloader, whose constructor receives it: members are
    // initialised in declaration order.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    // The second argument is the size cap, here 1,048,576 bytes, far above the test picture.
    ImageSourceDownloader downloader{transport, 1 << 20};
    const std::string url = "https://example.test/a.png";
};

TEST_F(Downloader, SharesOneTransferAndFeedsPartialData) {
    std::vector<Call> first, second;
    const auto a = downloader.download(url, recorder(first));
    const auto b = downloader.download(url, recorder(second));
    // The second request came while the first was running and joined it instead of starting its
    // own transfer.
    ASSERT_EQ(transport->started.size(), 1u);
    EXPECT_EQ(a->imageSource(), b->imageSource());
    EXPECT_EQ(a->sessionTask(), transport->started[0]);

    std::vector<bool> updates;
    a->imageSource()->observe([&](bool isFinal) { updates.push_back(isFinal); });
    const Bytes image = png();
    const auto& handlers = transport->started[0]->handlers;
    // Twenty bytes hold the PNG signature (8), the length and name of the header chunk (8) and the
    // width (4), so the header breaks off before the height.
    handlers.didReceiveData(Bytes(image.begin(), image.begin() + 20));
    downloader.drain();
    EXPECT_EQ(a->imageSource()->status(), IncrementalImageSource::incomplete);
    EXPECT_EQ(a->imageSource()->data().size(), 20u);
    handlers.didReceiveData(Bytes(image.begin() + 20, image.end()));
    handlers.didComplete(ok(), nullptr);
    downloader.drain();

    // One notice for each of the two pieces of data, then the final one at completion.
    EXPECT_EQ(updates, (std::vector<bool>{false, false, true}));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].source, second[0].source);
    // Both requests get the whole file, joined from the two pieces.
    EXPECT_EQ(first[0].bytes, image);
    EXPECT_EQ(second[0].bytes, image);
    EXPECT_FALSE(first[0].error);
    EXPECT_EQ(first[0].response->statusCode, 200);
    EXPECT_EQ(a->imageSource()->status(), IncrementalImageSource::complete);

    // Remembered: answered at once from memory, without bytes, response or error.
    std::vector<Call> third;
    // No drain() is needed before the checks, as a remembered image is answered inside the call.
    const auto c = downloader.download(url, recorder(third));
    EXPECT_EQ(c, a);
    EXPECT_EQ(transport->started.size(), 1u);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_FALSE(third[0].bytes);
    EXPECT_FALSE(third[0].response);
    EXPECT_FALSE(third[0].error);
    c->cancel(); // without a transfer: ignored
    downloader.drain();
}

TEST_F(Downloader, DataThatIsNoCompleteImageFailsAndIsNotRemembered) {
    const Bytes image = png();
    Bytes invalid = image;
    // The signature in bytes 0 to 7 stays intact, so the data is still recognised as PNG and fails
    // as invalid rather than as an unknown type.
    for (std::size_t i = 12; i < 40 && i < invalid.size(); ++i)
        invalid[i] = 0xAB; // a damaged header
    struct Case {
        Bytes data;
        int status;
    } cases[] = {
        {Bytes(image.begin(), image.begin() + static_cast<long>(image.size() / 2)),
         IncrementalImageSource::unexpectedEOF},
        {invalid, IncrementalImageSource::invalidData},
        {Bytes{'h', 'e', 'l', 'l', 'o'}, IncrementalImageSource::unknownType},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A different query string gives each case its own address, so no case can join or reuse
        // the transfer of another.
        const std::string address = url + "?" + std::to_string(index++);
        std::vector<Call> calls;
        downloader.download(address, recorder(calls));
        auto transfer = transport->started.back();
        transfer->handlers.didReceiveData(c.data);
        transfer->handlers.didComplete(ok(), nullptr);
        downloader.drain();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(statusOf(calls[0].error), c.status) << address;
        const auto before = transport->started.size();
        downloader.download(address);
        // The same address must reach the transport again after the failure.
        EXPECT_EQ(transport->started.size(), before + 1) << "a failed transfer is not remembered";
    }
}

// The decoder's answer for damaged data must not depend on thread timing: read the same data again
// and again.
TEST(IncrementalImageSource, DamagedDataIsNeverTakenForACompleteImage) {
    const Bytes image = png();
    const Bytes truncated(image.begin(), image.begin() + static_cast<long>(image.size() / 2));
    // One source serves all the reads, and each update hands it the data from the start again.
    const auto source = IncrementalImageSource::incremental();
    for (int i = 0; i < 200; ++i) {
        source->update(truncated, true);
        ASSERT_EQ(source->status(), IncrementalImageSource::unexpectedEOF) << "read " << i;
    }
    // The same source must still accept good data after 200 failures, so an earlier error leaves
    // no trace.
    source->update(image, true);
    EXPECT_EQ(source->status(), IncrementalImageSource::complete);
}

TEST_F(Downloader, TransportErrorsReachEveryWaitingRequest) {
    std::vector<Call> first, second;
    downloader.download(url, recorder(first));
    downloader.download(url, recorder(second));
    transport->started[0]->handlers.didReceiveData(Bytes{1, 2, 3});
    // The transport reports an error and no response after some bytes have already come in.
    transport->started[0]->handlers.didComplete(
        std::nullopt,
        std::make_exception_ptr(URLError(URLError::Code::badServerResponse, url, "HTTP status 404", 404)));
    downloader.drain();
    for (const auto* calls : {&first, &second}) {
        ASSERT_EQ(calls->size(), 1u);
        EXPECT_EQ(urlCodeOf((*calls)[0].error), URLError::Code::badServerResponse);
        // The bytes received before the failure are handed over together with the error.
        EXPECT_EQ((*calls)[0].bytes, (Bytes{1, 2, 3}));
    }
    downloader.download(url);
    EXPECT_EQ(transport->started.size(), 2u);
}

TEST_F(Downloader, CancellingWithdrawsOneRequest) {
    std::vector<Call> first, second;
    const auto a = downloader.download(url, recorder(first));
    const auto b = downloader.download(url, recorder(second));
    // Only the first request is withdrawn: its completion gets the cancelled error while the
    // shared transfer runs on.
    a->cancel();
    downloader.drain();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(urlCodeOf(first[0].error), URLError::Code::cancelled);
    EXPECT_FALSE(transport->started[0]->cancelled); // the other request still waits

    // With the last waiting request gone, the transfer itself is cancelled.
    b->cancel();
    downloader.drain();
    EXPECT_TRUE(transport->started[0]->cancelled);
    ASSERT_EQ(second.size(), 1u);
    // The transport then reports its cancellation: nobody is called twice.
    transport->started[0]->handlers.didComplete(
        std::nullopt, std::make_exception_ptr(URLError(URLError::Code::cancelled, url, "cancelled")));
    downloader.drain();
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u);
    // A new request starts a fresh transfer instead of joining the cancelled one.
    downloader.download(url);
    EXPECT_EQ(transport->started.size(), 2u);
}

TEST_F(Downloader, RefusesOtherSchemes) {
    // Besides foreign schemes the list holds a bare file name and an empty text, which have no
    // scheme at all.
    for (const std::string address :
         {"ftp://example.test/a.png", "data:image/png;base64,AAAA", "javascript:alert(1)", "a.png", ""}) {
        std::vector<Call> calls;
        const auto task = downloader.download(address, recorder(calls));
        ASSERT_EQ(calls.size(), 1u) << address;
        EXPECT_EQ(urlCodeOf(calls[0].error), URLError::Code::unsupportedURL) << address;
        // A task is returned even for a refused address, but it has no transport task behind it.
        EXPECT_FALSE(task->sessionTask());
    }
    EXPECT_TRUE(transport->started.empty());
}

TEST_F(Downloader, OpensLocalFilesDirectly) {
    const fs::path folder = fs::temp_directory_path() / ("quor-download-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "a picture.png";
    const Bytes image = png();
    auto write = [&](const Bytes& bytes) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The address writes the space as %20 while the file name has a real space, so the path must
    // be percent-decoded before it is opened.
    const std::string address = "file://" + (folder / "a%20picture.png").string();

    write(Bytes{'n', 'o'});
    std::vector<Call> calls;
    const auto failed = downloader.download(address, recorder(calls));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(statusOf(calls[0].error), IncrementalImageSource::unknownType);
    // After a failed read the source keeps none of the two bytes.
    EXPECT_TRUE(failed->imageSource()->data().empty());
    EXPECT_FALSE(failed->sessionTask());

    // Not remembered after a failure: the file is read again.
    write(image);
    calls.clear();
    const auto opened = downloader.download(address, recorder(calls));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].error);
    EXPECT_EQ(opened->imageSource()->status(), IncrementalImageSource::complete);
    // The successful read is remembered, and asking again gives the same task.
    EXPECT_EQ(downloader.download(address), opened);
    EXPECT_TRUE(transport->started.empty());

    // Files above the size cap are not read.
    ImageSourceDownloader small(transport, 16);
    calls.clear();
    small.download("file://" + file.string(), recorder(calls));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].error);
    fs::remove_all(folder);
}

} // namespace
} // namespace quor
