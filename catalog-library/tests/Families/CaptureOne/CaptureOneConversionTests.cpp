// Capture One catalogs of both content generations and a session as conversion sources: through the
// coordinator into a folder tree in every layout and into a Lightroom Classic catalog that our
// Lightroom reader reads back, with the counts reconciling, ratings, colour tags, keywords and
// capture dates carried, and every file of the source left as it was.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::CaptureOneFixture;
using testing::FakeVolumeProvider;
using E = CaptureOneEntity;

// Builds a small Capture One document with real image files, converts it through the coordinator
// and checks both the output and the untouched source. `SetUp` writes the rows, closes the
// document, shifts all file times and only then records the state of the source folders, an order
// the final comparison depends on. Each conversion opens its own reader with fake volumes in
// place. Outputs go beside the source folders, never into them. The Lightroom test then opens the
// written catalog with another reader and compares ratings, colours, keywords and dates.
struct Kind {
    const char* name;
    std::int64_t databaseVersion;
    bool session;
};

std::ostream& operator<<(std::ostream& out, const Kind& kind) {
    return out << kind.name;
}

// Every item below `folder`: a file's bytes and modification time, a folder's time.
std::map<std::string, std::string> picture(const fs::path& folder) {
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // `lstat` reads the entry itself, so a symbolic link would be recorded with its own time
        // and not its target's. The nanoseconds are kept so that a rewrite within the same second
        // still shows.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string item = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        if (entry.is_regular_file()) {
            std::ifstream stream(entry.path(), std::ios::binary);
            item +=
                " " + std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
        // Paths relative to the folder serve as keys, so an added, removed or renamed item changes
        // the map as well.
        items[fs::relative(entry.path(), folder).string()] = item;
    }
    return items;
}

void writeJPEG(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // A uniform grey picture of 64 by 48 pixels with three channels, 9216 bytes in all.
    std::vector<std::uint8_t> pixels(64 * 48 * 3, 120);
    ASSERT_TRUE(CGImage::fromBytes(pixels.data(), 64, 48, 3)->writeJPEG(path, true, false, 0.9));
}

// A category without issues may come back as a null pointer, which counts as no error just like an
// empty list.
bool taskErrors(const CatalogCreatorResult& result) {
    const auto* errors = result.issues(CatalogCreatorIssueCategory::taskError);
    return errors && !errors->empty();
}

