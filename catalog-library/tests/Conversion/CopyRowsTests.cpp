// A copy takes its name on the disk at the moment it is made, and a row points only at what the run
// made. The user's tree around a run is recorded before and compared after: a file the user saves at
// a copy's name, or at its sidecar's, while the run goes on is never written over; the copy takes the
// next free name with its companions (a kept pair's second file, a sidecar's place), all of them
// free at once, whole or not at all; the second file of a pair takes the stem its first's copy took;
// and a run none of whose copies could be made does not end as completed.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// Every entry below a folder of the user's: kind, size and digest.
using UserTree = std::map<std::string, std::string>;

UserTree record(const fs::path& root) {
    UserTree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        if (it->is_directory())
            tree[name] = "folder";
        else
            tree[name] =
                "file " + std::to_string(it->file_size()) + " " + meta_utilities::fileDigest(it->path());
    }
    return tree;
}

// Every entry recorded is still there, as it was (a run may add beside them).
void expectKept(const UserTree& before, const fs::path& root) {
    const UserTree after = record(root);
    for (const auto& [name, what] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            ADD_FAILURE() << "removed: " << (root / name);
        else if (found->second != what)
            ADD_FAILURE() << "changed: " << (root / name);
    }
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

// The folder tree of a few photos merged into the user's own folder, which holds photos of theirs.
class CopiesIntoTheUsersFolder : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        setMetaContainerFactory(std::make_shared<FakeMetaContainerFactory>());
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
            auto master =
                std::make_shared<FolderMaster>(name, folder.makeFile(std::string("src/") + name, name));
            reader->_masters.push_back(master);
            reader->_versions.push_back(std::make_shared<FakeVersion>(std::string("v-") + name, name, true));
        }
        reader->info.photoCount = CatalogPhotoCount{0, 3, 0, 0, 3};
        // The user's folder, where the tree's masters go, already holds photos of theirs.
        folder.makeFile("out/Export/" + foldersMastersFolderName() + "/Holiday.jpg", "the user's holiday");
    }

    void TearDown() override { setMetaContainerFactory(nullptr); }

    fs::path masters() const { return folder.path() / "out/Export" / foldersMastersFolderName(); }

    // Converts into the user's folder; `meanwhile` runs once the run has decided every photo's facts
    // and before it copies anything.
    ExportRun convert(const std::function<void()>& meanwhile = nullptr) {
        ScopedMainQueue main;
        auto options = FoldersCatalogCreatorOptions::make("Export", (folder.path() / "out").string(),
                                                          FolderLayoutType::Flat);
        options.exportSidecarXMP = true;
        options.copyReferencedMasterFiles = true;
        auto coordinator = ConversionCoordinator::make(reader, FoldersCatalogCreator::make(options));
        return prepareAndExport(*coordinator, *main.executor, meanwhile);
    }

    TestFolder folder;
    std::shared_ptr<FolderReader> reader = std::make_shared<FolderReader>();
};

// A photo the user saves at a copy's name while the run goes on is theirs: the copy takes the next
// free name, its sidecar is named after it, and nothing of the run points at the user's photo.
TEST_F(CopiesIntoTheUsersFolder, aFileTheUserSavesAtACopysNameDuringTheRunStaysTheirs) {
    UserTree before;
    const ExportRun run = convert([&] {
        fs::create_directories(masters());
        std::ofstream(masters() / "IMG_2.jpg") << "the user's photo, saved during the run";
        before = record(folder.path() / "out");
    });
    ASSERT_TRUE(run.completed) << run.failure;
    expectKept(before, folder.path() / "out");
    EXPECT_EQ(contents(masters() / "IMG_2.jpg"), "the user's photo, saved during the run");
    EXPECT_EQ(contents(masters() / "IMG_21.jpg"), "IMG_2.jpg");
    EXPECT_EQ(namesIn(masters()),
              (std::set<std::string>{"Holiday.jpg", "IMG_1.jpg", "IMG_1.xmp", "IMG_2.jpg", "IMG_21.jpg",
                                     "IMG_21.xmp", "IMG_3.jpg", "IMG_3.xmp"}));
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
}

