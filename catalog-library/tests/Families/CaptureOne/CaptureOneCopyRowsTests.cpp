// A Capture One image row names only what the run made. Its copy takes its name on the disk when it
// is made: a user's file saved at the planned name during the run gets another free name for the copy,
// and the row follows it (the second file of a pair under the stem its first took); a copy that could
// not be made leaves no row at its name: the photo is kept as a reference to its file where the source
// records it, or, where it cannot be (a preview), goes with every row of it and what it counted; and a
// run none of whose copies could be made does not end as completed. The user's files stay as they were.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "catalog-library/tests/Families/FileSystem/FoldersFakes.h"
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"
#include "catalog-library/tests/support/ExportRun.h"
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

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------- whole runs

struct PairedMaster : FolderMaster {
    using FolderMaster::FolderMaster;
    std::optional<std::string> paired;
    std::optional<std::string> pairedFilePath() const override { return paired; }
};

class CaptureOneCopiesDuringTheRun : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        reader->type = CatalogType::Lightroom;
        reader->url = folder.path() / "source.lrcat";
    }

    std::shared_ptr<PairedMaster> master(const std::string& uuid, const std::string& file) {
        auto made = std::make_shared<PairedMaster>(uuid, folder.makeFile("src/" + file, file));
        reader->_masters.push_back(made);
        reader->_versions.push_back(std::make_shared<FakeVersion>(uuid + "-v", uuid, true));
        return made;
    }

    fs::path originals() const { return folder.path() / "out/Trip/Trip.cocatalog/Originals"; }
    fs::path database() const { return folder.path() / "out/Trip/Trip.cocatalog/Trip.cocatalogdb"; }

    // Converts the source, copying its files; `meanwhile` runs once the run has decided every photo's
    // facts and before it copies anything.
    ExportRun convert(const std::function<void()>& meanwhile = nullptr) {
        std::int64_t files = 0;
        for (const auto& m : reader->_masters)
            files += 1 + (m->pairedFilePath() ? 1 : 0);
        reader->info.photoCount =
            CatalogPhotoCount{0, files, 0, 0, static_cast<std::int64_t>(reader->_versions.size())};
        auto options = CaptureOneCatalogCreatorOptions::make("Trip", CaptureOneLibraryVersion::v16,
                                                             (folder.path() / "out").string());
        options.copyReferencedMasterFiles = true;
        options.adjustDevelopSettingsUsingML = false;
        ScopedMainQueue main;
        auto coordinator = ConversionCoordinator::make(reader, CaptureOneCatalogCreator::create(&options));
        return prepareAndExport(*coordinator, *main.executor, meanwhile);
    }

    // Each image's file name and folder, by the source's uuid.
    std::map<std::string, std::string> images() {
        std::map<std::string, std::string> found;
        Database db(database());
        db.forEachRow(
            "SELECT i.ZIMAGEUUID, i.ZIMAGEFILENAME, p.ZRELATIVEPATH, i.ZISINSIDECATALOG FROM ZIMAGE i "
            "JOIN ZPATHLOCATION p ON p.Z_PK = i.ZIMAGELOCATION",
            {}, [&](const Row& row) {
                found[row.get<std::string>(0)] = row.get<std::string>(2) + "/" + row.get<std::string>(1) +
                                                 (row.get<std::int64_t>(3) ? "" : " (referenced)");
                return true;
            });
        return found;
    }

    TestFolder folder;
    std::shared_ptr<FolderReader> reader = std::make_shared<FolderReader>();
};

// A photo the user saves into the catalog's Originals folder at a copy's name while the run goes on
// stays theirs: the copy takes the next free name, the row names the copy, and nothing of the
// catalog points at the user's photo.
TEST_F(CaptureOneCopiesDuringTheRun, aFileTheUserSavesAtACopysNameStaysTheirsAndTheRowNamesTheCopy) {
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})
        master(name, name);
    const ExportRun run = convert(
        [&] { std::ofstream(originals() / "IMG_2.jpg") << "the user's photo, saved during the run"; });
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_EQ(contents(originals() / "IMG_2.jpg"), "the user's photo, saved during the run");
    EXPECT_EQ(contents(originals() / "IMG_21.jpg"), "IMG_2.jpg");
    EXPECT_EQ(images(), (std::map<std::string, std::string>{{"IMG_1.jpg", "Originals/IMG_1.jpg"},
                                                            {"IMG_2.jpg", "Originals/IMG_21.jpg"},
                                                            {"IMG_3.jpg", "Originals/IMG_3.jpg"}}));
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{3, 3, 0}));
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
}

