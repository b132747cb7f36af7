// The videos of a Photos library and their one version each: the real 10.15.7 library on a private
// copy, and generated libraries for the paths, formats, orientation, cancellation and keywords.

#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

using namespace quor;
using namespace quor::testing;

namespace {

// Checks that a Photos library's video assets come back from the reader as masters, and that each
// has a version whose uuid is the asset's uuid with "-MV" added. The tests on real libraries open
// a private copy; the generated ones add rows to the fixture's builder and then call load(), so
// rows must be in place before the reader exists. Flag is a cancellation token that a test sets by
// hand, to see what a stopped scan leaves behind. byUuid turns the reader's list into a map, so
// the checks do not depend on the order of the videos.
struct Flag : HasCancellation {
    std::atomic<bool> cancelled{false};
    bool isCancelled() const override { return cancelled; }
};

// Two videos with the same uuid fall into one entry, so the size checks on the map also catch a
// duplicate. A video of another type stays in the map as a null pointer.
std::map<std::string, std::shared_ptr<NewApplePhotosVideoMasterDefinition>>
byUuid(const HasVideos::Videos& videos) {
    std::map<std::string, std::shared_ptr<NewApplePhotosVideoMasterDefinition>> map;
    for (const auto& video : videos)
        map[video->uuid()] = std::dynamic_pointer_cast<NewApplePhotosVideoMasterDefinition>(video);
    return map;
}

} // namespace

TEST(NewApplePhotosVideos, TheCatalinaLibraryGivesItsTwoVideosWithOneVersionEach) {
    TestFolder folder;
    const auto library = copyRealPhotosLibrary(folder, "Test-10.15.7");
    auto reader = loadPhotosReader(library);
    ASSERT_TRUE(reader);
    const auto videos = byUuid(reader->videos(nullptr));
    ASSERT_EQ(videos.size(), 2u);
    // The files lie in a subfolder named by the first character of the uuid: 35329C57-... in "3",
    // D1359D09-... in "D". The derivatives folder of the preview is split the same way.
    const auto originals = standardizedPath((library / "originals").string());
    const auto& mov = videos.at("35329C57-B963-48D6-BB75-6AFF9370CBBC");
    EXPECT_EQ(mov->videoPath(), originals + "/3/35329C57-B963-48D6-BB75-6AFF9370CBBC.mov");
    EXPECT_EQ(mov->videoFormat, VideoType::MOV);
    ASSERT_TRUE(mov->duration());
    EXPECT_NEAR(*mov->duration(), 2.86, 0.01);
    EXPECT_FALSE(mov->fileIsReference());
    const auto& mp4 = videos.at("D1359D09-1373-4F3B-B0E3-1A4DE573E4A3");
    EXPECT_EQ(mp4->videoPath(), originals + "/D/D1359D09-1373-4F3B-B0E3-1A4DE573E4A3.mp4");
    EXPECT_EQ(mp4->videoFormat, VideoType::MP4);
    EXPECT_EQ(*mp4->previewPath(), (library / "resources" / "derivatives" / "D" /
                                    "D1359D09-1373-4F3B-B0E3-1A4DE573E4A3_1_102_o.jpeg")
                                       .string());

    const auto versions = reader->videoVersions(nullptr);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(reader->videoVersionIds(), (std::set<std::string>{"35329C57-B963-48D6-BB75-6AFF9370CBBC-MV",
                                                                "D1359D09-1373-4F3B-B0E3-1A4DE573E4A3-MV"}));
    for (const auto& [uuid, video] : videos) {
        // The answer is tested for presence first and for its single version second, because an
        // absent answer has no size to ask for.
        const auto own = reader->videoVersions(*video);
        ASSERT_TRUE(own && own->size() == 1) << uuid;
        const auto version = std::dynamic_pointer_cast<NewApplePhotosVideoVersionDefinition>(own->front());
        EXPECT_EQ(version->uuid(), uuid + "-MV");
        EXPECT_EQ(version->masterUuid(), uuid);
        EXPECT_EQ(version->masterPath, video->videoPath());
        EXPECT_TRUE(version->isMasterVersion());
        EXPECT_TRUE(version->pixelWidth);
        // This tests that there is an answer, not that it holds keywords: an empty list passes
        // too.
        EXPECT_TRUE(reader->versionKeywordIds(version->uuid()));
    }
    EXPECT_TRUE(reader->readIssues().empty());
}