// A sidecar's name the user takes while the run goes on: the copy's sidecar takes its second name,
// and the user's file stays as it was.
TEST_F(CopiesIntoTheUsersFolder, aSidecarsNameTheUserTakesDuringTheRunStaysTheirs) {
    UserTree before;
    const ExportRun run = convert([&] {
        fs::create_directories(masters());
        std::ofstream(masters() / "IMG_3.xmp") << "the user's sidecar";
        before = record(folder.path() / "out");
    });
    ASSERT_TRUE(run.completed) << run.failure;
    expectKept(before, folder.path() / "out");
    EXPECT_EQ(contents(masters() / "IMG_3.jpg"), "IMG_3.jpg");
    EXPECT_TRUE(fs::exists(masters() / "IMG_3.jpg.xmp"));
}

// Nothing of the source reached the tree: the run fails, saying so, and takes back what it made;
// the user's photos stay.
TEST_F(CopiesIntoTheUsersFolder, aRunThatMadeNoneOfItsCopiesDoesNotEndAsCompleted) {
    const UserTree before = record(folder.path() / "out");
    const ExportRun run = convert([&] {
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}) {
            fs::remove(folder.path() / "src" / name);
            ASSERT_EQ(::mkfifo((folder.path() / "src" / name).c_str(), 0644), 0);
        }
    });
    EXPECT_FALSE(run.completed);
    ASSERT_TRUE(run.result);
    ASSERT_TRUE(run.result->failure());
    EXPECT_EQ(*run.result->failure(),
              "None of the 3 photos and videos could be copied: nothing was converted");
    EXPECT_EQ(run.result->masterCount().actual, 0);
    expectKept(before, folder.path() / "out");
    EXPECT_EQ(namesIn(masters()), std::set<std::string>{"Holiday.jpg"});
}

// ---------------------------------------------------------------- rows of a catalog

// A Lightroom catalog of copies, with their sidecars, made from a catalog of four photos
// (IMG_10000.jpg … IMG_10003.jpg).
class CopyRowsIntoLightroom : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        source = makePhotoCatalog(folder.makeDirectory("source"), 4, 300);
    }

    // Converts; `meanwhile` runs once the masters folder is there and before the copies are made.
    ExportRun convert(const std::function<void(const fs::path& masters)>& meanwhile) {
        ScopedMainQueue main;
        auto options = LightroomCatalogCreatorOptions::make("Out", LRLibraryVersion::v10,
                                                            folder.makeDirectory("out").string());
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
        options.adjustDevelopSettingsUsingML = false;
        options.copyReferencedMasterFiles = true;
        options.exportSidecarXMP = true;
        auto creator = LightroomCatalogCreator::create(&options);
        auto reader = lightroom_test::makeReader(source.catalog);
        EXPECT_TRUE(reader && reader->Load());
        auto coordinator = ConversionCoordinator::make(reader, creator);
        ExportRun run;
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                         [&] { run.prepared = true; });
        bool done = false;
        coordinator->exportCatalog([&](const CatalogCreatorResult& result) { run.result = result; })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    if (done || !state.message || state.message->rfind("Copying files", 0) != 0)
                        return;
                    const auto masters = creator->masterFolderURL();
                    if (masters && fs::exists(*masters)) {
                        done = true;
                        mastersFolder = *masters;
                        meanwhile(*masters);
                    }
                },
                [&](std::exception_ptr error) { run.failure = describe(error); },
                [&] { run.completed = true; });
        main.executor->drain();
        catalog = creator->databaseURL().value_or(fs::path());
        return run;
    }

    // Each file row's whole path, read back from the written catalog.
    std::set<std::string> fileRows() const {
        std::set<std::string> rows;
        Database db(catalog);
        db.forEachRow("SELECT rf.absolutePath || fo.pathFromRoot || fi.idx_filename AS path, "
                      "fi.originalFilename AS original FROM AgLibraryFile fi "
                      "JOIN AgLibraryFolder fo ON fo.id_local = fi.folder "
                      "JOIN AgLibraryRootFolder rf ON rf.id_local = fo.rootFolder",
                      {}, [&](const Row& row) {
                          rows.insert(row.get<std::string>("path") + " <" + row.get<std::string>("original") +
                                      ">");
                      });
        return rows;
    }

    std::string report(const ExportRun& run) const {
        return run.result ? run.result->csvReport() : run.failure;
    }

    TestFolder folder;
    PhotoCatalog source;
    fs::path mastersFolder;
    fs::path catalog;
};