// The stem of a pair's first file taken on the disk during the run: its copy takes the next free stem,
// and the second file of the pair follows it into the same folder, each row naming its copy.
TEST_F(CaptureOneCopiesDuringTheRun, aStemTakenDuringTheRunGivesBothFilesOfAPairTheNextFreeStem) {
    master("pair", "IMG_7.CR2")->paired = folder.makeFile("src/IMG_7.JPG", "IMG_7.JPG").string();
    const ExportRun run = convert([&] { std::ofstream(originals() / "IMG_7.CR2") << "the user's raw"; });
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_EQ(contents(originals() / "IMG_7.CR2"), "the user's raw");
    EXPECT_EQ(contents(originals() / "IMG_71.CR2"), "IMG_7.CR2");
    EXPECT_EQ(contents(originals() / "IMG_71.JPG"), "IMG_7.JPG");
    EXPECT_FALSE(fs::exists(originals() / "IMG_7.JPG"));
    EXPECT_EQ(images(), (std::map<std::string, std::string>{{"pair", "Originals/IMG_71.CR2"},
                                                            {"pair-paired", "Originals/IMG_71.JPG"}}));
}

// A file that can no longer be copied when its copy is made (turned into a pipe after the run decided
// to copy it): no row names a file of the catalog's folder for it; the photo is kept as a reference to
// its file where the source has it, and the report says so beside the failed copy.
TEST_F(CaptureOneCopiesDuringTheRun, aCopyThatFailsKeepsThePhotoAsAReferenceToItsFile) {
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg"})
        master(name, name);
    const fs::path source = folder.path() / "src/IMG_2.jpg";
    const ExportRun run = convert([&] {
        fs::remove(source);
        ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0);
    });
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_FALSE(fs::exists(originals() / "IMG_2.jpg"));
    const std::string sourceFolder = fs::path(source).parent_path().relative_path().string();
    EXPECT_EQ(images(),
              (std::map<std::string, std::string>{{"IMG_1.jpg", "Originals/IMG_1.jpg"},
                                                  {"IMG_2.jpg", sourceFolder + "/IMG_2.jpg (referenced)"}}));
    EXPECT_EQ(run.result->masterCount(), (CatalogCreatorResult::Count{2, 2, 0}));
    const std::string report = run.result->csvReport();
    EXPECT_NE(report.find("Content\tInformation\tMaster\tIMG_2.jpg\tNot copied: the copy could not be made; "
                          "kept as a reference to " +
                          source.string() + "\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Failed to copy a file"), std::string::npos) << report;
    EXPECT_EQ(captureOneCatalogInvariantViolations(database()), std::vector<std::string>{});
}

// Nothing of the source reached the catalog's folder: the run fails, saying so, and takes back what it
// made.
TEST_F(CaptureOneCopiesDuringTheRun, aRunThatMadeNoneOfItsCopiesDoesNotEndAsCompleted) {
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg"})
        master(name, name);
    const ExportRun run = convert([&] {
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg"}) {
            fs::remove(folder.path() / "src" / name);
            ASSERT_EQ(::mkfifo((folder.path() / "src" / name).c_str(), 0644), 0);
        }
    });
    EXPECT_FALSE(run.completed);
    ASSERT_TRUE(run.result);
    ASSERT_TRUE(run.result->failure());
    EXPECT_EQ(*run.result->failure(),
              "None of the 2 photos and videos could be copied: nothing was converted");
    EXPECT_FALSE(fs::exists(folder.path() / "out/Trip"));
}

// ---------------------------------------------------------------- the rows that follow a copy

// The base's step after the copies, with the writer's hook, on rows written by the photo tasks, with
// the copies' outcomes written down by hand.
class CaptureOneCopiedFile : public CaptureOneWriterFixture {
protected:
    void SetUp() override {
        CaptureOneWriterFixture::SetUp();
        setLocalizationTable({});
        copies = folder.makeDirectory("Out/copies");
    }

