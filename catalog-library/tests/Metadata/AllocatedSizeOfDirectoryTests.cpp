/*
 * Measures the disk space that allocatedSizeOfDirectory adds up for chosen file extensions, and
 * checks the small stream helpers for logging, peeking and subscribing. The size test builds a
 * small tree and compares the sum with what lstat reports for each file, while captured log
 * records show which entries were ignored. The log capture is shared, so it is cleared before each
 * count.
 */
#include "catalog-library/Metadata/AllocatedSizeOfDirectory.h"
#include "catalog-library/Metadata/CombineExtensions.h"

#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// The status is zeroed first, so a failing lstat counts as 0. st_blocks is in units of 512 bytes
// on Linux whatever the file system's own block size: 10000 bytes on 4096-byte blocks take three
// of them, 24 units, 12288 bytes.
std::uint64_t allocated(const fs::path& file) {
    struct stat status {};
    ::lstat(file.c_str(), &status);
    return static_cast<std::uint64_t>(status.st_blocks) * 512u;
}

std::size_t warnings(const std::shared_ptr<MemoryLogDestination>& capture) {
    std::size_t n = 0;
    // A record counts when it has both the level and the phrase, so other warnings do not disturb
    // the number.
    for (const auto& record : capture->records())
        n += record.level == LogLevel::warning &&
             record.message.find(" HAS BEEN IGNORED IN ") != std::string::npos;
    return n;
}

} // namespace

TEST(AllocatedSizeOfDirectory, CountsRegularFilesOfTheTypesWhateverTheCaseOfTheirExtension) {
    TestFolder folder;
    const std::string block(10000, 'x');
    auto jpg = folder.makeFile("a/one.JPG", block);
    auto raw = folder.makeFile("Lib.photoslibrary/originals/two.cr2", block);
    folder.makeFile("a/notes.txt", block);
    folder.makeFile("a/README", block);
    folder.makeFile(".hidden/three.jpg", block);
    auto hidden = folder.path() / ".hidden/three.jpg";

    auto capture = catalogLogCapture();
    capture->clear();
    // The package folder's extension is in the set, so it causes no warning, and the file inside
    // it is still counted, as is the one in the hidden folder.
    EXPECT_EQ(allocatedSizeOfDirectory(folder.path(), {"jpg", "cr2", "photoslibrary"}),
              allocated(jpg) + allocated(raw) + allocated(hidden));
    EXPECT_EQ(warnings(capture), 1u); // notes.txt; README has no extension
    capture->clear();
    // With an empty set nothing matches, so the sum is 0 and each entry that has an extension is
    // reported.
    EXPECT_EQ(allocatedSizeOfDirectory(folder.path(), {}), 0u);
    EXPECT_EQ(warnings(capture), 5u); // one.JPG, the package folder, two.cr2, notes.txt, three.jpg
    EXPECT_EQ(allocatedSizeOfDirectory(folder.path(), {"JPG"}), 0u); // the set must be lower-case
    EXPECT_THROW(allocatedSizeOfDirectory(folder.path() / "missing", {"jpg"}), fs::filesystem_error);
}

TEST(StreamOperations, LogErrorPeekAndSubscribingWithoutHandlers) {
    auto capture = catalogLogCapture();
    capture->clear();
    std::vector<int> seen;
    std::exception_ptr failure;
    auto failing = Observable<int>::create([](const Observer<int>& o) {
        o.onNext(1);
        o.onError(std::make_exception_ptr(std::runtime_error("broken")));
        return Disposable::empty();
    });
    // The peek handler sits upstream of the subscriber and sees the value first, hence 10 before
    // 1. The error must be logged and still reach the subscriber's error handler.
    logError(peek(failing, [&](int v) {
        seen.push_back(v * 10);
    })).subscribe([&](int v) { seen.push_back(v); }, [&](std::exception_ptr e) { failure = e; });
    EXPECT_EQ(seen, (std::vector<int>{10, 1}));
    EXPECT_TRUE(failure);
    ASSERT_FALSE(capture->records().empty());
    EXPECT_EQ(capture->records().back().message, "broken");
    EXPECT_EQ(capture->records().back().level, LogLevel::error);

    int count = 0;
    {
        DisposeBag bag;
        // The counter sits in the peek, so it reaches 3 just because this call really subscribes;
        // the events themselves go nowhere.
        subscribeIgnoringEvents(peek(Observable<int>::from({1, 2, 3}), [&](int) { ++count; }), bag);
    }
    EXPECT_EQ(count, 3);
}