class CaptureOneConversion : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        const Kind kind = GetParam();
        const auto generation =
            kind.databaseVersion >= 1410 ? CaptureOneLibraryVersion::v21 : CaptureOneLibraryVersion::v20;
        document.emplace(kind.session ? CaptureOneFixture::session(folder.path(), "Shoot")
                                      : CaptureOneFixture::catalog(folder.path(), "Trip"));
        auto& rows = document->rows();
        rows.addStandardRows(kind.databaseVersion);
        // The standard rows describe a catalog, so the document type is changed afterwards for a
        // session.
        if (kind.session)
            rows.db().execute("UPDATE ZDOCUMENTCONTENT SET ZDOCUMENTTYPE = 0");

        // Three folders: two inside the document and, in a catalog, one on a disk of its own (a
        // session keeps only its own folders).
        const auto capture = rows.addRelativePathLocation("Capture");
        const auto selects = rows.addRelativePathLocation("Selects");
        rows.addRelativePathLocation("Output");
        rows.addRelativePathLocation("Trash"); // the fourth location, which a session leaves out
        const auto far = kind.session ? rows.addRelativePathLocation("Far")
                                      : rows.addPathLocation("/Volumes/TestDisk", "Trips");
        // The rows name `/Volumes/TestDisk`, but the file is written below the test folder. The
        // fake volume labelled `TestDisk`, set up further down, connects the two.
        const fs::path farFolder =
            kind.session ? document->document() / "Far" : folder.path() / "disk" / "Trips";

        const auto beach = rows.addImage("beach.jpg", capture);
        const auto pier = rows.addImage("pier.jpg", selects);
        const auto dunes = rows.addImage("dunes.jpg", far);
        const auto clip = rows.addImage("clip.mov", capture, "MOVIE");
        writeJPEG(document->document() / "Capture/beach.jpg");
        writeJPEG(document->document() / "Selects/pier.jpg");
        writeJPEG(farFolder / "dunes.jpg");
        // The clip is not a playable movie; the conversion only has to carry it as a file.
        std::ofstream(document->document() / "Capture/clip.mov") << "movie placeholder";

        // Fills a new variant's rows, lets the caller change them and only then inserts them, so
        // the edits reach the database with the first write. The returned uuid lets a test find
        // this variant again in the reader.
        const auto addVariant = [&](std::int64_t image, std::int64_t index,
                                    const std::function<void(testing::CaptureOneVariantRows&)>& edit) {
            auto variant = rows.newVariant(image, index);
            if (edit)
                edit(variant);
            rows.insert(variant);
            return *variant.variant.ZVARIANTUUID;
        };
        const auto places = rows.addKeyword("Places");
        rows.addKeyword("Harbour", places);
        rows.addKeyword("Sand");
        // Rating 4 and tag 1 here, 2 and 4 on the second variant. The distinct ratings later tell
        // the two apart in the converted catalog, where both have the file name `beach.jpg`.
        beachMain = addVariant(beach, 127, [](testing::CaptureOneVariantRows& variant) {
            variant.metadata.ZBASIC_RATING = 4;
            variant.metadata.ZCOLOR_TAG_INDEX = 1;
            // The keyword is given as a path, parent before child, matching the hierarchy entered
            // above.
            variant.metadata.ZCONTENT_KEYWORDS = "Places|Harbour";
        });
        // The second variant of the beach: crop, straightening, levels, curves and white balance.
        beachEdit = addVariant(beach, 254, [](testing::CaptureOneVariantRows& variant) {
            auto& layer = variant.combinedLayer;
            layer.ZCROP = "2000;1500;2400;1800";
            layer.ZCROPOUTSIDEIMAGE = false;
            layer.ZROTATION = 3.5;
            layer.ZLEVELSSHADOW = "0.100000;0.100000;0.100000;0.100000";
            layer.ZLEVELSHIGHLIGHT = "0.900000;0.900000;0.900000;0.900000";
            layer.ZGRADATIONCURVE = "0.000,0.050;1.000,1.000";
            layer.ZWHITEBALANCE = "0.900000;1.000000;1.100000";
            variant.metadata.ZBASIC_RATING = 2;
            variant.metadata.ZCOLOR_TAG_INDEX = 4;
        });
        rows.addVariant(pier, 127, [](testing::CaptureOneVariantRows& variant) {
            variant.metadata.ZCONTENT_KEYWORDS = "Sand";
        });
        rows.addVariant(dunes);
        // Two variants of one movie, so the video counts differ: one video master but two video
        // versions.
        rows.addVariant(clip, 127);
        rows.addVariant(clip, 254);

        // Albums in a project and in a group, and two import sessions.
        const auto project = rows.addCollection(E::ProjectCollection, "Holiday", 1);
        const auto days = rows.addCollection(E::AlbumCollection, "Days", project);
        const auto group = rows.addCollection(E::VirtualFolderCollection, "Shared", 1);
        const auto best = rows.addCollection(E::AlbumCollection, "Best", group);
        // Parent 3 makes these two import sessions rather than albums.
        const auto morning = rows.addCollection(E::AlbumCollection, "Morning", 3);
        const auto evening = rows.addCollection(E::AlbumCollection, "Evening", 3);
        rows.addMembership(days, beach, generation);
        rows.addMembership(days, pier, generation);
        rows.addMembership(best, dunes, generation);
        rows.addMembership(morning, beach, generation);
        rows.addMembership(morning, pier, generation);
        rows.addMembership(evening, dunes, generation);
        rows.addMembership(evening, clip, generation);
        // Closed before the times are shifted and recorded; a write at closing would otherwise
        // look like a change made by the conversion.
        document->close();

        // The second volume has the label used in the rows but is mounted at the folder that
        // really holds the files.
        volumes.volumes = {FakeVolumeProvider::volume("/", "root"),
                           FakeVolumeProvider::volume((folder.path() / "disk").string(), "TestDisk")};
        // An hour back, so that a read that touched anything would show.
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            fs::last_write_time(entry.path(), fs::last_write_time(entry.path()) - std::chrono::hours(1));
        sourceFolders = {document->document(), folder.path() / "disk"};
        // A session has no separate disk folder, hence the check for existence here and in the
        // comparison.
        for (const auto& source : sourceFolders)
            if (fs::exists(source))
                before[source.string()] = picture(source);
    }

    std::shared_ptr<CaptureOneCatalogHelper> reader() {
        CatalogHelperConfiguration configuration;
        // With both options set, metadata and raw data are not read from the picture files, so
        // what the tests compare comes from the catalog's rows.
        configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
        configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
        auto made = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
            CatalogHelperFactory::getCatalogHelper(document->document().string(), configuration));
        EXPECT_TRUE(made);
        if (!made)
            return nullptr;
        // Set before `Load`, so that loading already sees the fake volumes and not the mounts of
        // the machine running the test.
        made->setVolumeProvider(volumes);
        EXPECT_TRUE(made->Load());
        return made;
    }

    // Compares every item's time and content with the recorded state, then looks for `-shm` files,
    // which SQLite creates beside a database opened in write-ahead mode. Call it after the
    // coordinator has been released, so that traces left on closing are seen too.
    void expectSourceUntouched() {
        for (const auto& source : sourceFolders)
            if (fs::exists(source)) {
                EXPECT_EQ(picture(source), before[source.string()]) << source;
                for (const auto& entry : fs::recursive_directory_iterator(source))
                    EXPECT_EQ(entry.path().string().find("-shm"), std::string::npos) << entry.path();
            }
    }

    testing::TestFolder folder;
    // Optional because the fixture depends on the test parameter and can only be built in `SetUp`.
    std::optional<CaptureOneFixture> document;
    FakeVolumeProvider volumes;
    std::string beachMain;
    std::string beachEdit;
    std::vector<fs::path> sourceFolders;
    std::map<std::string, std::map<std::string, std::string>> before;
};

