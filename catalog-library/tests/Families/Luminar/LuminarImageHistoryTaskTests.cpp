// Edit histories written into Luminar 4 and Luminar AI catalogs: two rows and one file per state,
// the hash of each state's identity, the resources a written history names, and what a failed or
// refused history leaves behind (nothing), whether the task builds and writes its states itself or
// its preparation did so ahead on a worker; the exact bytes of a state file.

#include "catalog-library/tests/Families/Luminar/LuminarTaskFixture.h"

#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateTextCache.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarNativeAdjustments.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageHistoryTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarResourceCopyTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarVersionKit.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"
#include "core/Imaging/CGImage.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quor::testing {
namespace {

namespace fs = std::filesystem;

// A version that answers no flag, a clear colour tag and no metadata, so what sets one test
// version apart from another is its identifiers and the stack a test puts into _adjustments.
struct EditedVersion : GeometryVersion, HasFlags, PhotoMetadataEntity {
    EditedVersion(std::string uuid, std::string masterUuid) {
        _uuid = std::move(uuid);
        _masterUuid = std::move(masterUuid);
        _isMasterVersion = true;
    }
    PhotoStatusFlag flagStatus() const override { return PhotoStatusFlag::none; }
    PhotoColorTag colorTag() const override { return PhotoColorTag::clear; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return nullptr; }
};

// An exposure model that counts what the state factories ask it, and has no answer.
struct CountingExposureModel : ExposureMLModel {
    // Mutable because the model's queries are const. The test keeps its own pointer to the model
    // and reads the count after the task has run.
    mutable int reads = 0;
    std::optional<double> exposure(double, double, double, double) const override {
        return ++reads, std::nullopt;
    }
    std::optional<double> contrast(double, double, double, double) const override {
        return ++reads, std::nullopt;
    }
    std::optional<double> saturation(double, double, double, double, double) const override {
        return ++reads, std::nullopt;
    }
    std::optional<double> vibrance(double, double, double, double, double) const override {
        return ++reads, std::nullopt;
    }
};

// Fixture for the whole life of a history: edited writes the image and hands back a task that has
// not run, prepared optionally does the state files ahead, and the test then runs the task and
// compares the database rows with the files on disk. Everything goes through the shared context,
// so what one step sets there also holds for the steps after it.
class LuminarHistoryTest : public LuminarTaskTest {
protected:
    // A version with develop settings (and a sky whose texture is `skyTexture`, when given), its image
    // written.
    std::shared_ptr<LuminarImageHistoryTask> edited(const std::string& uuid,
                                                    std::optional<std::string> skyTexture = std::nullopt,
                                                    bool writeImage = true) {
        // The uuid doubles as the file name: "V1" gives master "MV1" and path "/Photos/V1.jpg".
        // That is why the expected failure messages quote 'V1.jpg', and why a uuid can be searched
        // for in a state's text.
        auto master = std::make_shared<LuminarTestMaster>("M" + uuid, "/Photos/" + uuid + ".jpg");
        auto version = std::make_shared<EditedVersion>(uuid, "M" + uuid);
        auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{6000, 4000});
        PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
        develop.light.exposure = 0.5;
        stack->_developAdjustment = develop;
        if (skyTexture) {
            // Without a texture nativeAdjustments stays unset, and the history is then expected to
            // name no resources.
            auto sky = std::make_shared<LuminarSkyReplacementAi>();
            sky->isEnabled = true;
            sky->textureName = "Blue";
            sky->texturePath = *skyTexture;
            stack->nativeAdjustments = LuminarImageAdjustmentStack::NativeAdjustments{
                {LayerStateIdentifier::SkyReplacementAiAdjustmentLayer, sky}};
        }
        version->_adjustments = stack;
        // The history is linked to the image's row, so the image has to be written first. Passing
        // false for writeImage leaves that row out, which is how the failed lookup is tested.
        if (writeImage) {
            EXPECT_TRUE(run(*task(master, version))->success());
        }
        return std::make_shared<LuminarImageHistoryTask>(*master->masterPath(), master, version,
                                                         historyFolder());
    }
    // The same task with the run's destination, prepared ahead as the coordinator prepares it (the
    // regression models off: with them the task builds its states itself); its files written.
    std::shared_ptr<LuminarImageHistoryTask> prepared(const std::shared_ptr<LuminarImageHistoryTask>& t) {
        // Nothing sets this back, so the models stay off for the rest of the test that called
        // this. A test comparing a prepared history with one the task builds must switch them off
        // before the first of the two.
        context->adjustDevelopSettingsUsingML = false;
        // A new task is made from the fields of t, so t itself is not the one prepared and can be
        // prepared again for a second attempt.
        auto withDestination =
            std::make_shared<LuminarImageHistoryTask>(t->imagePath, t->master, t->version, historyFolder());
        LuminarHistoryPreparationTask(withDestination).run(*context, source());
        // The preparation hands its files to the context's writer. Draining it before returning
        // lets callers count the files at once, without racing the writes.
        context->stateFiles->drain();
        return withDestination;
    }
    // Call this before edited, which already writes the image through the context.
    void writeInto(LuminarAppVersion appVersion, CatalogType sourceType = CatalogType::Lightroom) {
        context->appVersion = appVersion;
        context->sourceCatalogType = sourceType;
    }
    fs::path history() const { return *creator->pathURL() / "History"; }
    // Names come back without their extension and sorted, since directory iteration has no fixed
    // order. Two results can therefore be compared directly, and entries such as the resources
    // folder are left out.
    std::vector<std::string> stateFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(history()))
            if (entry.path().extension() == ".state")
                names.push_back(entry.path().stem().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that cannot be opened reads as an empty string, so a test that needs the file to
    // exist has to check that separately.
    std::string read(const fs::path& path) const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(LuminarHistoryTest, eachStateGetsTwoRowsAFileAndTheHashOfItsIdentity) {
    struct Case {
        LuminarAppVersion appVersion;
        std::string uuid;
    };
    // Both cases write into the same catalog. Counts inside the loop are therefore taken relative
    // to a starting value, while the checks after the loop cover the two histories together.
    for (const auto& c :
         std::vector<Case>{{LuminarAppVersion::luminar4, "V4"}, {LuminarAppVersion::luminarAI, "VAI"}}) {
        SCOPED_TRACE(c.uuid);
        writeInto(c.appVersion);
        auto t = edited(c.uuid);
        const auto before = count("img_history_states");
        const auto result = runTask(*t);
        ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
        EXPECT_FALSE(result->versionIncrement());
        // The stack has no sky texture, so there is nothing to copy.
        EXPECT_FALSE(t->resourcesToCopy());

        const auto image =
            value<std::int64_t>("SELECT _id_int_64 FROM images WHERE guid_wide_ch = '" + c.uuid + "'");
        ASSERT_TRUE(image);
        // States are reached through their proxies, so one without a link to this image would be
        // missing from the list. The count just below would then exceed the list's size and fail.
        const auto guids =
            texts("SELECT s.guid_wide_ch FROM img_history_states s JOIN image_history_state_proxy p "
                  "ON p._state_id_int_64 = s._id_int_64 WHERE p._image_id_int_64 = " +
                  std::to_string(*image) + " ORDER BY s._id_int_64");
        ASSERT_GE(guids.size(), 2u); // "Original" and the imported settings
        EXPECT_EQ(count("img_history_states") - before, static_cast<std::int64_t>(guids.size()));
        // Exactly one of the image's states may be marked as the current one.
        EXPECT_EQ(
            *value<std::int64_t>("SELECT count(*) FROM image_history_state_proxy p JOIN img_history_states s "
                                 "ON s._id_int_64 = p._state_id_int_64 WHERE p._image_id_int_64 = " +
                                 std::to_string(*image) + " AND p.current = 1"),
            1);
        for (const auto& guid : guids) {
            SCOPED_TRACE(guid);
            // The guid in the row is also the key under which the generator filed the state. The
            // stored hash is the MD5, in hex, of that entity's uuid.
            const auto state = generator()->entity(guid, "HistoryState");
            ASSERT_TRUE(state);
            EXPECT_EQ(value<std::string>(
                          "SELECT hash_wide_ch FROM img_history_states WHERE guid_wide_ch = '" + guid + "'"),
                      md5Hex(state->uuid));
            const auto file = history() / (guid + ".state");
            ASSERT_TRUE(fs::is_regular_file(file));
            // This only shows that the file holds a property list; the exact text is compared in
            // aStateFileHoldsExactlyTheTextOfItsBuiltState.
            EXPECT_NE(read(file).find("<plist"), std::string::npos);
        }
    }
    // The state and proxy numbers run on across versions, one per state.
    EXPECT_EQ(*value<std::int64_t>("SELECT max(_id_int_64) - count(*) FROM img_history_states"), 0);
    // The difference is zero when the ids run from 1 without a gap: five rows ending at id 5 give
    // 0, while ids 1, 2 and 4 give 4 - 3 = 1.
    EXPECT_EQ(*value<std::int64_t>("SELECT max(_id_int_64) - count(*) FROM image_history_state_proxy"), 0);
    EXPECT_EQ(stateFiles().size(), static_cast<std::size_t>(count("img_history_states")));
    EXPECT_TRUE(checkLuminarCatalogInvariants(*creator).empty());
}

TEST_F(LuminarHistoryTest, aHistoryThatCannotBeWrittenLeavesNoRowsFilesOrIdentities) {
    // The task runs without a savepoint: its filings alone must take back the rows and files it wrote.
    struct Refusal {
        const char* what;
        const char* trigger;
    };
    // Both triggers are temporary and share one name, so a single DROP serves either. The first
    // counts the rows before the new one is in: the first state sees 0 and passes, the second sees
    // 1 and is aborted. It therefore relies on the table being empty when a round starts.
    const std::vector<Refusal> refusals{
        // The second state's row, after the first state's rows and file were written (all the files,
        // when prepared ahead).
        {"second state", "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.img_history_states WHEN "
                         "(SELECT count(*) FROM main.img_history_states) > 0 BEGIN SELECT RAISE(ABORT, "
                         "'refused'); END"},
        // The first state's link to its image, after the state's own row in the same step.
        {"first link", "CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.image_history_state_proxy BEGIN "
                       "SELECT RAISE(ABORT, 'refused'); END"},
    };
    // Images stay in the catalog from round to round, so each round needs a uuid of its own: V1 to
    // V4 for two refusals, each tried both ways.
    int version = 0;
    for (const auto& refusal : refusals) {
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(std::string(refusal.what) + (ahead ? ", prepared ahead" : ", built by the task"));
            writeInto(LuminarAppVersion::luminarAI);
            // The trigger watches a single history table, so the image that edited writes is still
            // expected to go through.
            execute(refusal.trigger);
            const std::string uuid = "V" + std::to_string(++version);
            auto t = edited(uuid);
            // Taken before the run, so that identities the failed history filed and did not take
            // back would show up as a higher count.
            const auto states = generator()->entityCount("HistoryState");
            const auto proxies = generator()->entityCount("HistoryStateProxy");
            const auto result = runTask(ahead ? *prepared(t) : *t);
            EXPECT_FALSE(result->success());
            EXPECT_EQ(result->failureReason(),
                      "Database error [Failed to write the image history for '" + uuid + ".jpg']");
            EXPECT_EQ(count("img_history_states"), 0);
            EXPECT_EQ(count("image_history_state_proxy"), 0);
            // For a history prepared ahead, all the files were on disk before the first row was
            // tried, so the failure has to remove every one of them and not just the first
            // state's.
            EXPECT_TRUE(stateFiles().empty());
            EXPECT_EQ(generator()->entityCount("HistoryState"), states);
            EXPECT_EQ(generator()->entityCount("HistoryStateProxy"), proxies);

            // With the trigger gone the same version must succeed, which shows that the failed
            // attempt left nothing behind to block a second one. When the task builds its own
            // states, it is even the same task object running twice.
            execute("DROP TRIGGER temp.refuse");
            ASSERT_TRUE(runTask(ahead ? *prepared(t) : *t)->success());
            EXPECT_EQ(stateFiles().size(), static_cast<std::size_t>(count("img_history_states")));
            EXPECT_EQ(count("image_history_state_proxy"), count("img_history_states"));
            // Brings the history tables and folder back to empty for the next round; the links go
            // before the states they point to.
            execute("DELETE FROM image_history_state_proxy");
            execute("DELETE FROM img_history_states");
            for (const auto& name : stateFiles())
                fs::remove(history() / (name + ".state"));
        }
    }
}

