// The view of the source a conversion reads once: lists in the reader's order with look-ups by
// identifier, the answers of readers that lack a capability, and a read that is cancelled or fails
// keeping nothing. The coordinator's query answers the view must give are in
// CoordinatorReaderQueriesTests.cpp.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace quor::testing;

template <class List>
std::vector<std::string> uuids(const std::optional<List>& list) {
    std::vector<std::string> result;
    for (const auto& object : list.value_or(List{}))
        result.push_back(object ? object->uuid() : "null");
    return result;
}

// A reader whose every list comes in an order that is neither sorted nor reversed, with a hook
// run when the albums are listed (the preparation asks for them after the four main lists).
class ShuffledReader : public FolderReader {
public:
    std::function<void()> onListAlbums;
    int albumListings = 0;

    std::set<std::string> albumIds() override {
        ++albumListings;
        if (onListAlbums)
            onListAlbums();
        return FolderReader::albumIds();
    }
};

class SourceCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        reader = std::make_shared<ShuffledReader>();
        for (const char* uuid : {"m-k", "m-b", "m-x"}) {
            reader->_masters.push_back(std::make_shared<FolderMaster>(
                uuid, folder.makeFile(std::string("src/") + uuid + ".jpg", uuid)));
        }
        // Versions of m-k listed apart, the virtual copy before the master's own version.
        reader->_versions = {std::make_shared<FakeVersion>("v-k2", "m-k", false),
                             std::make_shared<FakeVersion>("v-b", "m-b", true),
                             std::make_shared<FakeVersion>("v-k1", "m-k", true)};
        reader->mastersWithoutVersionList = {"m-x"};
        reader->_videos = {std::make_shared<FakeVideo>("c-z"), std::make_shared<FakeVideo>("c-a")};
        reader->_videoVersions = {std::make_shared<FakeVideoVersion>("cv-a", "c-a", true),
                                  std::make_shared<FakeVideoVersion>("cv-z", "c-z", true)};
        reader->_projects = {std::make_shared<FakeOrganizable>("p-2", std::nullopt, "Two"),
                             std::make_shared<FakeOrganizable>("p-1", std::string("p-2"), "One")};
        reader->_folders = {std::make_shared<FakeOrganizable>("f-2", std::nullopt, "Two"),
                            std::make_shared<FakeOrganizable>("f-1", std::nullopt, "One")};
        reader->_albums = {std::make_shared<FakeOrganizable>("a-2", std::nullopt, "Two"),
                           std::make_shared<FakeOrganizable>("a-1", std::string("f-2"), "One")};
        reader->rootFolderPaths = std::vector<std::string>{"/photos", "/photos/2021"};
        coordinator = ConversionCoordinator::make(reader, std::make_shared<FakeFileCreator>());
    }

    TestFolder folder;
    std::shared_ptr<ShuffledReader> reader;
    std::shared_ptr<ConversionCoordinator> coordinator;
};

