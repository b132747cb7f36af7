/*
 * Checks how the sidecar tasks name, fill and place an XMP file beside a copied photo or video,
 * with a fake container factory supplying the metadata. The naming function is tested alone; the
 * tasks run in a fixture whose coordinator is built on first use over a reader held in memory. A
 * copy is either made by the copy task or noted by the fixture in the coordinator's record of
 * written photos, and a sidecar task finds its place through the WrittenPhoto it was given. So a
 * test fills the reader first, notes the copy next and runs the sidecar task last.
 */
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/Export/FoldersXMPTasks.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Utils/Extensions/PathText.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// A file that cannot be opened reads as an empty string, so a missing sidecar shows as a failed
// comparison, not as an exception.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A coordinator over a reader, with the masters and videos registered as the preparation does.
class SidecarTasks : public ::testing::Test {
protected:
    void SetUp() override {
        factory = std::make_shared<FakeMetaContainerFactory>();
        setMetaContainerFactory(factory);
        reader = std::make_shared<FolderReader>();
        out = folder.makeDirectory("out");
    }
    // The factory is set process-wide, so it is taken out again, or a later test would still get
    // this fixture's fake.
    void TearDown() override { setMetaContainerFactory(nullptr); }

    // Writes a small source file under src/ and registers a master for it. Masters have to be
    // added before the first use of the coordinator, which reads the source just once; run() and
    // copied() count as such a use.
    std::shared_ptr<FolderMaster> addMaster(const std::string& uuid, const std::string& file) {
        auto master = std::make_shared<FolderMaster>(uuid, folder.makeFile("src/" + file, "photo"));
        reader->_masters.push_back(master);
        return master;
    }
    ConversionCoordinator& coordinator() {
        if (!_coordinator) {
            _coordinator = ConversionCoordinator::make(
                reader, FoldersCatalogCreator::make(FoldersCatalogCreatorOptions::make(
                            "Export", out.string(), FolderLayoutType::Flat)));
            EXPECT_TRUE(readSource(_coordinator));
        }
        return *_coordinator;
    }
    TaskResultPtr run(RunnableCoordinatorTask& task) { return task.run(context, coordinator()); }
    // The output folder, claimed as a run's destination on first use.
    DestinationFolder outFolder(const fs::path& below = {}) {
        if (!_destination)
            _destination.emplace(out);
        return _destination->folder(out / below);
    }
    // Each call makes a new record, even for the same entity. A copy task and its sidecar task
    // must therefore be given the same returned photo, or the sidecar would not find the copy.
    template <class Entity>
    const WrittenPhoto& photoOf(const Entity& entity) {
        return photos.emplace_back(entity);
    }
    // The photo of `entity` whose copy the run made as `name` in `folder` (the output folder), as a copy
    // task writes it down.
    template <class Entity>
    const WrittenPhoto& copied(const Entity& entity, const std::string& name, const fs::path& below = {}) {
        const WrittenPhoto& photo = photoOf(entity);
        // With `below` naming a folder that does not exist, no file is written but the copy is
        // still noted. A test gets a copy whose folder is gone that way.
        if (fs::is_directory(out / below))
            std::ofstream(out / below / name) << "photo";
        PhotoCopy copy;
        copy.plannedName = name;
        copy.place = DestinationPlace{outFolder(below), name};
        coordinator().written().noteCopy(photo, std::move(copy));
        return photo;
    }
    std::set<std::string> written() const { return namesBesideTheRunsOwn(out); }

    // Declared first and so destroyed last: the coordinator, the reader and the destination are
    // gone before the folder they work in.
    TestFolder folder;
    fs::path out;
    std::optional<TestDestination> _destination;
    // A deque because tasks keep pointers to its elements: adding at the end leaves references to
    // the earlier ones valid, where a vector could move them.
    std::deque<WrittenPhoto> photos;
    std::shared_ptr<FakeMetaContainerFactory> factory;
    std::shared_ptr<FolderReader> reader;
    std::shared_ptr<ConversionCoordinator> _coordinator;
    FoldersTaskContext context;
};