    // A photo of `file` in the source folder `from`, with `versions` versions; decided as a copy.
    std::shared_ptr<SourceMaster> photo(const std::string& uuid, const std::string& from,
                                        const std::string& file, int versions = 1) {
        auto master = std::make_shared<SourceMaster>(uuid, file, "JPEG");
        master->_masterPath = from + "/" + file;
        masters.push_back(master);
        for (int i = 0; i < versions; ++i)
            this->versions.push_back(std::make_shared<SourceVersion>(uuid + "-v" + std::to_string(i), uuid));
        return master;
    }
    void decide() {
        SourceCatalog source;
        source.setMasters({masters.begin(), masters.end()});
        source.setVersions({versions.begin(), versions.end()});
        coordinator.setSource(std::move(source));
        coordinator.setWritten(WrittenPhotos::decide(
            coordinator.source(), CaptureOneCatalogCreatorOptions::make("Trip", GetParam(), "/tmp"), {}));
    }
    const WrittenPhoto& written(const std::string& uuid) {
        return *coordinator.written().find(*coordinator.source().master(uuid));
    }
    // What the copy of `photo`, planned as `planned`, made: `made` in the copies folder, or nothing.
    void copied(const WrittenPhoto& photo, const std::string& planned,
                const std::optional<std::string>& made) {
        PhotoCopy copy;
        copy.plannedName = planned;
        if (made)
            copy.place = DestinationPlace{destination().folder(copies), *made};
        coordinator.written().noteCopy(photo, std::move(copy));
    }
    // The rows follow every copy written down: the base's one step, with the writer's hook.
    TaskResultPtr follow() {
        const auto task = copied_files::followingTask(*creator, true);
        return run(*task->asDatabaseTask());
    }
    // The master's rows at its planned copy in the copies folder, with every version's variant.
    void writeRows(const std::shared_ptr<SourceMaster>& master, const std::string& planned,
                   bool isPreview = false) {
        const auto session =
            std::make_shared<SourceSession>("S-" + master->uuid(), Date::since1970(1620043200.0));
        bool first = true;
        for (const auto& version : versions) {
            if (version->masterUuid() != master->uuid())
                continue;
            if (first) {
                CaptureOneMasterCreationTask task(master, version, AdjustmentConversionQuality::exact,
                                                  session, copies.string(), false, isPreview, planned);
                ASSERT_TRUE(run(task)->success());
                first = false;
            } else {
                CaptureOneVersionCreationTask task(master, version, AdjustmentConversionQuality::exact, false,
                                                   false);
                ASSERT_TRUE(run(task)->success());
            }
        }
    }
    std::string image(const std::string& uuid) {
        const auto found = rows(
            "SELECT i.ZIMAGEFILENAME, p.ZRELATIVEPATH, i.ZISINSIDECATALOG FROM ZIMAGE i JOIN ZPATHLOCATION "
            "p ON p.Z_PK = i.ZIMAGELOCATION WHERE i.ZIMAGEUUID = '" +
            uuid + "'");
        return found.empty() ? "none" : found.front();
    }
    // The folder collections that hold the image.
    std::vector<std::string> folderOf(const std::string& uuid) {
        const std::string memberships =
            GetParam() == CaptureOneLibraryVersion::v20
                ? "SELECT s.ZCOLLECTION FROM ZSTACK s JOIN ZSTACKIMAGELINK l ON l.ZSTACK = s.Z_PK WHERE "
                  "l.ZIMAGE = "
                : "SELECT m.ZCOLLECTION FROM ZIMAGEINCOLLECTION m WHERE m.ZIMAGE = ";
        return column("SELECT p.ZRELATIVEPATH FROM ZCOLLECTION c JOIN ZPATHLOCATION p ON p.Z_PK = "
                      "c.ZFOLDERLOCATION WHERE c.Z_ENT = 36 AND c.Z_PK IN (" +
                      memberships + "(SELECT Z_PK FROM ZIMAGE WHERE ZIMAGEUUID = '" + uuid + "'))");
    }

    fs::path copies;
    // The copies folder's run, claimed when a copy is first written down.
    testing::TestDestination& destination() {
        if (!_destination)
            _destination.emplace(copies);
        return *_destination;
    }
    std::optional<testing::TestDestination> _destination;
    std::vector<std::shared_ptr<SourceMaster>> masters;
    std::vector<std::shared_ptr<SourceVersion>> versions;
};