TEST_F(SourceCatalogTest, listsKeepTheReadersOrderAndLookUpsResolve) {
    ASSERT_TRUE(readSource(coordinator));
    const SourceCatalog& source = coordinator->source();
    EXPECT_TRUE(source.isRead());

    EXPECT_EQ(uuids(source.masters()), (std::vector<std::string>{"m-k", "m-b", "m-x"}));
    EXPECT_EQ(uuids(source.versions()), (std::vector<std::string>{"v-k2", "v-b", "v-k1"}));
    EXPECT_EQ(uuids(source.videos()), (std::vector<std::string>{"c-z", "c-a"}));
    EXPECT_EQ(uuids(source.videoVersions()), (std::vector<std::string>{"cv-a", "cv-z"}));
    EXPECT_EQ(uuids(source.projects()), (std::vector<std::string>{"p-2", "p-1"}));
    EXPECT_EQ(source.projectIds(), (std::vector<std::string>{"p-2", "p-1"}));
    EXPECT_EQ(source.organizationFolderIds(), (std::vector<std::string>{"f-2", "f-1"}));
    // The reader gives its album identifiers as a set: that is its order.
    EXPECT_EQ(source.albumIds(), (std::vector<std::string>{"a-1", "a-2"}));

    EXPECT_EQ(source.master("m-b"), reader->_masters[1]);
    EXPECT_EQ(source.version("v-k1"), reader->_versions[2]);
    EXPECT_EQ(source.video("c-a"), reader->_videos[1]);
    EXPECT_EQ(source.videoVersion("cv-z"), reader->_videoVersions[1]);
    EXPECT_EQ(source.album("a-1")->name(), "One");
    EXPECT_EQ(source.project("p-1")->name(), "One");
    EXPECT_EQ(source.organizationFolder("f-2")->name(), "Two");
    EXPECT_FALSE(source.master("v-b"));
    EXPECT_FALSE(source.album("p-1"));

    // The per-master answers are the reader's, in its order; a master it had no list for has none.
    EXPECT_EQ(uuids(source.versionsOf(*reader->_masters[0])), (std::vector<std::string>{"v-k2", "v-k1"}));
    EXPECT_EQ(source.masterVersion(*reader->_masters[0]), reader->_versions[2]);
    EXPECT_FALSE(source.versionsOf(*reader->_masters[2]));
    EXPECT_FALSE(source.masterVersion(*reader->_masters[2]));
    EXPECT_EQ(uuids(source.videoVersionsOf(*reader->_videos[0])), (std::vector<std::string>{"cv-z"}));

    EXPECT_EQ(source.isTopLevelAlbum("a-2"), true);
    EXPECT_EQ(source.isTopLevelAlbum("a-1"), false);
    EXPECT_EQ(source.isTopLevelProject("p-1"), false);
    EXPECT_EQ(source.isTopLevelFolder("f-1"), true);
    EXPECT_EQ(source.masterRootFolder("/photos/2021/a.jpg"), "/photos/2021");
    EXPECT_EQ(source.masterRootFolder("/photosx/a.jpg"), std::nullopt);
}

TEST_F(SourceCatalogTest, aReaderWithoutACapabilityAnswersAsTheQueryLayerDid) {
    // Masters only, and none of them: an empty list, not an absent one; everything else absent or
    // unknown, folders an empty list.
    auto bare = std::make_shared<FakeMastersReader>();
    auto plain = ConversionCoordinator::make(bare, std::make_shared<FakeFileCreator>());
    ASSERT_TRUE(readSource(plain));
    const SourceCatalog& source = plain->source();
    ASSERT_TRUE(source.masters());
    EXPECT_TRUE(source.masters()->empty());
    EXPECT_FALSE(source.versions());
    EXPECT_FALSE(source.videos());
    EXPECT_FALSE(source.videoVersions());
    EXPECT_FALSE(source.albumIds());
    EXPECT_FALSE(source.projects());
    EXPECT_FALSE(source.projectIds());
    EXPECT_TRUE(source.organizationFolderIds().empty());
    EXPECT_FALSE(source.importSessions());
    EXPECT_FALSE(source.mastersInImportSession(nullptr));
    EXPECT_FALSE(source.stacks());
    EXPECT_FALSE(source.faces());
    EXPECT_FALSE(source.supportsFaces());
    EXPECT_FALSE(source.supportsPreviews());
    EXPECT_FALSE(source.hasKeywords());
    EXPECT_FALSE(source.keywords(FakeMaster("m")));
    EXPECT_FALSE(source.masterRootFolders());
    EXPECT_EQ(source.isTopLevelAlbum("a"), std::nullopt);
    EXPECT_EQ(source.isTopLevelProject("p"), std::nullopt);
    const auto root = source.keywordTree();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isSyntheticRoot());
    EXPECT_TRUE(root->children().empty());
}