TEST_P(CaptureOneConversion, IntoAFolderTreeInEveryLayout) {
    for (const auto layout :
         {FolderLayoutType::Flat, FolderLayoutType::YearMonth, FolderLayoutType::YearMonthDay,
          FolderLayoutType::ProjectYearMonth, FolderLayoutType::ProjectYearMonthDay,
          FolderLayoutType::Project, FolderLayoutType::YearYearMonthDay}) {
        SCOPED_TRACE(static_cast<int>(layout));
        // A fresh queue for each layout, so no work left from one export can run in the next.
        testing::ScopedMainQueue mainQueue;
        // One folder per layout next to the source, so the copies do not show up in the comparison
        // of the source folders.
        const fs::path out = folder.path() / ("tree-" + std::to_string(static_cast<int>(layout)));
        fs::create_directories(out);
        auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), layout);
        // Without this the files outside the document, such as `dunes.jpg` on its own disk, would
        // not be asked for in the copy.
        options.copyReferencedMasterFiles = true;
        auto coordinator = ConversionCoordinator::make(reader(), FoldersCatalogCreator::make(options));
        const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
        ASSERT_TRUE(run.prepared) << run.failure;
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_FALSE(taskErrors(*run.result)) << run.result->description();
        // Beach, pier and dunes are the three photos, all written and none lost. The clip is
        // counted separately as a video, once in spite of its two variants.
        EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
        EXPECT_EQ(run.result->videoCount(), (CatalogCreatorResult::Count{1, 1, 0}));
        for (const auto type :
             {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::videoMaster,
              CatalogObjectType::videoVersion, CatalogObjectType::album})
            EXPECT_TRUE(run.result->count(type)->reconciles())
                << catalog_object_type::key(type) << " " << run.result->description();

        std::multiset<std::string> copied;
        // Sidecars and reports are passed over so that only picture and movie files are compared.
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file() && entry.path().extension() != ".xmp" &&
                entry.path().extension() != ".csv")
                copied.insert(entry.path().filename().string());
        for (const char* name : {"beach.jpg", "pier.jpg", "dunes.jpg", "clip.mov"})
            EXPECT_GE(copied.count(name), 1u) << name << " " << ::testing::PrintToString(copied);
        // Lets go of the reader and the creator first, so that the check also covers whatever
        // happens when they close.
        coordinator.reset();
        expectSourceUntouched();
    }
}

