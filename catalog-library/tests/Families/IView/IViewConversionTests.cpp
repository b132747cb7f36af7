// iView and MediaPro catalogs as conversion sources: a written catalog whose files lie on a mounted
// "TestDisk" converts into a folder tree, into a Lightroom Classic catalog that our Lightroom reader
// reads back with the masters and their one version, the sets, keywords, ratings, labels and capture
// dates, and into a Photos library that our Photos reader reads back with the same masters, versions,
// video, sets, keywords and capture dates; the catalog file keeps its bytes and its modification time.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "iview-parser/tests/support/IvcWriter.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::FakeVolumeProvider;

ivc::Folder named(std::string name) {
    ivc::Folder folder;
    folder.name = std::move(name);
    return folder;
}

// Four photos, a video and a text file on "TestDisk"; sets A, A/B and A/C; keywords, a person, labels,
// ratings and an EXIF capture date.
ivc::Catalog catalog() {
    ivc::Catalog made;
    ivc::Folder root = named("<root>");
    ivc::Folder disk = named("TestDisk");
    ivc::Folder trips = named("Trips");
    trips.files = {{1, "a.jpg"}, {2, "b.jpg"}};
    ivc::Folder raw = named("Raw");
    raw.files = {{3, "c.NEF"}, {6, "notes.txt"}};
    ivc::Folder clips = named("Clips");
    clips.files = {{4, "d.mov"}};
    disk.folders = {trips, raw, clips};
    ivc::Folder volumes = named("Volumes");
    ivc::Folder volumeDisk = named("TestDisk");
    ivc::Folder other = named("Other");
    other.files = {{5, "e.png"}};
    volumeDisk.folders = {other};
    volumes.folders = {volumeDisk};
    root.folders = {disk, volumes};
    made.root = root;
    for (std::uint32_t uid = 1; uid <= 6; ++uid) {
        ivc::Item item;
        item.uid = uid;
        item.fileSize = 12;
        item.width = 64;
        item.height = 48;
        made.items.push_back(item);
    }
    made.items[0].label = 1; // red
    made.items[0].rating = 4;
    made.items[0].iptc = {{537, "harbour"}, {630, "Ann"}, {517, "Morning"}};
    made.items[0].atoms = {ivc::Atom::text(ivc::exifAtomCode(0x9003), "2004:05:06 07:08:09")};
    made.items[1].rating = 2;
    made.items[1].iptc = {{537, "harbour"}};
    ivc::SetTree sets;
    ivc::SetNode a{"A", {1}, {}};
    a.children = {ivc::SetNode{"B", {2}, {}}, ivc::SetNode{"C", {3, 4}, {}}};
    sets.top = {a};
    made.setTrees = {sets};
    return made;
}

bool taskErrors(const CatalogCreatorResult& result) {
    const auto* errors = result.issues(CatalogCreatorIssueCategory::taskError);
    return errors && !errors->empty();
}

std::string describeIssues(const CatalogCreatorResult& result) {
    std::string text;
    if (const auto* errors = result.issues(CatalogCreatorIssueCategory::taskError))
        for (const auto& [issue, objects] : *errors)
            text += issue.description() + "; ";
    return text;
}

