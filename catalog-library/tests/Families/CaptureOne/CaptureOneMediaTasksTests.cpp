// The master, version and video tasks: their counts, their texts, a repeated run, and a failure at
// each step that leaves no row and no identity of the task behind.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneSourceDoubles.h"
#include "catalog-library/tests/Families/CaptureOne/CaptureOneWriterFixture.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quor {
namespace {

using testing::SourceMaster;
using testing::SourceVersion;
using testing::SourceVideo;

// Runs the creation tasks against a catalog of the generation given by the test parameter. The
// helpers build small source objects, run one task and reduce its result, or the whole catalog, to
// a text that can be compared.
class CaptureOneMediaTasks : public testing::CaptureOneWriterFixture {
protected:
    void SetUp() override {
        CaptureOneWriterFixture::SetUp();
        pictures = (folder.path() / "Pictures").string();
        std::filesystem::create_directories(pictures);
    }
    // One text of row counts, such as "ZIMAGE=1 ZVARIANT=1 ". It reveals rows added or left
    // behind, but not a changed value in an existing row, so column contents need checks of their
    // own.
    std::string snapshot() {
        std::string text;
        for (const char* table :
             {"ZIMAGE", "ZVARIANT", "ZVARIANTLAYER", "ZVARIANTMETADATA", "ZPATHLOCATION", "ZCOLLECTION",
              "ZIMAGEINCOLLECTION", "ZIMAGEINCOLLECTIONPROPERTIES", "ZSTACK", "ZSTACKIMAGELINK"})
            text += std::string(table) + "=" + std::to_string(count(table)) + " ";
        return text;
    }
    // The name becomes part of the path unchecked; the failure test uses this to pass bad/name.jpg
    // as an image the catalog must refuse.
    std::shared_ptr<SourceMaster> master(const std::string& uuid, const std::string& name = "a.jpg") {
        auto m = std::make_shared<SourceMaster>(uuid, name, "JPEG");
        m->_masterPath = pictures + "/" + name;
        return m;
    }
    std::shared_ptr<SourceVersion> version(const std::string& uuid, const std::string& masterUuid) {
        return std::make_shared<SourceVersion>(uuid, masterUuid);
    }
    // Without a folder of its own the task gets the pictures folder. The null argument stands
    // where the failure test passes an import session, so masters run through here belong to none.
    TaskResultPtr runMaster(const std::shared_ptr<SourceMaster>& m, const std::shared_ptr<SourceVersion>& v,
                            bool isPreview = false, std::optional<std::string> folderPath = std::nullopt) {
        CaptureOneMasterCreationTask task(m, v, AdjustmentConversionQuality::exact, nullptr,
                                          folderPath.value_or(pictures), false, isPreview);
        return run(task);
    }
    // Gives masters, versions and previews in that order, as in "ok 1/1/0". A count the result
    // does not hold is shown as -1, which keeps it apart from a real 0.
    static std::string counts(const TaskResultPtr& result) {
        const auto n = [](std::optional<std::int64_t> v) { return std::to_string(v.value_or(-1)); };
        return std::string(result->success() ? "ok " : "failed ") + n(result->masterIncrement()) + "/" +
               n(result->versionIncrement()) + "/" + n(result->previewIncrement());
    }
    std::string pictures;
};

TEST_P(CaptureOneMediaTasks, mastersVersionsAndPreviewsCountAsTheyShould) {
    const auto m = master("M1");
    EXPECT_EQ(counts(runMaster(m, version("V1", "M1"))), "ok 1/1/0");
    // Run as a preview, the same kind of task counts one preview and neither a master nor a
    // version.
    EXPECT_EQ(counts(runMaster(master("M2", "b.jpg"), version("V2", "M2"), true)), "ok 0/0/1");
    CaptureOneVersionCreationTask further(m, version("V3", "M1"), AdjustmentConversionQuality::exact, false,
                                          true);
    EXPECT_EQ(counts(run(further)), "ok 0/1/0");
    // Taken after the three tasks have written, so that repeating two of them can be shown to add
    // no rows while still reporting their counts.
    const auto written = snapshot();
    // Again for what is written: nothing new, the same counts.
    EXPECT_EQ(counts(runMaster(m, version("V1", "M1"))), "ok 1/1/0");
    EXPECT_EQ(counts(run(further)), "ok 0/1/0");
    EXPECT_EQ(snapshot(), written);
    EXPECT_EQ(column("SELECT ZINDEX FROM ZVARIANT WHERE ZVARIANTUUID = 'V3'"),
              std::vector<std::string>{"255"});
    EXPECT_EQ(violations(), std::vector<std::string>{});

    // The version task reports under the master task's name. The failure test below counts on the
    // same name when a version's master is absent.
    EXPECT_EQ(further.description(), "CaptureOneMasterCreationTask");
    EXPECT_EQ(further.debugDescription(), "CaptureOneMasterCreationTask for entity M1, nil");
}

// A favourite of the source has no mark in the catalog: the task that writes its variant names the
// photo, with its counts as any other; a version that is no favourite gets no row.
TEST_P(CaptureOneMediaTasks, aFavouriteIsNamedAsNotCarried) {
    // With an empty table the note is expected in its built-in English wording, which the
    // comparison below spells out in full.
    setLocalizationTable({});
    const auto favourite = [](const std::string& uuid, const std::string& master, bool is) {
        auto v = std::make_shared<SourceVersion>(uuid, master);
        v->metadata = testing::metadataRecord([is](MetaContainer& container) { container.favorite = is; });
        return v;
    };
    const auto m = master("M1", "Pumpkins3.jpg");
    const auto first = runMaster(m, favourite("V1", "M1", true));
    EXPECT_EQ(counts(first), "ok 1/1/0");
    ASSERT_TRUE(first->note());
    EXPECT_EQ(first->note()->text,
              "Not carried over: its favourite mark, which a Capture One catalog has no place for");
    EXPECT_EQ(first->note()->object.name(), "Pumpkins3.jpg");
    CaptureOneVersionCreationTask plain(m, favourite("V2", "M1", false), AdjustmentConversionQuality::exact,
                                        false, false);
    const auto second = run(plain);
    EXPECT_EQ(counts(second), "ok 0/1/0");
    EXPECT_FALSE(second->note());
}

TEST_P(CaptureOneMediaTasks, aFailureAtEachStepLeavesNoRowAndNoIdentity) {
    struct Case {
        const char* step;
        std::function<TaskResultPtr()> run;
        std::vector<std::string> gone; // "category:reference" that must not be registered
    };
    const auto before = snapshot();
    // The cases are stored as functions and run later in the loop, one after another on the same
    // catalog. Each must therefore leave it as it found it, or the next comparison with the
    // starting snapshot would fail too.
    const std::vector<Case> cases{
        {"the folder",
         [&] { return runMaster(master("F1"), version("FV1", "F1"), false, "relative/folder"); },
         {"ZIMAGE:F1"}},
        {"the image",
         [&] { return runMaster(master("F2", "bad/name.jpg"), version("FV2", "F2")); },
         {"ZIMAGE:F2", "ZVARIANT:FV2"}},
        {"the variant",
         [&] {
             // The variant's key is taken.
             execute("INSERT INTO ZVARIANT (Z_ENT, Z_PK) VALUES (15, " +
                     std::to_string(generator().lastId("ZVARIANT").value_or(0) + 1) + ")");
             const auto result = runMaster(master("F3"), version("FV3", "F3"));
             // The blocking row was given the next free key, the last one plus 1, or 1 when there
             // was none. It has no identifier, which is how it is found here. It must go before
             // the snapshot is compared, as it would count as a leftover.
             execute("DELETE FROM ZVARIANT WHERE ZVARIANTUUID IS NULL");
             return result;
         },
         {"ZIMAGE:F3", "ZVARIANT:FV3", "ZVARIANTLAYER:FV3-18"}},
        {"the variant of a master with an import session",
         [&] {
             // The session's album and both memberships were written before the variant failed.
             execute("INSERT INTO ZVARIANT (Z_ENT, Z_PK) VALUES (15, " +
                     std::to_string(generator().lastId("ZVARIANT").value_or(0) + 1) + ")");
             CaptureOneMasterCreationTask task(
                 master("F5"), version("FV5", "F5"), AdjustmentConversionQuality::exact,
                 std::make_shared<testing::SourceSession>("S5", Date::sinceReferenceDate(7.0e8)), pictures,
                 false, false);
             const auto result = run(task);
             execute("DELETE FROM ZVARIANT WHERE ZVARIANTUUID IS NULL");
             return result;
         },
         {"ZIMAGE:F5", "ZVARIANT:FV5", "ZCOLLECTION:S5"}},
        {"the version's master",
         [&] {
             // Master F4 has not been written, so there is no image the version could belong to
             // and the task has to fail.
             CaptureOneVersionCreationTask task(master("F4"), version("FV4", "F4"),
                                                AdjustmentConversionQuality::exact, false, false);
             return run(task);
         },
         {"ZVARIANT:FV4"}},
    };
    // The folder membership is kept by its master task as it goes on, and goes with the task.
    const std::string memberships =
        GetParam() != CaptureOneLibraryVersion::v20 ? "ZIMAGEINCOLLECTION" : "ZSTACK";
    // This count comes from the generator, while the snapshot counts rows in the tables. Both must
    // return to their starting values after a failed task.
    const auto membershipsBefore = generator().entityCount(memberships);
    for (const auto& c : cases) {
        const auto result = c.run();
        EXPECT_EQ(generator().entityCount(memberships), membershipsBefore) << c.step;
        EXPECT_FALSE(result->success()) << c.step;
        EXPECT_EQ(result->failedTaskName(), "CaptureOneMasterCreationTask") << c.step;
        // The start of the reason is compared because it is the same for each step; what follows
        // it is left open.
        EXPECT_TRUE(result->failureReason()->starts_with("the catalog refused one of its rows"))
            << c.step << ": " << result->failureReason().value_or("");
        EXPECT_EQ(snapshot(), before) << c.step;
        for (const auto& key : c.gone) {
            // The key is split at its first colon, and entity takes the parts in the opposite
            // order: "ZIMAGE:F1" asks for reference F1 in category ZIMAGE. An identity left
            // registered would point to a row that was taken back.
            const auto colon = key.find(':');
            EXPECT_EQ(generator().entity(key.substr(colon + 1), key.substr(0, colon)), std::nullopt) << key;
        }
    }
    // The next task writes.
    EXPECT_EQ(counts(runMaster(master("OK"), version("OKV", "OK"))), "ok 1/1/0");
    // One written variant brings three layer rows, so a count of 3 also shows that the failed
    // cases left no layer behind.
    EXPECT_EQ(count("ZVARIANTLAYER"), 3);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

TEST_P(CaptureOneMediaTasks, aVideoCountsOneMasterAndOneVersionAndFailsOnAFailedMembership) {
    auto video = std::make_shared<SourceVideo>("VID");
    video->_videoPath = pictures + "/clip.mov";
    CaptureOneVideoCreationTask task(video, nullptr, nullptr, pictures, false);
    EXPECT_EQ(task.debugDescription(), "CaptureOneVideoCreationTask for entity VID, Optional(\"clip.mov\")");
    const auto result = run(task);
    EXPECT_TRUE(result->success());
    EXPECT_EQ(result->videoMasterIncrement(), 1);
    EXPECT_EQ(result->videoVersionIncrement(), 1);
    EXPECT_EQ(rows("SELECT ZVARIANTUUID, ZINDEX, ZCANVASSIZE, ZPRODUCTID FROM ZVARIANT"),
              std::vector<std::string>{"VID|127|NULL|NULL"});
    // The three layer rows are read in key order, so the order in which they were written is
    // checked too: entity 18, then 17, then 20, without a film curve or colour profile.
    EXPECT_EQ(
        rows("SELECT Z_ENT, ZFILMCURVE, ZICCPROFILE, ZCOLORCORRECTIONS FROM ZVARIANTLAYER ORDER BY Z_PK"),
        (std::vector<std::string>{"18|NULL|NULL|", "17|NULL|NULL|", "20|NULL|NULL|"}));
    // DISTINCT folds equal values together, so a single NULL means that no metadata row has a
    // colour tag; ifnull turns the missing value into text that can be compared.
    EXPECT_EQ(column("SELECT DISTINCT ifnull(ZCOLOR_TAG_INDEX, 'NULL') FROM ZVARIANTMETADATA"),
              std::vector<std::string>{"NULL"});

    // A second video whose membership row finds its key taken: the whole video goes back.
    const auto before = snapshot();
    const bool v21 = GetParam() != CaptureOneLibraryVersion::v20;
    const std::string table = v21 ? "ZIMAGEINCOLLECTION" : "ZSTACK";
    // Takes the key the next membership row would get, in the table and with the entity number
    // that the generation uses. The membership comes after other rows of the video, so its failure
    // shows whether those are taken back.
    execute("INSERT INTO " + table + " (Z_ENT, Z_PK) VALUES (" + (v21 ? "47" : "14") + ", " +
            std::to_string(generator().lastId(table).value_or(0) + 1) + ")");
    auto second = std::make_shared<SourceVideo>("VID2");
    second->_videoPath = pictures + "/clip2.mov";
    CaptureOneVideoCreationTask failing(second, nullptr, nullptr, pictures, false);
    const auto failed = run(failing);
    EXPECT_FALSE(failed->success());
    EXPECT_EQ(failed->failedTaskName(), "CaptureOneVideoCreationTask");
    // The blocking row has no collection and is removed by that mark before the counts are
    // compared.
    execute("DELETE FROM " + table + " WHERE ZCOLLECTION IS NULL");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(generator().entity("VID2", std::string("ZVARIANT")), std::nullopt);
    EXPECT_EQ(violations(), std::vector<std::string>{});
}

// Each test above runs once per generation. The two differ in where a folder membership is stored:
// ZIMAGEINCOLLECTION for v21 and ZSTACK for v20.
INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneMediaTasks,
                         ::testing::Values(CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20));

} // namespace
} // namespace quor