TEST_P(CaptureOneConversion, IntoALightroomCatalogThatReadsBack) {
    testing::ScopedMainQueue mainQueue;
    const fs::path out = folder.path() / "lr";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    // The creator is kept in a variable of its own, since its grading and the path of its database
    // are needed after the export.
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    const auto source = reader();
    ASSERT_TRUE(source);
    auto coordinator = ConversionCoordinator::make(source, creator);
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    const auto read = source->versions(CancellationRef());
    // Two variants of the beach plus one each of pier and dunes. The clip's two variants are video
    // versions and not part of this list.
    ASSERT_EQ(read.size(), 4u);
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_FALSE(taskErrors(*run.result)) << run.result->description();

    // Every version read is carried exactly, approximately or with losses, or listed as not carried.
    const auto& versions = run.result->versionCount();
    EXPECT_EQ(versions.expected, static_cast<std::int64_t>(read.size()));
    std::map<AdjustmentConversionQuality, std::int64_t> quality;
    for (const auto& version : read) {
        // A version without adjustments has nothing to convert and is graded as original; the
        // others are graded by the creator for this source type.
        const auto stack = version->adjustments();
        ++quality[stack ? creator->conversionQuality(source->getCatalogType(), *stack)
                        : AdjustmentConversionQuality::original];
    }
    std::int64_t graded = 0;
    for (const auto& [grade, count] : quality)
        graded += count;
    // Each version read is graded once, so the grades add up to 4. With the expected count also 4,
    // the equation holds only if nothing was lost.
    EXPECT_EQ(graded + versions.lost, versions.expected);
    EXPECT_EQ(versions.actual + versions.lost, versions.expected);
    EXPECT_EQ(versions.lost, 0);
    // The Lightroom writer grades the stacks of catalogs; a session's it leaves ungraded.
    if (!GetParam().session) {
        EXPECT_EQ(quality[AdjustmentConversionQuality::unknown], 0);
        const auto edited = source->version(beachEdit);
        ASSERT_TRUE(edited && edited->adjustments());
        // The second beach variant has crop, levels and curves that do not map one to one, so its
        // grade must lie below exact. This also shows that its adjustments were read at all.
        EXPECT_LT(creator->conversionQuality(source->getCatalogType(), *edited->adjustments()),
                  AdjustmentConversionQuality::exact);
    }
    EXPECT_EQ(run.result->videoVersionCount(), (CatalogCreatorResult::Count{2, 2, 0}));
    for (const auto type : {CatalogObjectType::master, CatalogObjectType::videoMaster,
                            CatalogObjectType::videoVersion, CatalogObjectType::album})
        EXPECT_TRUE(run.result->count(type)->reconciles()) << catalog_object_type::key(type);
    // Copied out before the creator is released, as the path is needed to open the result.
    const fs::path converted = *creator->databaseURL();
    // Coordinator and creator are both released before the new catalog is opened, so that reading
    // back starts from a finished database.
    coordinator.reset();
    creator.reset();
    expectSourceUntouched();

    const auto back = lightroom_test::makeReader(converted);
    ASSERT_TRUE(back && back->Load());
    EXPECT_EQ(back->masters(CancellationRef()).size(), 3u);
    const auto carried = back->versions(CancellationRef());
    EXPECT_EQ(carried.size(), 4u);
    EXPECT_EQ(back->videos(CancellationRef()).size(), 1u);

    std::set<std::string> albums;
    for (const auto& album : back->albums())
        albums.insert(album->name());
    // One album lay in a project and one in a group; both must survive whatever container the
    // other side uses for them.
    for (const char* name : {"Days", "Best"})
        EXPECT_TRUE(albums.count(name)) << name << " " << ::testing::PrintToString(albums);

    std::set<std::string> keywords;
    for (const auto& keyword : back->keywordManager()->allKeywords())
        if (keyword.name())
            keywords.insert(*keyword.name());
    // `Harbour` is a child keyword and `Sand` a top-level one, so both levels of the hierarchy are
    // covered.
    for (const char* name : {"Harbour", "Sand"})
        EXPECT_TRUE(keywords.count(name)) << name << " " << ::testing::PrintToString(keywords);

    // The beach's two variants: their ratings, colour tags and capture dates.
    std::multimap<int, std::shared_ptr<VersionDefinition>> beaches;
    for (const auto& version : carried) {
        if (version->fileName() != "beach.jpg")
            continue;
        const auto container = makeMetaContainer(*version, false);
        ASSERT_TRUE(container);
        beaches.emplace(container->rating.value_or(-1), version);
    }
    ASSERT_EQ(beaches.size(), 2u);
    ASSERT_TRUE(beaches.count(4) && beaches.count(2));
    // These plain pointers stay valid because `beaches` keeps the versions alive to the end of the
    // test.
    const auto* main = dynamic_cast<const HasFlags*>(beaches.find(4)->second.get());
    const auto* edit = dynamic_cast<const HasFlags*>(beaches.find(2)->second.get());
    ASSERT_TRUE(main && edit);
    // Tag index 1 in the source arrives as red and 4 as green.
    EXPECT_EQ(main->colorTag(), PhotoColorTag::red);
    EXPECT_EQ(edit->colorTag(), PhotoColorTag::green);
    const auto sourceMain = source->version(beachMain);
    ASSERT_TRUE(sourceMain && sourceMain->captureDate());
    ASSERT_TRUE(beaches.find(4)->second->captureDate());
    // Compared with the date the source reader gives for the same variant, not with a fixed value,
    // so the test needs no date written into the picture.
    EXPECT_EQ(*beaches.find(4)->second->captureDate(), *sourceMain->captureDate());
}

// Versions 1409 and 1410 cover the two forms of membership tables, and the session uses the newer
// one. The names become part of the test names, where gtest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Documents, CaptureOneConversion,
                         ::testing::Values(Kind{"catalog1409", 1409, false}, Kind{"catalog1410", 1410, false},
                                           Kind{"session", 1410, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quor