TEST(SidecarNames, replaceOrKeepTheExtension) {
    EXPECT_EQ(sidecarFileName("IMG_0042.CR2", SidecarNaming::plain), "IMG_0042.xmp");
    EXPECT_EQ(sidecarFileName("scan.final.tif", SidecarNaming::plain), "scan.final.xmp");
    EXPECT_EQ(sidecarFileName("IMG_0042.JPG", SidecarNaming::fullFileName), "IMG_0042.JPG.xmp");
    EXPECT_EQ(sidecarFileName("README", SidecarNaming::plain), "README.xmp");
    EXPECT_FALSE(sidecarFileName("", SidecarNaming::plain));
}

// A name may have 255 bytes. The plain form leaves 251 for the stem before ".xmp"; the full form
// keeps ".JPG" as well, so a stem of 251 is cut to 247: 247 + 4 + 4 = 255.
TEST(SidecarNames, longNamesAreCutLikeTheCopys) {
    const std::string stem(251, 's');
    EXPECT_EQ(sidecarFileName(stem + ".JPG", SidecarNaming::plain), stem + ".xmp");
    EXPECT_EQ(sidecarFileName(stem + ".JPG", SidecarNaming::fullFileName),
              std::string(247, 's') + ".JPG.xmp");
    EXPECT_EQ(sidecarFileName(std::string(255, 'r'), SidecarNaming::plain), std::string(251, 'r') + ".xmp");
    // Cut on a character boundary: 126 two-byte characters and a byte.
    std::string accented;
    for (int i = 0; i < 127; ++i)
        accented += "\xC3\xA9";
    // The loop gives 254 bytes. 251 of them would fit beside ".xmp" but would split a two-byte
    // character, so 250 bytes, 125 whole characters, remain.
    EXPECT_EQ(sidecarFileName(accented + ".j", SidecarNaming::plain), accented.substr(0, 250) + ".xmp");
}

TEST_F(SidecarTasks, sidecarFollowsTheCopysFinalName) {
    auto master = addMaster("m1", "IMG_0042.JPG");
    auto kept = addMaster("m2", "DSC_1.NEF");
    // Takes the name the copy would have had, so the copy task must number its file and the
    // sidecar must follow the number, not the source's name.
    folder.makeFile("out/IMG_0042.JPG", "taken");
    const WrittenPhoto& photo = photoOf(*master);
    FileKitCopyItemTask copy(*master->masterPath(), outFolder(), false, CatalogObjectType::master);
    copy.photo = &photo;
    run(copy);
    // Run after the copy, through the same photo: the final name is known only once the copy task
    // has written it down.
    FoldersMasterXMPCreationTask sidecar(*master->masterPath(), "m1", &photo);
    EXPECT_EQ(run(sidecar), BasicTaskResult::defaultSuccess());
    EXPECT_EQ(contents(out / "IMG_00421.xmp"), "<xmp entity='m1'/>");
    EXPECT_FALSE(fs::exists(out / "IMG_0042.xmp"));

    FoldersMasterXMPCreationTask plain(*kept->masterPath(), "m2", &copied(*kept, "DSC_1.NEF"));
    run(plain);
    EXPECT_EQ(contents(out / "DSC_1.xmp"), "<xmp entity='m2'/>");
}

// The entity in the written text tells whose metadata was used: the version flagged as master
// version for a.jpg, and the master itself for b.jpg, whose one version is not flagged.
TEST_F(SidecarTasks, metadataComesFromTheMasterVersionWhenThereIsOne) {
    const auto withVersion = addMaster("withVersion", "a.jpg");
    const auto noMasterVersion = addMaster("noMasterVersion", "b.jpg");
    reader->_versions = {std::make_shared<FakeVersion>("v-a", "withVersion", true),
                         std::make_shared<FakeVersion>("v-b", "noMasterVersion", false)};
    FoldersMasterXMPCreationTask a(folder.path() / "src/a.jpg", "withVersion",
                                   &copied(*withVersion, "a.jpg"));
    FoldersMasterXMPCreationTask b(folder.path() / "src/b.jpg", "noMasterVersion",
                                   &copied(*noMasterVersion, "b.jpg"));
    run(a);
    run(b);
    EXPECT_EQ(contents(out / "a.xmp"), "<xmp entity='v-a'/>");
    EXPECT_EQ(contents(out / "b.xmp"), "<xmp entity='noMasterVersion'/>");
}