TEST_F(LuminarHistoryTest, aHistoryPreparedAheadWritesWhatTheTaskWouldWrite) {
    for (const auto appVersion : {LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI}) {
        SCOPED_TRACE(static_cast<int>(appVersion));
        writeInto(appVersion);
        // Set before either history is made. Leaving it to prepared would switch the models off
        // for the second history only, and the two might then differ for that reason alone.
        context->adjustDevelopSettingsUsingML = false;
        // Both rounds share one catalog, so the suffix keeps the uuids apart: B4 and A4, then BAI
        // and AAI.
        const std::string suffix = appVersion == LuminarAppVersion::luminar4 ? "4" : "AI";
        // The same history twice under the same identifiers: once by the task, once ahead.
        auto built = edited("B" + suffix);
        auto ahead = edited("A" + suffix);
        std::vector<std::string> texts;
        for (const auto& t : {built, ahead}) {
            const auto before = stateFiles();
            {
                // Each pass starts the counted identifiers anew, so both histories draw the same
                // ones. The guard has to outlive both the preparation and the run, since either
                // may be the one that draws them.
                const auto uuids = quor::test::countedUUIDs();
                const auto run = t == ahead ? prepared(t) : t;
                // Prepared: the files are there before the task runs.
                EXPECT_EQ(stateFiles().size() > before.size(), t == ahead);
                const auto result = runTask(*run);
                ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
            }
            // Read and taken away, so that the same identifiers can be drawn again.
            std::string text;
            for (const auto& name : stateFiles())
                if (std::find(before.begin(), before.end(), name) == before.end()) {
                    // The name goes in with the text, so a state written under a different
                    // identifier fails the comparison too. The sorted file list keeps the order of
                    // the pieces the same for both histories.
                    text += name + "\n" + read(history() / (name + ".state"));
                    fs::remove(history() / (name + ".state"));
                }
            texts.push_back(text);
        }
        // Two empty texts would also compare equal, so this makes sure there is something to
        // compare.
        ASSERT_FALSE(texts[0].empty());
        // Only the image path differs between the two versions' states.
        const auto pathless = [](std::string text, const std::string& uuid) {
            // "/Photos/B4.jpg" and "/Photos/A4.jpg" both become "/Photos/X.jpg". The search
            // resumes at the replacement, and since "X" cannot match a uuid, the loop ends.
            for (std::size_t at = text.find(uuid); at != std::string::npos; at = text.find(uuid, at))
                text.replace(at, uuid.size(), "X");
            return text;
        };
        EXPECT_EQ(pathless(texts[0], "B" + suffix), pathless(texts[1], "A" + suffix));
    }
}

