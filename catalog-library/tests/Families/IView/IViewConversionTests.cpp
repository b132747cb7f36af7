// iView and MediaPro catalogs as conversion sources: a written catalog whose files lie on a mounted
// "TestDisk" converts into a folder tree and into a Lightroom Classic catalog that our Lightroom reader
// reads back with the masters and their one version, the sets, keywords, ratings, labels and capture
// dates; the catalog file keeps its bytes and its modification time.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Localization/Localized.h"
#include "iview-parser/tests/support/IvcWriter.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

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
        for (const char* name :
             {"Trips/a.jpg", "Trips/b.jpg", "Raw/c.NEF", "Raw/notes.txt", "Clips/d.mov", "Other/e.png"}) {
            fs::create_directories((disk / name).parent_path());
            std::ofstream(disk / name, std::ios::binary) << "placeholder";
        }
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

} // namespace
} // namespace quor