// A photo the user saves at a copy's name, and a file at another copy's sidecar name, while the run
// goes on: both stay the user's, each copy takes the next stem free for it and its sidecar, and the
// rows name the copies the run made, never the user's files.
TEST_F(CopyRowsIntoLightroom, aFileTheUserSavesAtACopysNameOrItsSidecarsGetsNoRow) {
    UserTree before;
    const ExportRun run = convert([&](const fs::path& masters) {
        std::ofstream(masters / "IMG_10001.jpg") << "the user's photo, saved during the run";
        std::ofstream(masters / "IMG_10002.xmp") << "the user's sidecar";
        for (const auto& [name, what] : record(masters))
            if (name == "IMG_10001.jpg" || name == "IMG_10002.xmp")
                before[name] = what;
    });
    ASSERT_TRUE(run.completed) << report(run);
    ASSERT_EQ(before.size(), 2u);
    expectKept(before, mastersFolder);
    const std::string m = mastersFolder.string() + "/";
    EXPECT_EQ(fileRows(), (std::set<std::string>{
                              m + "IMG_10000.jpg <IMG_10000.jpg>", m + "IMG_100011.jpg <IMG_10001.jpg>",
                              m + "IMG_100021.jpg <IMG_10002.jpg>", m + "IMG_10003.jpg <IMG_10003.jpg>"}))
        << report(run);
    EXPECT_EQ(contents(mastersFolder / "IMG_10001.jpg"), "the user's photo, saved during the run");
    EXPECT_EQ(contents(mastersFolder / "IMG_10002.xmp"), "the user's sidecar");
    EXPECT_NE(contents(mastersFolder / "IMG_100011.xmp").find("<x:xmpmeta"), std::string::npos);
    EXPECT_NE(contents(mastersFolder / "IMG_100021.xmp").find("<x:xmpmeta"), std::string::npos);
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{4, 4, 0}));
    const std::string text = run.result->csvReport();
    EXPECT_NE(text.find("Copied as IMG_100011.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find("Copied as IMG_100021.jpg"), std::string::npos) << text;
}

// A copy that cannot be made leaves no row at its planned name: the photo is kept as a reference to
// its file where the source keeps it, and the report says so.
TEST_F(CopyRowsIntoLightroom, aCopyThatCannotBeMadeIsKeptAsAReferenceToItsSource) {
    const fs::path file = source.pictures / "0" / "IMG_10002.jpg";
    const ExportRun run = convert([&](const fs::path&) {
        fs::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    });
    ASSERT_TRUE(run.completed) << report(run);
    const std::string m = mastersFolder.string() + "/";
    EXPECT_EQ(fileRows(), (std::set<std::string>{
                              m + "IMG_10000.jpg <IMG_10000.jpg>", m + "IMG_10001.jpg <IMG_10001.jpg>",
                              file.string() + " <IMG_10002.jpg>", m + "IMG_10003.jpg <IMG_10003.jpg>"}))
        << report(run);
    EXPECT_FALSE(fs::exists(mastersFolder / "IMG_10002.jpg"));
    EXPECT_FALSE(fs::exists(mastersFolder / "IMG_10002.xmp"));
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{4, 4, 0}));
    const std::string text = run.result->csvReport();
    EXPECT_NE(text.find("Not copied: the copy could not be made; kept as a reference to " + file.string()),
              std::string::npos)
        << text;
}