// A library without videos must still load and answer with empty lists.
TEST(NewApplePhotosVideos, TheVenturaLibraryHasNoVideos) {
    TestFolder folder;
    auto reader = loadPhotosReader(copyRealPhotosLibrary(folder, "Test-13.0.0"));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->videos(nullptr).empty());
    EXPECT_TRUE(reader->videoVersions(nullptr).empty());
    EXPECT_TRUE(reader->videoFolders().empty());
}

class NewApplePhotosGeneratedVideos : public GeneratedPhotosLibraryTest {
protected:
    // The final 1 makes the asset a video: the photo in the folder test leaves that argument out
    // and is not returned by videos(). The original size is fixed at 1920 by 1080, so the expected
    // aspect ratios follow from the orientation a test passes in.
    PhotosLibraryBuilder::Asset video(int n, const std::string& directory, const std::string& fileName,
                                      PhotosLibraryBuilder::Values asset = {},
                                      PhotosLibraryBuilder::Values attributes = {}) {
        attributes.emplace_back("ZORIGINALWIDTH", 1920);
        attributes.emplace_back("ZORIGINALHEIGHT", 1080);
        return photosAsset(*builder, photosTestUuid(n), directory, fileName, std::move(asset),
                           std::move(attributes), 1);
    }
};

TEST_F(NewApplePhotosGeneratedVideos, FoldersFormatsAndOrientation) {
    struct Case {
        std::string directory, fileName;
        std::optional<std::int64_t> orientation;
        bool reference;
        VideoType format;
        std::optional<std::int64_t> rotation;
        double aspect;
    };
    // The extension is matched without regard to case, and a missing or unknown one gives Unknown.
    // A directory that starts with "/" makes a reference, while "AB" still lies in the library.
    // Orientation 6 turns the picture by 90 degrees and swaps its sides, so the aspect is 1080 /
    // 1920. A missing orientation reads as rotation 0, but 0 and 9, outside the EXIF range of 1 to
    // 8, give no rotation and leave the sides as they are.
    const std::vector<Case> cases{
        {"A", "a.MOV", std::nullopt, false, VideoType::MOV, 0, 1920.0 / 1080.0},
        {"AB", "b.m4v", 6, false, VideoType::MP4, 90, 1080.0 / 1920.0},
        {"/Volumes/Disk/A", "c", 0, true, VideoType::Unknown, std::nullopt, 1920.0 / 1080.0},
        {"/Volumes/Disk/B", "d.xyz", 9, true, VideoType::Unknown, std::nullopt, 1920.0 / 1080.0},
    };
    // The index becomes the uuid, which is how the loop below finds the video that belongs to a
    // case.
    for (std::size_t i = 0; i < cases.size(); ++i)
        video(static_cast<int>(i), cases[i].directory, cases[i].fileName, {},
              {{"ZORIGINALORIENTATION",
                cases[i].orientation ? DatabaseValue(*cases[i].orientation) : DatabaseValue()}});
    // A photo beside the videos: the size check below fails if it is taken for one. Its number,
    // 99, is clear of the case indexes.
    photosAsset(*builder, photosTestUuid(99), "A", "photo.jpg");
    auto reader = load();
    const auto videos = byUuid(reader->videos(nullptr));
    ASSERT_EQ(videos.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].fileName);
        const auto& read = videos.at(photosTestUuid(static_cast<int>(i)));
        EXPECT_EQ(read->fileIsReference(), cases[i].reference);
        EXPECT_EQ(read->videoFormat, cases[i].format);
        EXPECT_EQ(read->rotation(), cases[i].rotation);
        EXPECT_DOUBLE_EQ(read->aspectRatio(), cases[i].aspect);
    }
    auto folders = reader->videoFolders();
    // Sorted because the order of the folders is not part of what is tested. The directories
    // inside the library, "A" and "AB", must not be listed.
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"/Volumes/Disk/A", "/Volumes/Disk/B"}));
    EXPECT_EQ(reader->videoRootFolder(standardizedPath((builder->library() / "originals/A/a.MOV").string())),
              std::nullopt);

    // Number 1 is the b.m4v case with orientation 6, so the version reports the turned size, 1080
    // by 1920, and 1080 / 1920 = 0.5625. It has no title in its row, hence "Untitled".
    const auto version = std::dynamic_pointer_cast<NewApplePhotosVideoVersionDefinition>(
        reader->videoVersion(photosTestUuid(1) + "-MV"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->masterPixelWidth, 1080);
    EXPECT_EQ(version->masterPixelHeight, 1920);
    EXPECT_EQ(version->masterRotation(), 90);
    EXPECT_DOUBLE_EQ(version->masterAspectRatio(), 0.5625);
    EXPECT_EQ(version->versionName(), "Untitled");
    EXPECT_EQ(version->description(), "NewApplePhotos Version--1 Untitled");
    EXPECT_EQ(version->flagStatus(), PhotoStatusFlag::none);
    EXPECT_EQ(version->colorTag(), PhotoColorTag::clear);
}