class IViewConversion : public ::testing::Test {
protected:
    void SetUp() override {
        imaging::initializeImagingLibraries();
        setLocalizationTable({});
        catalogPath = folder.path() / "Photos.ivc";
        const Bytes bytes = ivc::write(catalog()).bytes;
        std::ofstream(catalogPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // An hour ago, so that a read that touched it would show.
        fs::last_write_time(catalogPath, fs::last_write_time(catalogPath) - std::chrono::hours(1));
        catalogBytes = bytes;
        catalogTime = fs::last_write_time(catalogPath);

        disk = folder.path() / "media" / "TestDisk";
        // Pictures that decode and are large enough for a destination to draw its previews from; the
        // raw one is JPEG bytes under the catalog's raw name.
        for (const char* name :
             {"Trips/a.jpg", "Trips/b.jpg", "Raw/c.NEF", "Raw/notes.txt", "Clips/d.mov", "Other/e.png"})
            fs::create_directories((disk / name).parent_path());
        const auto picture = CGImage::blank(320, 240);
        ASSERT_TRUE(picture);
        ASSERT_TRUE(picture->writeJPEG(disk / "Trips/a.jpg", false, false, 0.8));
        ASSERT_TRUE(picture->writeJPEG(disk / "Trips/b.jpg", false, false, 0.8));
        ASSERT_TRUE(picture->writePNG(disk / "Other/e.png", false));
        ASSERT_TRUE(picture->writeJPEG(disk / "Raw/c.NEF", false, false, 0.8));
        std::ofstream(disk / "Raw/notes.txt") << "placeholder";
        std::ofstream(disk / "Clips/d.mov", std::ios::binary) << "placeholder";
        volumes.volumes = {FakeVolumeProvider::volume("/", "root"),
                           FakeVolumeProvider::volume(disk.string(), "TestDisk")};
    }

    std::shared_ptr<IVCatalogHelper> reader() {
        auto made =
            IVCatalogHelper::make(catalogPath, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                                CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
        EXPECT_TRUE(made);
        (*made)->setVolumeProvider(volumes);
        return *made;
    }

    void expectCatalogUntouched() {
        std::ifstream in(catalogPath, std::ios::binary);
        const Bytes now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, catalogBytes);
        EXPECT_EQ(fs::last_write_time(catalogPath), catalogTime);
    }

    testing::TestFolder folder;
    fs::path catalogPath;
    Bytes catalogBytes;
    fs::file_time_type catalogTime;
    fs::path disk;
    FakeVolumeProvider volumes;
};

TEST_F(IViewConversion, AWrittenCatalogConvertsIntoAFolderTree) {
    testing::ScopedMainQueue mainQueue;
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);
    auto options = FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::Flat);
    options.copyReferencedMasterFiles = true;
    auto coordinator = ConversionCoordinator::make(reader(), FoldersCatalogCreator::make(options));
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_EQ(run.result->masterCount().expected, 4);
    EXPECT_EQ(run.result->masterCount().actual, 4);
    EXPECT_EQ(run.result->videoCount().actual, 1);
    EXPECT_FALSE(taskErrors(*run.result)) << describeIssues(*run.result);

    std::set<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (entry.is_regular_file())
            copied.insert(entry.path().filename().string());
    for (const char* name : {"a.jpg", "b.jpg", "c.NEF", "d.mov", "e.png"})
        EXPECT_TRUE(copied.count(name)) << name;
    EXPECT_FALSE(copied.count("notes.txt"));
    expectCatalogUntouched();
}

TEST_F(IViewConversion, AWrittenCatalogConvertsIntoALightroomCatalogThatReadsBack) {
    testing::ScopedMainQueue mainQueue;
    const fs::path out = folder.path() / "lr";
    fs::create_directories(out);
    auto options = LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string());
    options.adjustDevelopSettingsUsingML = false;
    options.copyReferencedMasterFiles = true;
    auto creator = LightroomCatalogCreator::create(&options);
    ASSERT_TRUE(creator);
    auto coordinator = ConversionCoordinator::make(reader(), creator);
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    ASSERT_TRUE(run.prepared) << run.failure;
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_FALSE(taskErrors(*run.result)) << describeIssues(*run.result);
    expectCatalogUntouched();

    const auto back = lightroom_test::makeReader(*creator->databaseURL());
    ASSERT_TRUE(back && back->Load());
    const auto masters = back->masters(CancellationRef());
    const auto versions = back->versions(CancellationRef());
    EXPECT_EQ(masters.size(), 4u);
    EXPECT_EQ(versions.size(), 4u);
    EXPECT_EQ(back->videos(CancellationRef()).size(), 1u);

    std::set<std::string> albums;
    for (const auto& album : back->albums())
        albums.insert(album->name());
    EXPECT_TRUE(albums.count("B") && albums.count("C")) << albums.size();

    std::set<std::string> keywordNames;
    for (const auto& keyword : back->keywordManager()->allKeywords())
        if (keyword.name())
            keywordNames.insert(*keyword.name());
    EXPECT_TRUE(keywordNames.count("harbour"));
    EXPECT_TRUE(keywordNames.count("Ann"));

    // The photo a: its label, its rating, its capture date.
    std::shared_ptr<VersionDefinition> a;
    for (const auto& version : versions)
        if (version->fileName() == "a.jpg")
            a = version;
    ASSERT_TRUE(a);
    const auto* flags = dynamic_cast<const HasFlags*>(a.get());
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->colorTag(), PhotoColorTag::red);
    const auto container = makeMetaContainer(*a, false);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->rating, 4);
    ASSERT_TRUE(a->captureDate());
}