// Two files whose names are one but for their case, in one folder of the source, whose copies both
// fail: each photo is kept as a reference to its own file, and their rows stay apart in the catalog's
// index of lower-cased names (the second marked as its own), so neither row is left at a copy the run
// did not make.
TEST_F(CopyRowsIntoLightroom, caseTwinsWhoseCopiesFailAreEachKeptAsAReferenceToTheirOwnFile) {
    const fs::path upper = source.pictures / "0" / "IMG_10002.jpg";
    const fs::path lower = source.pictures / "0" / "img_10002.jpg";
    fs::rename(source.pictures / "0" / "IMG_10003.jpg", lower);
    {
        Database db(source.catalog);
        db.execute("UPDATE AgLibraryFile SET baseName = 'img_10002', idx_filename = 'img_10002.jpg', "
                   "originalFilename = 'img_10002.jpg' WHERE id_local = 4");
    }
    const ExportRun run = convert([&](const fs::path&) {
        for (const auto& file : {upper, lower}) {
            fs::remove(file);
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        }
    });
    ASSERT_TRUE(run.completed) << report(run);
    const std::string m = mastersFolder.string() + "/";
    EXPECT_EQ(fileRows(), (std::set<std::string>{
                              m + "IMG_10000.jpg <IMG_10000.jpg>", m + "IMG_10001.jpg <IMG_10001.jpg>",
                              upper.string() + " <IMG_10002.jpg>", lower.string() + " <img_10002.jpg>"}))
        << report(run);
    Database db(catalog);
    std::set<std::string> lowered;
    db.forEachRow("SELECT lc_idx_filename FROM AgLibraryFile WHERE originalFilename IN ('IMG_10002.jpg', "
                  "'img_10002.jpg')",
                  {}, [&](const Row& row) { lowered.insert(row.get<std::string>(0)); });
    EXPECT_EQ(lowered.size(), 2u);
    EXPECT_TRUE(lowered.count("img_10002.jpg"));
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{4, 4, 0}));
}

// ---------------------------------------------------------------- a copy with its companions

class CopyWithCompanions : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        into = folder.makeDirectory("into");
    }

    // The written facts of `masters`, decided for a Lightroom-like destination that copies.
    void decide(std::vector<std::shared_ptr<MasterDefinition>> masters) {
        SourceCatalog source;
        source.setMasters(std::move(masters));
        coordinator.setSource(std::move(source));
        auto options = FoldersCatalogCreatorOptions::make("Out", into.string(), FolderLayoutType::Flat);
        coordinator.setWritten(WrittenPhotos::decide(coordinator.source(), options, {}));
    }
    const WrittenPhoto* photo(const std::string& uuid) {
        return coordinator.written().find(*coordinator.source().master(uuid));
    }

    TaskResultPtr copy(const std::string& uuid, const std::string& from, const std::string& name,
                       std::vector<CopyCompanion> companions, bool takesFreeName = true) {
        if (!out)
            out.emplace(into);
        FileKitCopyItemTask task(from, out->destination->root(), !takesFreeName, std::nullopt, name);
        task.photo = photo(uuid);
        task.setCompanions(std::move(companions));
        FoldersTaskContext context;
        return task.run(context, coordinator);
    }

    TestFolder folder;
    fs::path into;
    FakeConversionCoordinator coordinator;
    // The folder the copies go into, claimed as a run's destination on the first copy.
    std::optional<testing::TestDestination> out;
};