TEST_F(SourceCatalogTest, aReadCancelledOrFailedPartWayKeepsNothing) {
    // Cancelled after the four main lists, while the rest is read.
    reader->onListAlbums = [&] { coordinator->cancel({}); };
    EXPECT_FALSE(readSource(coordinator));
    EXPECT_FALSE(coordinator->source().isRead());
    EXPECT_FALSE(coordinator->source().masters());
    EXPECT_TRUE(coordinator->source().masterIndex().empty());
    // As for a cancellation within a list, the request is left to whoever ends the run.
    EXPECT_TRUE(coordinator->consumeCancellationRequest());

    // A view read before stays whole when a later read is cancelled, or the reader fails.
    reader->onListAlbums = nullptr;
    ASSERT_TRUE(readSource(coordinator));
    reader->_masters.pop_back();
    reader->onListAlbums = [&] { coordinator->cancel({}); };
    EXPECT_FALSE(readSource(coordinator));
    EXPECT_TRUE(coordinator->consumeCancellationRequest());
    reader->onListAlbums = [] { throw CatalogError::cannotLoad("gone"); };
    EXPECT_FALSE(readSource(coordinator));
    EXPECT_TRUE(coordinator->source().isRead());
    EXPECT_EQ(uuids(coordinator->source().masters()), (std::vector<std::string>{"m-k", "m-b", "m-x"}));
    EXPECT_EQ(reader->albumListings, 4);
}

TEST_F(SourceCatalogTest, theFolderWriterFilesItsCopiesInTheReadersOrder) {
    auto executor = std::make_shared<ManualExecutor>();
    setMainExecutor(executor);
    const auto out = folder.makeDirectory("out");
    coordinator =
        ConversionCoordinator::make(reader, FoldersCatalogCreator::make(FoldersCatalogCreatorOptions::make(
                                                "Export", out.string(), FolderLayoutType::Flat)));
    const auto run = prepareAndExport(*coordinator, *executor);
    setMainExecutor(nullptr);
    ASSERT_TRUE(run.completed) << run.failure;

    std::vector<std::string> copied;
    for (const auto& task : coordinator->fileTasks()) {
        if (const auto* copy = dynamic_cast<const FileKitCopyItemTask*>(task.get()))
            copied.push_back(copy->fromPath.filename().string());
    }
    EXPECT_EQ(copied, (std::vector<std::string>{"m-k.jpg", "m-b.jpg", "m-x.jpg"}));
}

// ---------------------------------------------------------------- raw + JPEG pairs

struct PairedMaster : public FolderMaster {
    std::optional<std::string> paired;
    using FolderMaster::FolderMaster;
    std::optional<std::string> pairedFilePath() const override { return paired; }
};

struct PlainAlbum : public AlbumDefinition {
    std::string id;
    std::vector<std::string> versions;
    std::string uuid() const override { return id; }
    std::optional<std::string> parentUuid() const override { return std::nullopt; }
    std::string name() const override { return "Trip"; }
    std::vector<std::string> versionUuids() const override { return versions; }
};

struct StackedReader : public FolderReader, public virtual HasStacks {
    Stacks _stacks;
    std::shared_ptr<PlainAlbum> plainAlbum;
    // The album that stands for every project.
    std::shared_ptr<PlainAlbum> projectContent;
    Stacks stacks() override { return _stacks; }
    std::shared_ptr<AlbumDefinition> album(const std::string& id) override {
        if (plainAlbum && id == plainAlbum->id)
            return plainAlbum;
        return FolderReader::album(id);
    }
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string&) override { return projectContent; }
};