// What a Photos library read back holds of one photo, by the photo's original file name.
struct PhotoBack {
    std::int64_t captureSecond = -1;
    std::set<std::string> keywords;
    std::set<std::string> albums;
};

std::int64_t wholeSeconds(const std::optional<Date>& date) {
    return date ? static_cast<std::int64_t>(std::floor(date->timeIntervalSinceReferenceDate())) : -1;
}

std::shared_ptr<NewApplePhotosCatalogHelper> loadedPhotos(const fs::path& library) {
    auto made = GRDBDatabaseCatalogHelper::make<NewApplePhotosCatalogHelper>(library, {});
    if (made)
        made->Load(CatalogLoadingHint::standard);
    return made;
}

fs::path convertIntoPhotos(const std::shared_ptr<IVCatalogHelper>& source, const fs::path& out,
                           std::optional<CatalogCreatorResult>& result) {
    testing::ScopedMainQueue mainQueue;
    fs::create_directories(out);
    auto options = NewApplePhotosCatalogCreatorOptions::make("Converted", out.string());
    options.ignoreVideos = false;
    const_cast<NewApplePhotosCatalogCreatorOptions*>(
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>())
        ->embedMediaInLibrary = true;
    auto creator = NewApplePhotosCatalogCreator::create(&options);
    EXPECT_TRUE(creator);
    if (!creator)
        return {};
    auto coordinator = ConversionCoordinator::make(source, creator);
    const auto run = testing::prepareAndExport(*coordinator, *mainQueue.executor);
    EXPECT_TRUE(run.prepared) << run.failure;
    EXPECT_TRUE(run.completed) << run.failure;
    result = run.result;
    return creator->bundleURL().value_or(fs::path());
}

