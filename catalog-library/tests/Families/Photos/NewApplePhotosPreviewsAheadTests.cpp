// The Photos export's previews made ahead on workers: a whole run's derivative previews, each made
// from a stored preview, from its master or as the placeholder, must be the files the task wrote when
// it made its picture itself, with the reader asked one question at a time.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGColor.h"
#include "core/Imaging/CGImage.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

struct FiledVersion : FakeVersion {
    using FakeVersion::FakeVersion;
    std::string path;
    std::optional<std::string> masterPath() const override { return path; }
};

// A source that stores previews of some versions, and counts how many of its preview questions are
// answered at once.
class PreviewsSource : public FakeFullReader, public virtual HasPreviews {
public:
    std::map<std::string, VersionPreviews> stored;
    std::atomic<int> asking{0};
    std::atomic<int> mostAtOnce{0};

    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override {
        const int now = ++asking;
        mostAtOnce = std::max(mostAtOnce.load(), now);
        // Long enough for a second question to arrive meanwhile, were questions asked at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --asking;
        const auto found = stored.find(version.uuid());
        return found == stored.end() ? std::nullopt : std::optional<VersionPreviews>(found->second);
    }
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition&) override { return std::nullopt; }
    CatalogInfo getInfo() override { return countedPhotosInfo(); }
};

std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(NewApplePhotosPreviewsAhead, EveryPreviewOfARunIsTheFileItsTaskMadeAlone) {
    TestFolder folder;
    auto source = std::make_shared<PreviewsSource>();
    source->type = CatalogType::Lightroom;
    source->url = folder.path() / "source.lrcat";
    const fs::path in = folder.path() / "in";
    const fs::path expected = folder.path() / "expected";
    fs::create_directories(in);
    fs::create_directories(expected);
    const std::string text = localized("ApplePhotos.PlaceHolderTextWhenNoPreview",
                                       "This text is draw over an image that can not be previewed");

    // Twenty versions, more than the pictures under way at once: every fifth with a stored preview,
    // the eleventh with a master that is no picture, the others made from their masters, each of its
    // own size so that each written file is told apart. What each should get is written the way the
    // task wrote it before its pictures were made ahead: straight from the decoded picture.
    constexpr int kVersions = 20;
    int storedCount = 0;
    std::multiset<std::string> wanted;
    for (int i = 0; i < kVersions; ++i) {
        const std::string uuid = "m" + std::to_string(i);
        const fs::path masterFile = in / (uuid + ".jpg");
        auto master = std::make_shared<FakeMaster>(uuid, uuid + ".jpg");
        master->_masterPath = masterFile.string();
        auto version = std::make_shared<FiledVersion>("v" + std::to_string(i), uuid, true);
        version->path = masterFile.string();
        source->_masters.push_back(master);
        source->_versions.push_back(version);
        const fs::path reference = expected / (uuid + ".jpeg");
        if (i == 10) {
            std::ofstream(masterFile) << "not a picture";
            continue;
        }
        ASSERT_TRUE(CGImage::blank(300 + i, 200)->writeJPEG(masterFile, false, false, 0.8));
        if (i % 5 == 0) {
            VersionPreview preview;
            preview.quality = PreviewQuality::largeSize;
            preview.path = (in / (uuid + "-preview.jpg")).string();
            ASSERT_TRUE(CGImage::blank(100 + i, 50)->writeJPEG(*preview.path, false, false, 0.8));
            source->stored[version->uuid()][PreviewQuality::largeSize] = preview;
            ASSERT_TRUE(preview.cgImage()->writeJPEG(reference, false, false, 0.8));
            ++storedCount;
        } else {
            const auto picture = SourceReaderQueries::masterThumbnail(*version);
            ASSERT_TRUE(picture);
            const auto dimmed = picture->image().maskingAndPlaceHolder(CGColor::gray(0, 0.8), text);
            ASSERT_TRUE(dimmed && dimmed->writeJPEG(reference, false, false, 0.8));
        }
        wanted.insert(bytesOf(reference));
    }

    auto options = NewApplePhotosCatalogCreatorOptions::make("Trip", (folder.path() / "Out").string());
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    auto coordinator = ConversionCoordinator::make(source, creator);
    ExportRun run = [&] {
        ScopedMainQueue main;
        return prepareAndExport(*coordinator, *main.executor);
    }();
    ASSERT_TRUE(run.completed) << run.failure;
    ASSERT_TRUE(run.result);

    std::multiset<std::string> written;
    int placeholders = 0;
    const std::string placeholder = bytesOf(*Bundle::main().url("NoPreview", "jpg"));
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "Out"))
        if (entry.path().filename().string().ends_with("_1_105_c.jpeg")) {
            const std::string bytes = bytesOf(entry.path());
            if (bytes == placeholder)
                ++placeholders;
            else
                written.insert(bytes);
        }
    EXPECT_EQ(written, wanted);
    EXPECT_EQ(placeholders, 1);
    EXPECT_EQ(run.result->previewsCount(), storedCount);
    EXPECT_NE(run.result->csvReport().find("so a placeholder stands in until Photos makes one"),
              std::string::npos);
    EXPECT_EQ(source->mostAtOnce.load(), 1);
}

} // namespace
} // namespace quor::testing