// A pair the destination does not keep becomes two photos: the second master after the first in
// every list, its one version after the first photo's version in the lists, the stacks (a new stack
// when none holds the pair) and the albums; the counts grow by one master and version per pair. A
// pair the destination keeps, and a master of one file, stay as they were.
TEST(SourceCatalogPairs, aPairTheDestinationDoesNotKeepBecomesTwoPhotos) {
    setLocalizationTable({});
    TestFolder folder;
    auto reader = std::make_shared<StackedReader>();
    const auto pair = [&](const std::string& uuid, const std::string& file, const std::string& other,
                          bool raw) {
        auto master = std::make_shared<PairedMaster>(uuid, folder.makeFile("src/" + file, uuid));
        master->paired = folder.makeFile("src/" + other, uuid + " other").string();
        master->_isTrulyRaw = raw;
        master->_captureDate = Date::since1970(1600000000);
        reader->_masters.push_back(master);
    };
    pair("stacked", "IMG_1.CR2", "IMG_1.JPG", true);
    pair("kept", "IMG_2.JPG", "IMG_2.CR2", false);
    pair("alone", "IMG_3.JPG", "IMG_3.CR2", false);
    reader->_masters.push_back(std::make_shared<FolderMaster>("plain", folder.makeFile("src/plain.jpg")));
    auto first = std::make_shared<FakeVersion>("v-stacked", "stacked", true);
    first->_versionName = "Sunset";
    first->_adjustments = std::make_shared<FakeAdjustmentStack>();
    reader->_versions = {std::make_shared<FakeVersion>("v-stacked-copy", "stacked"), first,
                         std::make_shared<FakeVersion>("v-kept", "kept", true),
                         std::make_shared<FakeVersion>("v-alone", "alone"),
                         std::make_shared<FakeVersion>("v-plain", "plain", true)};
    reader->_stacks = {
        std::make_shared<PairedFilesStack>("S", std::vector<std::string>{"v-plain", "v-stacked"})};
    reader->plainAlbum = std::make_shared<PlainAlbum>();
    reader->plainAlbum->id = "trip";
    reader->plainAlbum->versions = {"v-alone", "v-plain"};
    reader->_albums = {std::make_shared<FakeOrganizable>("trip", std::nullopt, "Trip")};
    reader->info.photoCount = CatalogPhotoCount{3, 4, 0, 3, 5};

    SourceCatalog view;
    view.setMasters(reader->masters(CancellationRef()));
    view.setVersions(reader->versions(CancellationRef()));
    view.readRest(*reader, CancellationRef());
    ASSERT_TRUE(view.isRead());
    EXPECT_EQ(view.splitFilePairs([](const MasterDefinition& master) { return master.uuid() == "kept"; }), 2);

    EXPECT_EQ(uuids(view.masters()), (std::vector<std::string>{"stacked", "stacked-paired", "kept", "alone",
                                                               "alone-paired", "plain"}));
    EXPECT_EQ(uuids(view.versions()),
              (std::vector<std::string>{"v-stacked-copy", "v-stacked", "v-stacked-paired", "v-kept",
                                        "v-alone", "v-alone-paired", "v-plain"}));
    // The second file: its own path, name and kind; the first's date; one unedited version that
    // carries the first photo's name.
    const auto second = view.master("stacked-paired");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->masterPath(), (folder.path() / "src/IMG_1.JPG").string());
    EXPECT_EQ(second->fileName(), "IMG_1.JPG");
    EXPECT_FALSE(second->isTrulyRaw());
    EXPECT_TRUE(view.master("alone-paired")->isTrulyRaw());
    EXPECT_EQ(second->captureDate(), Date::since1970(1600000000));
    EXPECT_FALSE(second->pairedFilePath());
    const auto versions = view.versionsOf(*second);
    ASSERT_TRUE(versions && versions->size() == 1u);
    const auto& version = *versions->front();
    EXPECT_EQ(view.masterVersion(*second).get(), versions->front().get());
    EXPECT_EQ(version.masterUuid(), "stacked-paired");
    EXPECT_EQ(version.masterPath(), second->masterPath());
    EXPECT_EQ(version.versionName(), "Sunset");
    EXPECT_EQ(version.adjustments(), nullptr);
    EXPECT_EQ(view.version("v-alone-paired")->masterUuid(), "alone-paired")
        << "the first version, not the master's own";
    EXPECT_FALSE(view.readerQueries().allPreviews(version));

    std::vector<std::vector<std::string>> stacks;
    for (const auto& stack : view.stacks().value_or(SourceCatalog::Stacks{}))
        stacks.push_back(stack->versionUuids());
    EXPECT_EQ(stacks, (std::vector<std::vector<std::string>>{{"v-plain", "v-stacked", "v-stacked-paired"},
                                                             {"v-alone", "v-alone-paired"}}));
    EXPECT_EQ(view.album("trip")->versionUuids(),
              (std::vector<std::string>{"v-alone", "v-alone-paired", "v-plain"}));
    EXPECT_EQ(view.album("trip")->name(), "Trip");

    ASSERT_TRUE(view.info() && view.info()->photoCount);
    EXPECT_EQ(view.info()->photoCount->dualFormatMasterCount, 1) << "the kept pair";
    EXPECT_EQ(view.info()->photoCount->versionCount, 7);
    EXPECT_EQ(view.info()->masterCount(view.configuration()), 6);
}