TEST_F(IViewConversion, AWrittenCatalogConvertsIntoAPhotosLibraryThatReadsBack) {
    // What the catalog holds, by file name: the capture date and keywords of each photo. Photos dates
    // an asset by its master; a's EXIF date is also its version's, and the others have none.
    const auto source = reader();
    ASSERT_TRUE(source->Load());
    std::map<std::string, PhotoBack> expected;
    for (const auto& version : source->versions(CancellationRef())) {
        const auto master = source->master(version->masterUuid().value_or(""));
        ASSERT_TRUE(master);
        auto& photo = expected[version->fileName().value_or("")];
        photo.captureSecond = wholeSeconds(master->captureDate());
        if (version->fileName() == "a.jpg") {
            EXPECT_EQ(wholeSeconds(version->captureDate()), photo.captureSecond);
        }
        if (const auto keywords = source->keywords(*version))
            for (const auto& keyword : *keywords)
                photo.keywords.insert(keyword.name().value_or(""));
    }
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_NE(expected.at("a.jpg").captureSecond, -1);
    EXPECT_EQ(expected.at("a.jpg").keywords, (std::set<std::string>{"harbour", "Ann"}));
    expected.at("a.jpg").albums = {"A"};
    expected.at("b.jpg").albums = {"B"};
    expected.at("c.NEF").albums = {"C"};

    std::optional<CatalogCreatorResult> result;
    const fs::path library = convertIntoPhotos(source, folder.path() / "photos", result);
    ASSERT_TRUE(result);
    // The catalog stores no previews: the writer draws each photo's from its file, which is no
    // failure; nothing fails.
    const std::string report = result->csvReport();
    std::size_t errors = 0;
    std::istringstream rows(report);
    for (std::string line; std::getline(rows, line);)
        errors += line.starts_with("Errors");
    EXPECT_EQ(errors, 0u) << report;
    EXPECT_EQ(result->masterCount().actual, 4);
    EXPECT_EQ(result->versionCount().actual, 4);
    EXPECT_EQ(result->videoCount().actual, 1);
    expectCatalogUntouched();
    {
        Database db(library / "database" / "Photos.sqlite");
        EXPECT_EQ(testing::photosLibraryInvariantViolations(db, testing::photosTriggerNames(db)),
                  std::vector<std::string>{});
    }

    const auto back = loadedPhotos(library);
    ASSERT_TRUE(back);
    // Each master comes back with its one version; Photos names its files by uuid and keeps the
    // catalog's names as the original names.
    std::map<std::string, std::string> nameOfVersion;
    for (const auto& master : back->masters(nullptr)) {
        const auto versions = back->versions(*master);
        ASSERT_TRUE(versions && versions->size() == 1u) << master->originalFileName().value_or("");
        nameOfVersion[versions->front()->uuid()] = master->originalFileName().value_or("");
    }
    EXPECT_EQ(nameOfVersion.size(), 4u);
    EXPECT_EQ(back->versions(nullptr).size(), 4u);
    const auto videos = back->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos.front()->originalFileName(), "d.mov");

    std::map<std::string, PhotoBack> found;
    for (const auto& version : back->versions(nullptr)) {
        auto& photo = found[nameOfVersion[version->uuid()]];
        photo.captureSecond = wholeSeconds(version->captureDate());
        if (const auto keywords = back->keywords(*version))
            for (const auto& keyword : *keywords)
                photo.keywords.insert(keyword.name().value_or(""));
    }
    std::set<std::string> albumNames;
    for (const auto& album : back->albums()) {
        albumNames.insert(album->name());
        for (const auto& uuid : album->versionUuids())
            if (nameOfVersion.count(uuid))
                found[nameOfVersion.at(uuid)].albums.insert(album->name());
    }
    EXPECT_TRUE(std::includes(albumNames.begin(), albumNames.end(), expected.at("a.jpg").albums.begin(),
                              expected.at("a.jpg").albums.end()));
    // Photos keeps no star rating and no colour label: those of a and b are not asked back.
    for (const auto& [name, photo] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(found.count(name));
        // A photo the catalog does not date is dated by Photos on its own.
        if (photo.captureSecond != -1) {
            EXPECT_EQ(found.at(name).captureSecond, photo.captureSecond);
        }
        EXPECT_EQ(found.at(name).keywords, photo.keywords);
        EXPECT_EQ(found.at(name).albums, photo.albums);
    }
}

// Disabled until the Photos writer tells the folder of a set from its album: a set is both, and the
// writer now writes each set twice as an album, the subsets' albums inside the set's album.
TEST_F(IViewConversion, SetsBecomeOneAlbumEachAndTheSubsetsLieInTheFolderOfTheirSet) {
    std::optional<CatalogCreatorResult> result;
    const fs::path library = convertIntoPhotos(reader(), folder.path() / "photos", result);
    ASSERT_TRUE(result);
    const auto back = loadedPhotos(library);
    ASSERT_TRUE(back);
    std::multiset<std::string> places;
    for (const auto& album : back->albums()) {
        std::string place = album->name();
        if (const auto parent = album->parentUuid()) {
            // An album lies in the library's top or in a folder, never in another album.
            EXPECT_FALSE(back->album(*parent)) << place;
            if (const auto folder = back->folder(*parent))
                place = folder->name() + " / " + place;
        }
        places.insert(place);
    }
    EXPECT_EQ(places.count("A / B"), 1u);
    EXPECT_EQ(places.count("A / C"), 1u);
    EXPECT_EQ(places.count("A") + places.count("A / A"), 1u);
}

} // namespace
} // namespace quor