TEST_F(CopyWithCompanions, everyNameACopyTakesIsFreeOnTheDiskAtOnceWholeOrNothing) {
    const fs::path raw = folder.makeFile("src/p71.png", "png");
    const fs::path jpeg = folder.makeFile("src/IMG_1.JPG", "jpeg");
    const fs::path cr2 = folder.makeFile("src/IMG_1.CR2", "raw");
    const fs::path pipe = folder.path() / "src/pipe.JPG";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    decide({std::make_shared<FolderMaster>("p71", raw), std::make_shared<FolderMaster>("pair", cr2),
            std::make_shared<FolderMaster>("broken", cr2), std::make_shared<FolderMaster>("exact", raw)});
    std::ofstream(into / "p71.xmp") << "the user's sidecar";
    std::ofstream(into / "IMG_1.JPG") << "the user's JPEG";
    std::ofstream(into / "exact.png") << "the user's photo";
    const UserTree before = record(into);

    // A sidecar's place whose name the user's file holds: the copy takes the next stem free for both.
    ASSERT_TRUE(copy("p71", raw.string(), "p71.png", {{"xmp", std::nullopt}})->success());
    EXPECT_EQ(contents(into / "p711.png"), "png");
    EXPECT_EQ(contents(into / "p711.xmp"), "") << "the sidecar's place, reserved for its task";
    const PhotoCopy* outcome = photo("p71")->copy();
    ASSERT_TRUE(outcome && outcome->made());
    EXPECT_EQ(outcome->place->path(), into / "p711.png");
    EXPECT_EQ(outcome->outcome, PhotoCopy::Outcome::madeUnderAnotherName);
    EXPECT_EQ(outcome->plannedName, "p71.png");
    ASSERT_TRUE(outcome->sidecar);
    EXPECT_EQ(outcome->sidecar->path(), into / "p711.xmp");

    // A kept pair's JPEG goes under the stem its raw file's copy takes, its name free too.
    ASSERT_TRUE(copy("pair", cr2.string(), "IMG_1.CR2", {{"JPG", jpeg}, {"xmp", std::nullopt}})->success());
    EXPECT_EQ(contents(into / "IMG_11.CR2"), "raw");
    EXPECT_EQ(contents(into / "IMG_11.JPG"), "jpeg");
    EXPECT_TRUE(fs::exists(into / "IMG_11.xmp"));
    outcome = photo("pair")->copy();
    ASSERT_TRUE(outcome && outcome->paired);
    EXPECT_EQ(outcome->paired->path(), into / "IMG_11.JPG");

    // A companion that cannot be copied takes the copy back with it: nothing of it stays.
    const auto namesBefore = namesIn(into);
    EXPECT_FALSE(copy("broken", cr2.string(), "broken.CR2", {{"JPG", pipe}})->success());
    EXPECT_EQ(namesIn(into), namesBefore);
    outcome = photo("broken")->copy();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->made());
    EXPECT_EQ(outcome->outcome, PhotoCopy::Outcome::failed);

    // A copy that must keep its name fails on a taken one, and makes nothing.
    EXPECT_FALSE(copy("exact", raw.string(), "exact.png", {}, false)->success());
    EXPECT_EQ(namesIn(into), namesBefore);
    EXPECT_EQ(coordinator.written().copiesMade(), 2u);
    EXPECT_EQ(coordinator.written().copiesNotMade(), 2u);

    expectKept(before, into);
}

// The second file of a pair written as two photos takes the stem its first's copy took, whatever
// took the first's own name on the disk.
TEST_F(CopyWithCompanions, theSecondFileOfAPairTakesTheStemItsFirstsCopyTook) {
    struct PairedMaster : public FolderMaster {
        std::optional<std::string> paired;
        using FolderMaster::FolderMaster;
        std::optional<std::string> pairedFilePath() const override { return paired; }
    };
    auto first = std::make_shared<PairedMaster>("first", folder.makeFile("src/IMG_7.CR2", "raw"));
    first->paired = folder.makeFile("src/IMG_7.JPG", "jpeg").string();
    SourceCatalog source;
    source.setMasters({first});
    source.splitFilePairs([](const MasterDefinition&) { return false; });
    coordinator.setSource(std::move(source));
    coordinator.setWritten(WrittenPhotos::decide(
        coordinator.source(),
        FoldersCatalogCreatorOptions::make("Out", into.string(), FolderLayoutType::Flat), {}));
    std::ofstream(into / "IMG_7.CR2") << "the user's";
    ASSERT_TRUE(copy("first", (folder.path() / "src/IMG_7.CR2").string(), "IMG_7.CR2", {})->success());
    ASSERT_TRUE(copy("first-paired", (folder.path() / "src/IMG_7.JPG").string(), "IMG_7.JPG", {})->success());
    EXPECT_EQ(contents(into / "IMG_71.CR2"), "raw");
    EXPECT_EQ(contents(into / "IMG_71.JPG"), "jpeg");
    EXPECT_FALSE(fs::exists(into / "IMG_7.JPG"));
}

} // namespace
} // namespace quor