// A state file holds exactly the text the state factory builds for the state under the same
// identifiers, whoever writes it (the task, or its preparation ahead) and however its text was made
// (built, or filled into the text of an earlier version's state of the same stack), with image paths
// the text must escape.
TEST_F(LuminarHistoryTest, aStateFileHoldsExactlyTheTextOfItsBuiltState) {
    writeInto(LuminarAppVersion::luminarAI);
    context->adjustDevelopSettingsUsingML = false;
    // One stack serves all five versions, which is what allows a later version's text to be filled
    // into an earlier one's. edited would make a new stack each time, so the versions are put
    // together by hand here.
    auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{6000, 4000});
    PhotoDevelopmentAdjustment develop(CatalogType::Luminar4);
    develop.light.exposure = 0.5;
    stack->_developAdjustment = develop;
    CropAdjustment crop(CatalogType::Luminar4);
    crop.isEnabled = true;
    crop.originalSize = {6000, 4000};
    crop.newSize = {3000, 2000};
    stack->_cropAdjustment = crop;
    // The third name holds characters with a meaning in XML, the fifth has letters outside ASCII.
    // Each follows plainer names, so a text already kept from an earlier version has to take them
    // in correctly.
    const std::vector<std::string> names{"F1", "F2", "F3 & <more>", "F4", "F5 \xC3\xA9t\xC3\xA9"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // Here the uuid and the file name differ: version F0 has the path "/Photos/F1.jpg".
        const std::string uuid = "F" + std::to_string(i);
        auto master = std::make_shared<LuminarTestMaster>("M" + uuid, "/Photos/" + names[i] + ".jpg");
        auto version = std::make_shared<EditedVersion>(uuid, "M" + uuid);
        version->_adjustments = stack;
        ASSERT_TRUE(run(*task(master, version))->success());
        auto historyTask = std::make_shared<LuminarImageHistoryTask>(*master->masterPath(), master, version,
                                                                     historyFolder());
        std::map<std::string, std::string> built;
        {
            // The expected texts come straight from the factory. This guard ends with its block,
            // so the run below starts the count again and draws the same identifiers.
            const auto uuids = quor::test::countedUUIDs();
            for (const auto& state : LuminarAILayerStateFactory::writableStates(
                     historyTask->imagePath, *version, nullptr, std::nullopt))
                built[state.fileUUID()] = state.stateText();
        }
        // The map is keyed by file identifier, so three entries also mean that no two states share
        // one.
        ASSERT_EQ(built.size(), 3u);
        const auto before = stateFiles();
        {
            const auto uuids = quor::test::countedUUIDs();
            // Versions 1 and 3 are prepared ahead, while 0, 2 and 4 are built by the task, so the
            // two ways take turns on the same stack.
            const auto result = runTask(*(i % 2 == 1 ? prepared(historyTask) : historyTask));
            ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
        }
        // Read and taken away, so that the same identifiers can be drawn again.
        std::map<std::string, std::string> written;
        for (const auto& name : stateFiles())
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                written[name] = read(history() / (name + ".state"));
                fs::remove(history() / (name + ".state"));
            }
        // Comparing the maps covers names and contents at once: a missing, extra or renamed file
        // fails just as a changed byte does.
        EXPECT_EQ(written, built);
    }
    // The comparisons above would also hold if every text had been built from scratch; this proves
    // that filling took place at least once.
    EXPECT_GT(context->stateTexts->filled(), 0u);
}