// A directory of ".." or a uuid with "../" in it would lead a path built from the row out of its
// folder. Such rows are left out and noted, and the good row beside them is still read: three rows
// give one video and two issues.
TEST_F(NewApplePhotosGeneratedVideos, HostileRowsAreRefusedWithAnIssue) {
    video(1, "A", "ok.mov");
    video(2, "..", "up.mov");
    photosAsset(*builder, "../../x", "A", "x.mov", {}, {}, 1);
    auto reader = load();
    EXPECT_EQ(reader->videos(nullptr).size(), 1u);
    EXPECT_EQ(reader->readIssues().size(), 2u);
}

TEST_F(NewApplePhotosGeneratedVideos, ACancelledScanKeepsNothingAndTheNextReadsAgain) {
    video(1, "A", "a.mov");
    video(2, "A", "b.mov");
    auto reader = load();
    auto flag = std::make_shared<Flag>();
    flag->cancelled = true;
    EXPECT_TRUE(reader->videos(flag).empty());
    EXPECT_TRUE(reader->videoVersions(flag).empty());
    // Had the empty result of the cancelled scan been kept, this would give 0 instead of 2. The
    // flag is never cleared, so it is the missing token that lets this scan run.
    EXPECT_EQ(reader->videos(nullptr).size(), 2u);
    EXPECT_EQ(reader->videoVersions(nullptr).size(), 2u);
    // Kept now: a cancelled request is answered from the cache.
    EXPECT_EQ(reader->videos(flag).size(), 2u);
}

TEST_F(NewApplePhotosGeneratedVideos, TheVersionTakesTheRowsTitleAndKeywords) {
    // The row's own size, 640 by 360, differs from the original 1920 by 1080. Both have the same
    // ratio, so it is the width below that shows which of the two the version takes.
    const auto asset = video(1, "A", "a.mov", {{"ZWIDTH", 640}, {"ZHEIGHT", 360}}, {{"ZTITLE", "Holiday"}});
    video(2, "A", "b.mov");
    const auto keyword = builder->keyword("KW-1", "beach");
    // The keyword is tied to the asset's attributes row, not to the asset row itself.
    builder->tag(asset.attributes, keyword);
    auto reader = load();
    const auto titled = std::dynamic_pointer_cast<NewApplePhotosVideoVersionDefinition>(
        reader->videoVersion(photosTestUuid(1) + "-MV"));
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->versionName(), "Holiday");
    EXPECT_EQ(titled->pixelWidth, 640);
    EXPECT_DOUBLE_EQ(titled->aspectRatio(), 640.0 / 360.0);
    EXPECT_EQ(reader->versionKeywordIds(photosTestUuid(1) + "-MV"), std::vector<std::int64_t>{keyword});
    // A known version without keywords gives an empty list, which is not the same answer as no
    // list at all.
    EXPECT_EQ(reader->versionKeywordIds(photosTestUuid(2) + "-MV"), std::vector<std::int64_t>{});
    // Asked as a writer asks: the video version's keywords by name, none for the untagged one.
    const auto tagged = reader->videoKeywords(*titled);
    ASSERT_TRUE(tagged);
    ASSERT_EQ(tagged->size(), 1u);
    EXPECT_EQ(tagged->front().name(), "beach");
    const auto untagged = reader->videoVersion(photosTestUuid(2) + "-MV");
    ASSERT_TRUE(untagged);
    const auto none = reader->videoKeywords(*untagged);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}