// Three ways to have nothing to write: an id the reader does not hold, a master without metadata,
// and a photo with no copy noted. Each ends as a success, so the run does not report them as
// failed tasks.
TEST_F(SidecarTasks, nothingIsWrittenWithoutObjectOrMetadata) {
    const auto quietMaster = addMaster("quiet", "a.jpg");
    const auto notCopied = addMaster("notCopied", "c.jpg");
    factory->withoutMetadata = {"quiet"};
    FoldersMasterXMPCreationTask unknown(folder.path() / "src/x.jpg", "unknown", &photoOf(*quietMaster));
    FoldersMasterXMPCreationTask quiet(folder.path() / "src/a.jpg", "quiet", &copied(*quietMaster, "a.jpg"));
    // No sidecar without its copy.
    FoldersMasterXMPCreationTask withoutCopy(folder.path() / "src/c.jpg", "notCopied", &photoOf(*notCopied));
    EXPECT_EQ(run(unknown), BasicTaskResult::defaultSuccess());
    EXPECT_EQ(run(quiet), BasicTaskResult::defaultSuccess());
    EXPECT_EQ(run(withoutCopy), BasicTaskResult::defaultSuccess());
    // The one file is the copy that copied() put there for "quiet".
    EXPECT_EQ(written(), std::set<std::string>{"a.jpg"});
}

// With the plain name taken, the task falls back to the full file name, IMG_1.JPG.xmp. The second
// run finds both taken and has to fail, not replace either.
TEST_F(SidecarTasks, aSidecarNeverOverwritesAnother) {
    const auto master = addMaster("m1", "IMG_1.JPG");
    folder.makeFile("out/IMG_1.xmp", "raw's sidecar");
    const WrittenPhoto& photo = copied(*master, "IMG_1.JPG");
    FoldersMasterXMPCreationTask task(folder.path() / "src/IMG_1.JPG", "m1", &photo);
    run(task);
    EXPECT_EQ(contents(out / "IMG_1.xmp"), "raw's sidecar");
    EXPECT_EQ(contents(out / "IMG_1.JPG.xmp"), "<xmp entity='m1'/>");
    // Both names taken: the failure names the file.
    FoldersMasterXMPCreationTask again(folder.path() / "src/IMG_1.JPG", "m1", &photo);
    // Caught by hand, not with EXPECT_THROW, because both the message and the reason are checked.
    try {
        run(again);
        ADD_FAILURE() << "overwrote a sidecar";
    } catch (const FileTaskError& error) {
        EXPECT_NE(std::string(error.what()).find("IMG_1.JPG.xmp"), std::string::npos);
        EXPECT_EQ(error.reason(), "FileSystem error [Failed to write the XMP sidecar]");
    }
    // A copy's folder gone since is an error too.
    FoldersMasterXMPCreationTask missing(folder.path() / "src/IMG_1.JPG", "m1",
                                         &copied(*master, "IMG_1.JPG", "nowhere"));
    EXPECT_THROW(run(missing), FileTaskError);
}

// The video has a version flagged as master version, yet the sidecar holds the video's own
// metadata, unlike a master's sidecar.
TEST_F(SidecarTasks, videoSidecarsUseTheVideoItself) {
    auto video = std::make_shared<FolderVideo>("vid", folder.makeFile("src/clip.mov"));
    reader->_videos = {video};
    reader->_versions = {std::make_shared<FakeVersion>("v", "vid", true)};
    FoldersVideoXMPCreationTask task(*video->videoPath(), "vid", &copied(*video, "clip.mov"),
                                     SidecarNaming::fullFileName);
    EXPECT_EQ(task.description(), "FoldersVideoXMPCreationTask");
    run(task);
    EXPECT_EQ(contents(out / "clip.mov.xmp"), "<xmp entity='vid'/>");
}

} // namespace
} // namespace quor