TEST_P(CaptureOneCopiedFile, theRowNamesWhatTheCopyMadeOrNoFileOfTheCatalogsFolder) {
    const std::string source = folder.makeDirectory("Pictures").string();
    const std::string sourceFolder = fs::path(source).relative_path().string();
    const std::string copiesFolder = copies.relative_path().string();
    photo("taken", source, "IMG_1.jpg");
    photo("same", source, "IMG_2.jpg");
    photo("failed", source, "IMG_3.jpg", 2);
    decide();
    for (const char* uuid : {"taken", "same", "failed"})
        writeRows(
            *std::find_if(masters.begin(), masters.end(), [&](const auto& m) { return m->uuid() == uuid; }),
            written(uuid).copyName());
    copied(written("taken"), "IMG_1.jpg", "IMG_11.jpg");
    copied(written("same"), "IMG_2.jpg", "IMG_2.jpg");
    copied(written("failed"), "IMG_3.jpg", std::nullopt);
    ASSERT_TRUE(follow()->success());

    // Another name: the row takes it.
    EXPECT_EQ(image("taken"), "IMG_11.jpg|" + copiesFolder + "|0");
    EXPECT_EQ(column("SELECT ZSIDECARPATH FROM ZIMAGE WHERE ZIMAGEUUID = 'taken'"),
              std::vector<std::string>{"2021/05/03/0/IMG_11.jpg"});
    EXPECT_EQ(image("same"), "IMG_2.jpg|" + copiesFolder + "|0");

    // No copy: the photo is a reference to its file where the source records it, in that folder's
    // collection and no longer in the copies' one, and its copy says so for the report's row.
    EXPECT_EQ(image("failed"), "IMG_3.jpg|" + sourceFolder + "|0");
    EXPECT_EQ(folderOf("failed"), std::vector<std::string>{sourceFolder});
    ASSERT_TRUE(written("failed").copy());
    EXPECT_EQ(written("failed").copy()->outcome, PhotoCopy::Outcome::keptAsReference);
    CatalogCreatorResult rows(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    copied_files::noteRows(rows, coordinator.written());
    const std::string report = rows.csvReport();
    EXPECT_NE(report.find("IMG_3.jpg\tNot copied: the copy could not be made; kept as a reference to " +
                          source + "/IMG_3.jpg"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Copied as IMG_11.jpg: IMG_1.jpg or a file beside it of its base name was taken in "
                          "its folder"),
              std::string::npos)
        << report;
    EXPECT_EQ(count("ZVARIANT"), 4);
    EXPECT_EQ(folderOf("taken"), std::vector<std::string>{copiesFolder});
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// A copy of nothing the source keeps (a preview made into a master), or of a photo whose file has no
// folder a reference could name, that could not be made: the image goes with every row of it, and
// what its rows counted is withdrawn.
TEST_P(CaptureOneCopiedFile, aFailedCopyThatCannotBeAReferenceTakesItsImageAndItsCountsAway) {
    const std::string source = folder.makeDirectory("Pictures").string();
    photo("kept", source, "IMG_1.jpg");
    auto preview = photo("preview", source, "IMG_1 (preview).jpg");
    photo("nowhere", "relative", "IMG_2.jpg", 2);
    decide();
    writeRows(masters[0], "IMG_1.jpg");
    writeRows(preview, "IMG_1 (preview).jpg", true);
    writeRows(masters[2], "IMG_2.jpg");
    const std::size_t before = count("ZVARIANTLAYER");
    copied(coordinator.written().madeFromPreview(preview), "IMG_1 (preview).jpg", std::nullopt);
    copied(written("nowhere"), "IMG_2.jpg", std::nullopt);

    const auto result = follow();
    ASSERT_TRUE(result->success());
    EXPECT_EQ(result->previewIncrement(), -1);
    EXPECT_EQ(result->masterIncrement(), -1);
    EXPECT_EQ(result->versionIncrement(), -2);
    EXPECT_EQ(image("preview"), "none");
    EXPECT_EQ(image("nowhere"), "none");

    // Only the photo whose copy was made is left, with its own rows.
    EXPECT_EQ(column("SELECT ZIMAGEUUID FROM ZIMAGE"), std::vector<std::string>{"kept"});
    EXPECT_EQ(count("ZVARIANT"), 1);
    EXPECT_EQ(count("ZVARIANTLAYER"), before / 4);
    EXPECT_EQ(count("ZVARIANTMETADATA"), before / 4);
    EXPECT_EQ(folderOf("kept").size(), 1u);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneCopiedFile,
                         ::testing::Values(CaptureOneLibraryVersion::v16, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor::testing