TEST_F(LuminarHistoryTest, aPreparedStateFileWhoseNameIsTakenFailsTheTaskAndKeepsTheFileThere) {
    writeInto(LuminarAppVersion::luminarAI);
    auto first = edited("V1");
    std::vector<std::string> names;
    {
        // The guard starts after the image is written, so the history's identifiers come from the
        // beginning of the count, as they will for the second version.
        const auto uuids = quor::test::countedUUIDs();
        ASSERT_TRUE(runTask(*first)->success());
        names = stateFiles();
    }
    ASSERT_FALSE(names.empty());
    // Another version drawing the same identifiers meets a file of its first state's name.
    const auto taken = history() / (names.front() + ".state");
    // The content is kept as well as the name, because an overwritten file would leave the list of
    // names unchanged.
    const std::string kept = read(taken);
    auto second = edited("V2");
    TaskResultPtr result;
    {
        const auto uuids = quor::test::countedUUIDs();
        // The clash arises while the files are being prepared, but prepared returns no result. It
        // has to come out as a failure when the task itself runs.
        result = runTask(*prepared(second));
    }
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->failureReason(), "Database error [Failed to write the image history for 'V2.jpg']");
    EXPECT_EQ(read(taken), kept);
    // The list must be the first version's, with nothing added and nothing gone: taking back the
    // failed history must not delete files that it did not create.
    EXPECT_EQ(stateFiles(), names);
    EXPECT_EQ(count("img_history_states"), static_cast<std::int64_t>(names.size()));
}

