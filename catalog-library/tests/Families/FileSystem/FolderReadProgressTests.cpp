// What the folder readers tell of their reads, which a run shows while it prepares: the masters' and the
// videos' reads report their progress one unit per file (a hundredth of the pass at a time, and at
// both ends), the preparation says what it reads with the count read so far, up to the summary's count,
// and a listing of the masters (what the checks before a run look at) reads no file.

#include "catalog-library/Catalogs/Conversion/ReaderPreparation.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

using Counts = std::vector<std::pair<std::int64_t, std::int64_t>>; // completed, total

std::shared_ptr<ProgressNotificationToken> record(CatalogHelperWithProgress& reader, ProgressScope scope,
                                                  Counts& counts) {
    return reader.addProgressObserver(scope, [&counts](const std::shared_ptr<Progress>& progress) {
        counts.emplace_back(progress->completedUnitCount(), progress->totalUnitCount());
    });
}

// The counts start at 0, end at the total and only grow, by at most a hundredth of the total each time
// (one file at a time below a hundred files).
::testing::AssertionResult countsThePass(const Counts& counts, std::int64_t total) {
    if (counts.empty())
        return ::testing::AssertionFailure() << "nothing was told";
    if (counts.front().first != 0 || counts.back().first != total)
        return ::testing::AssertionFailure()
               << "from " << counts.front().first << " to " << counts.back().first << " of " << total;
    const std::int64_t step = std::max<std::int64_t>(1, (total + 99) / 100);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i].second != total)
            return ::testing::AssertionFailure() << "a total of " << counts[i].second;
        if (i > 0 && (counts[i].first <= counts[i - 1].first || counts[i].first - counts[i - 1].first > step))
            return ::testing::AssertionFailure()
                   << "from " << counts[i - 1].first << " to " << counts[i].first << " of " << total;
    }
    return ::testing::AssertionSuccess();
}

TEST(FolderReadProgress, APlainFoldersReadsCountTheirFilesAndAnObserverRemovedHearsNoMore) {
    TemporaryFolder folder;
    const fs::path photos = folder.path() / "Photos";
    fs::create_directories(photos / "videos");
    constexpr int images = 250;
    for (int i = 0; i < images; ++i)
        std::ofstream(photos / ("IMG_" + std::to_string(i) + ".jpg")) << "not really a picture " << i;
    for (int i = 0; i < 3; ++i)
        std::ofstream(photos / "videos" / ("clip" + std::to_string(i) + ".mov")) << "not a movie";
    auto reader = FinderCatalogHelper::make(photos.string(), {});
    ASSERT_TRUE(reader && reader->Load());
    Counts masters, videos, removed;
    const auto mastersToken = record(*reader, ProgressScope::masterScanning, masters);
    const auto videosToken = record(*reader, ProgressScope::videoScanning, videos);
    const auto removedToken = record(*reader, ProgressScope::masterScanning, removed);
    // An observer without a block is allowed.
    reader->addProgressObserver(ProgressScope::masterScanning, {});
    removedToken->cancel();
    removedToken->cancel();

    EXPECT_EQ(reader->masters(nullptr).size(), std::size_t(images));
    EXPECT_EQ(reader->videos(nullptr).size(), 3u);
    EXPECT_TRUE(countsThePass(masters, images));
    EXPECT_LE(masters.size(), 102u) << "about a hundred notifications for a pass of any size";
    EXPECT_TRUE(countsThePass(videos, 3));
    EXPECT_TRUE(removed.empty());

    // A cancelled read tells where it stopped.
    TemporaryFolder other;
    fs::create_directories(other.path() / "Photos");
    for (int i = 0; i < 10; ++i)
        std::ofstream(other.path() / "Photos" / ("P" + std::to_string(i) + ".jpg")) << i;
    auto stopped = FinderCatalogHelper::make((other.path() / "Photos").string(), {});
    ASSERT_TRUE(stopped && stopped->Load());
    Counts stoppedCounts;
    auto coordinator = std::make_shared<testing::FakeConversionCoordinator>();
    const auto token = stopped->addProgressObserver(
        ProgressScope::masterScanning, [&](const std::shared_ptr<Progress>& progress) {
            stoppedCounts.emplace_back(progress->completedUnitCount(), progress->totalUnitCount());
            if (progress->completedUnitCount() == 4)
                coordinator->raiseFlagOnly();
        });
    EXPECT_TRUE(stopped->masters(coordinator).empty());
    ASSERT_FALSE(stoppedCounts.empty());
    EXPECT_EQ(stoppedCounts.back(), (std::pair<std::int64_t, std::int64_t>(4, 10)));
}

TEST(FolderReadProgress, ATakeoutsPreparationSaysHowManyOriginalsAndVideosItHasRead) {
    TemporaryFolder folder;
    const fs::path takeout = testing::rebuildTakeoutTree(
        fs::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", folder.path());
    auto reader = GooglePhotoCatalogHelper::make((takeout / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const CatalogInfo info = reader->getInfo();
    const std::int64_t photos = info.photoCount->totalMasterCount();
    const std::int64_t videos = info.videoCount->totalVideoCount();
    ASSERT_GT(photos, 10);
    ASSERT_EQ(videos, 1);

    // The masters as listed, for where they lie: no file is read for them.
    const auto listed = reader->listedMasters();
    EXPECT_EQ(listed.size(), reader->masterIds().size());
    EXPECT_FALSE(reader->masterFullyLoaded());

    std::vector<CatalogReadingProgress> reports;
    const bool prepared = rxPrepare(
        reader, std::make_shared<testing::FakeConversionCoordinator>(),
        Observer<CatalogReadingProgress>([&](const CatalogReadingProgress& p) { reports.push_back(p); }));
    ASSERT_TRUE(prepared);
    EXPECT_TRUE(reader->masterFullyLoaded());

    // Each kind's counted reports come after its uncounted one and before the next kind's, counting up
    // by one file (the takeout holds fewer than a hundred), their fractions within the kind's share.
    const auto counted = [&](const std::string& what, std::int64_t total, const std::string& after,
                             const std::string& before, double first, double last) {
        SCOPED_TRACE(what);
        const std::regex form("Reading all " + what + ": ([0-9]+) of ([0-9]+)…");
        std::size_t at = 0;
        while (at < reports.size() && reports[at].message != after)
            ++at;
        ASSERT_LT(at, reports.size());
        std::int64_t expected = 0;
        for (++at; at < reports.size() && reports[at].message != before; ++at) {
            std::smatch match;
            const std::string message = reports[at].message.value_or("");
            ASSERT_TRUE(std::regex_match(message, match, form)) << message;
            EXPECT_EQ(std::stoll(match[1]), expected) << message;
            EXPECT_EQ(std::stoll(match[2]), total) << message;
            const double fraction = reports[at].progress.value_or(-1);
            EXPECT_GE(fraction, first);
            EXPECT_LE(fraction, last);
            ++expected;
        }
        EXPECT_EQ(expected, total + 1) << "from 0 to " << total;
        EXPECT_LT(at, reports.size()) << "the next kind is read after";
    };
    counted("originals", photos, "Reading all originals…", "Reading all versions…", 0.05, 0.4);
    counted("videos", videos, "Reading all videos…", "Reading all video versions…", 0.8, 0.9);
}

} // namespace
} // namespace quor