// A pair is one only when the file the catalog names beside the first is there: a JPEG deleted
// outside the catalog leaves the photo its raw file alone, neither split nor kept together, listed
// once with the path looked at. Where neither file is here (a disk not connected) nothing can be
// told, and the pair stays as the catalog records it. A split pair's second version joins the album
// of the project that holds the first.
TEST(SourceCatalogPairs, aPairIsOneOnlyWhenItsSecondFileIsFoundBesideAFirstThatIsHere) {
    setLocalizationTable({});
    TestFolder folder;
    auto reader = std::make_shared<StackedReader>();
    struct Case {
        const char* uuid;
        bool firstHere;
        bool secondHere;
        bool staysAPair;
    };
    const std::vector<Case> cases{
        {"both", true, true, true},
        {"jpeg-gone", true, false, false},
        {"disk-away", false, false, true},
        {"raw-away", false, true, true},
    };
    std::map<std::string, std::string> secondFiles;
    for (const auto& c : cases) {
        const std::string uuid = c.uuid;
        const auto place = [&](const std::string& name, bool here) {
            return here ? folder.makeFile("src/" + name, uuid) : folder.path() / "away" / name;
        };
        auto master = std::make_shared<PairedMaster>(uuid, place(uuid + ".CR2", c.firstHere));
        master->paired = place(uuid + ".JPG", c.secondHere).string();
        master->_isTrulyRaw = true;
        secondFiles[uuid] = *master->paired;
        reader->_masters.push_back(master);
        reader->_versions.push_back(std::make_shared<FakeVersion>("v-" + uuid, uuid, true));
    }
    reader->_projects = {std::make_shared<FakeOrganizable>("project", std::nullopt, "Harvest")};
    reader->projectContent = std::make_shared<PlainAlbum>();
    reader->projectContent->id = "project";
    reader->projectContent->versions = {"v-both", "v-jpeg-gone"};
    reader->info.photoCount = CatalogPhotoCount{4, 4, 0, 4, 4};

    SourceCatalog view;
    view.setMasters(reader->masters(CancellationRef()));
    view.setVersions(reader->versions(CancellationRef()));
    view.readRest(*reader, CancellationRef());
    ASSERT_TRUE(view.isRead());
    std::set<std::string> asked;
    const auto split = view.splitFilePairs([&](const MasterDefinition& master) {
        asked.insert(master.uuid());
        return false;
    });

    EXPECT_EQ(split, 3);
    EXPECT_EQ(asked, (std::set<std::string>{"both", "disk-away", "raw-away"}))
        << "kept together only as a pair";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uuid);
        const auto master = view.master(c.uuid);
        ASSERT_TRUE(master);
        EXPECT_EQ(view.master(std::string(c.uuid) + "-paired") != nullptr, c.staysAPair);
        EXPECT_EQ(view.pairedFilePath(*master),
                  c.staysAPair ? std::optional<std::string>(secondFiles[c.uuid]) : std::nullopt);
        EXPECT_EQ(master->pairedFilePath(), secondFiles[c.uuid]) << "the reader's answer stays";
    }
    ASSERT_EQ(view.pairsWithoutSecondFile().size(), 1u);
    EXPECT_EQ(view.pairsWithoutSecondFile().front().first->uuid(), "jpeg-gone");
    EXPECT_EQ(view.pairsWithoutSecondFile().front().second, secondFiles["jpeg-gone"]);
    EXPECT_EQ(view.projectAlbum("project")->versionUuids(),
              (std::vector<std::string>{"v-both", "v-both-paired", "v-jpeg-gone"}));
    EXPECT_EQ(view.projectAlbum("project")->name(), "Trip");
    ASSERT_TRUE(view.info() && view.info()->photoCount);
    EXPECT_EQ(view.info()->photoCount->versionCount, 7)
        << "one more version per split pair, none for the other";
    EXPECT_EQ(view.info()->photoCount->totalMasterCount(), 7) << "the photo of one file still counts once";

    // The report names the missing file once, by the name the photographer knows it.
    CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    paired_files::notePairsWithoutSecondFile(result, view);
    const std::string report = result.csvReport();
    EXPECT_NE(report.find("jpeg-gone.JPG"), std::string::npos) << report;
    EXPECT_NE(report.find("Not found at " + secondFiles["jpeg-gone"]), std::string::npos) << report;
}

} // namespace
} // namespace quor