TEST_F(LuminarHistoryTest, aHistoryFolderLeadingOutOfTheDestinationIsRefused) {
    writeInto(LuminarAppVersion::luminar4);
    const auto outside = folder.makeDirectory("elsewhere");
    // The real folder has to go first, since a link cannot be created where something already
    // exists.
    fs::remove_all(history());
    fs::create_directory_symlink(outside, history());
    const auto result = runTask(*edited("V1"));
    EXPECT_FALSE(result->success());
    // An empty target shows that no state file was written through the link before the task
    // refused.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(count("img_history_states"), 0);
}

TEST_F(LuminarHistoryTest, noHistoryForNeoNorForAnImageNeverWritten) {
    writeInto(LuminarAppVersion::luminarNeo);
    // The image is written in this case, so the refusal comes from the application version and not
    // from a failed lookup.
    EXPECT_EQ(runTask(*edited("V1"))->failureReason(), "Internal error [No history to write]");
    writeInto(LuminarAppVersion::luminarAI);
    // The same kind of task for a version that does take histories, but with its image left out.
    EXPECT_EQ(runTask(*edited("V2", std::nullopt, false))->failureReason(),
              "Internal error [Image lookup failed]");
    EXPECT_EQ(count("img_history_states"), 0);
    EXPECT_TRUE(stateFiles().empty());
}

TEST_F(LuminarHistoryTest, aLuminar4CatalogIntoLuminarAIIsNotMappedByModels) {
    struct Case {
        CatalogType source;
        bool models;
        bool read;
    };
    // Each case next to the middle one differs from it in a single value: the first in the source
    // catalog, the last in the switch. A wrong result therefore points to the condition that
    // broke.
    const std::vector<Case> cases{
        {CatalogType::Luminar4, true, false},
        {CatalogType::Lightroom, true, true},
        {CatalogType::Lightroom, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // This replaces the fixture's context, which edited and runTask then use, so the counting
        // model has to be set on it before either is called.
        context = std::make_shared<LuminarTaskContext>(c.source, LuminarAppVersion::luminarAI, generator(),
                                                       creator->pathURL()->string(), c.models);
        const auto counting = std::make_shared<CountingExposureModel>();
        context->setExposureMLModel(counting);
        ASSERT_TRUE(runTask(*edited("V" + std::to_string(n++)))->success());
        // Only whether the model was asked matters, not how often. It never has an answer, so the
        // Lightroom case also shows that a history succeeds without one.
        EXPECT_EQ(counting->reads > 0, c.read);
    }
}

TEST_F(LuminarHistoryTest, theResourcesOfAWrittenHistoryAreCopiedUnderTheirStateNames) {
    writeInto(LuminarAppVersion::luminarAI, CatalogType::LuminarAI);
    const auto texture = folder.path() / "skies" / "blue.png";
    fs::create_directories(texture.parent_path());
    // A real image is needed because the file is copied at the end of the test.
    ASSERT_TRUE(CGImage::blank(8, 4)->writePNG(texture, false));
    auto t = edited("V1", texture.string());
    ASSERT_TRUE(runTask(*t)->success());
    ASSERT_TRUE(t->resourcesToCopy());
    // Every state that carries the sky names its texture, duplicates included.
    std::set<std::string> names;
    for (const auto& resource : *t->resourcesToCopy()) {
        EXPECT_EQ(resource.originalPath, texture.string());
        names.insert(resource.name);
    }
    // Several states may list the texture, but they must agree on one stored name, so the set
    // shrinks to a single entry.
    ASSERT_EQ(names.size(), 1u);
    const std::string name = *names.begin();
    EXPECT_TRUE(luminar_resources::isWritten(source(), name));
    // An unrelated name must be denied; otherwise the check before it would pass even if every
    // name were reported as written.
    EXPECT_FALSE(luminar_resources::isWritten(source(), "other"));
    // The state files name the resource as it is stored beside them.
    EXPECT_NE(read(history() /
                   (texts("SELECT guid_wide_ch FROM img_history_states ORDER BY _id_int_64 DESC").front() +
                    ".state"))
                  .find(name),
              std::string::npos);
    // Running the history only names its resources. Copying them is a separate task, which places
    // the file under "resources" in the history folder with the name the states use.
    LuminarResourceCopyTask copy(t->resourcesToCopy()->front(), resourcesFolder());
    ASSERT_TRUE(copy.run(*context, source())->success());
    EXPECT_EQ(fs::file_size(history() / "resources" / name), fs::file_size(texture));
}

} // namespace
} // namespace quor::testing
