// The small rules of the Lightroom writer: catalog variables, the conversion quality, progress
// steps, the search-index text and the order of keyword nodes.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopError.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRCreatorSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRUpdateAdobeVariableTask.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/tests/Families/Lightroom/LightroomTaskRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <any>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh catalog in its own folder, with one database, generator and context that
// the tasks under test and the assertions share. A test runs a task through run(), then reads the
// row back with stored() and compares the generator's counter to see whether an identity was used.
class LRUpdateAdobeVariableTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto options =
            LightroomCatalogCreatorOptions::make("Vars", LRLibraryVersion::v10, folder.path().string());
        LightroomCatalogCreator creator(options);
        // This has to precede the lines below: the database is opened at the creator's URL, and
        // the tests expect template rows such as AgMetadata_autoWriteXmp to be in it already.
        creator.prepare();
        db = std::make_unique<Database>(*creator.databaseURL());
        // The context gets this same generator, so an identity drawn by a task shows up in
        // currentId() here. The creator is local to SetUp, and the shared pointer keeps the
        // generator alive after it is gone.
        generator = creator.entityGenerator();
        context = std::make_unique<LRTaskContext>(CatalogType::Aperture, LRLibraryVersion::v10, generator,
                                                  folder.path().string(), 100, true);
    }

    // Builds a new task for each call, so consecutive runs share only the fixture's state. Leaving
    // out the type passes nullopt, which a newly added row stores as NULL.
    TaskResultPtr run(const std::string& name, LRUpdateAdobeVariableTask::Closure closure,
                      std::optional<std::string> type = std::nullopt) {
        LRUpdateAdobeVariableTask task(name, std::move(type), std::move(closure));
        return lightroom_test::runTask(task, *db, *context, coordinator);
    }
    struct Stored {
        std::int64_t id_local;
        std::string id_global;
        DatabaseValue type;
        DatabaseValue value;
    };
    // Gives nullopt when no row has the name, which is how the tests tell that nothing was
    // written. Type and value stay DatabaseValue so that a NULL can be checked as well as a number
    // or text.
    std::optional<Stored> stored(const std::string& name) {
        std::optional<Stored> row;
        db->forEachRow("SELECT id_local, id_global, type, value FROM Adobe_variablesTable WHERE name = ?",
                       {name}, [&](const Row& r) {
                           row = Stored{r.get<std::int64_t>(0), r.get<std::string>(1),
                                        r.get<DatabaseValue>(2), r.get<DatabaseValue>(3)};
                           // One row is enough, so the callback returns false after the first.
                           return false;
                       });
        return row;
    }

    // Declared before the database, because members are destroyed in reverse order: the Database
    // object goes first and the folder holding its file last.
    testing::TestFolder folder;
    std::unique_ptr<Database> db;
    std::shared_ptr<AdobeLREntityGenerator> generator;
    std::unique_ptr<LRTaskContext> context;
    testing::FakeConversionCoordinator coordinator;
};

TEST_F(LRUpdateAdobeVariableTaskTest, aVariableOfTheTemplateChangesOnlyItsValue) {
    const auto before = stored("AgMetadata_autoWriteXmp");
    ASSERT_TRUE(before);
    // Taken before the run, so that the equality at the end proves that an update draws no new
    // identity.
    const auto counter = generator->currentId();
    EXPECT_TRUE(
        run("AgMetadata_autoWriteXmp", [] { return LRUpdateAdobeVariableTask::Value(true); })->success());
    const auto after = stored("AgMetadata_autoWriteXmp");
    EXPECT_EQ(after->id_local, before->id_local);
    EXPECT_EQ(after->id_global, before->id_global);
    EXPECT_EQ(after->type, DatabaseValue("boolean"));
    // The closure gave the bool true; the column holds the integer 1.
    EXPECT_EQ(after->value, DatabaseValue(std::int64_t{1}));
    EXPECT_EQ(generator->currentId(), counter);

    // A closure that gives nothing leaves the value (the column is NOT NULL).
    EXPECT_TRUE(run("AgMetadata_autoWriteXmp", [] { return LRUpdateAdobeVariableTask::Value(); })->success());
    EXPECT_EQ(stored("AgMetadata_autoWriteXmp")->value, DatabaseValue(std::int64_t{1}));
}

TEST_F(LRUpdateAdobeVariableTaskTest, aMissingVariableGetsARowOfItsOwn) {
    const auto counter = generator->currentId();
    EXPECT_TRUE(
        run("Brontavel_test", [] { return LRUpdateAdobeVariableTask::Value(std::string("x")); })->success());
    const auto row = stored("Brontavel_test");
    ASSERT_TRUE(row);
    // Exactly one identity is drawn for the new row, the next after the counter read above.
    EXPECT_EQ(row->id_local, counter + 1);
    // The new row is also registered with the generator, under the table name, an underscore and
    // the variable name. Both the local id and the uuid must match what was stored.
    EXPECT_EQ(generator->lookupEntity("Adobe_variablesTable_Brontavel_test")->id_local, row->id_local);
    EXPECT_EQ(generator->lookupEntity("Adobe_variablesTable_Brontavel_test")->uuid, row->id_global);
    EXPECT_TRUE(row->type.isNull());
    EXPECT_EQ(row->value, DatabaseValue("x"));

    EXPECT_TRUE(run(
                    "Typed", [] { return LRUpdateAdobeVariableTask::Value(2.5); }, "number")
                    ->success());
    EXPECT_EQ(stored("Typed")->type, DatabaseValue("number"));

    // Without a value no row is made and no identity used.
    const auto now = generator->currentId();
    // The counter was read again just above because the two earlier runs each added a row.
    EXPECT_TRUE(run("Nothing", [] { return LRUpdateAdobeVariableTask::Value(); })->success());
    EXPECT_FALSE(stored("Nothing"));
    EXPECT_EQ(generator->currentId(), now);
}

TEST_F(LRUpdateAdobeVariableTaskTest, theCounterIsReadWhenTheTaskRunsAndStoredAsARealAsLightroomDoes) {
    // The closure reads the generator when it is called, not when the task is built. The loop
    // below moves the counter on in between, so a value fetched at construction would be too low
    // and 5000 would not be found.
    LRUpdateAdobeVariableTask task("Adobe_entityIDCounter", std::nullopt, [this] {
        return LRUpdateAdobeVariableTask::Value(generator->currentId());
    });
    while (generator->currentId() < 5000)
        generator->nextId();
    lightroom_test::runTask(task, *db, *context, coordinator);
    EXPECT_EQ(stored("Adobe_entityIDCounter")->value, DatabaseValue(5000.0));

    // An std::int64_t here and a plain int below both have to come back as reals, 7.0 and 8.0, so
    // the conversion does not depend on which integer type the closure gives.
    run("lastImportID", [] { return LRUpdateAdobeVariableTask::Value(std::int64_t{7}); });
    EXPECT_EQ(stored("lastImportID")->value, DatabaseValue(7.0));
    run("AgLibraryKeyword_rootTagID", [] { return LRUpdateAdobeVariableTask::Value(8); });
    EXPECT_EQ(stored("AgLibraryKeyword_rootTagID")->value, DatabaseValue(8.0));
    EXPECT_EQ(task.description(), "LRUpdateAdobeVariableTask");
    EXPECT_EQ(task.debugDescription(), "LRUpdateAdobeVariableTask for variable 'Adobe_entityIDCounter'");
}

TEST_F(LRUpdateAdobeVariableTaskTest, aNullValueFailsAndWritesNothing) {
    // NULL is a value, not "no value": the NOT NULL column refuses it, for a row updated or added.
    const auto before = stored("Adobe_storeProviderID");
    // The first name has a row and takes the update path; the second has none and takes the insert
    // path. Both must throw, and the checks after the loop show that the old value survives and no
    // row appears.
    for (const auto* name : {"Adobe_storeProviderID", "Absent"}) {
        EXPECT_THROW(run(name, [] { return LRUpdateAdobeVariableTask::Value(DatabaseValue(nullptr)); }),
                     std::exception)
            << name;
    }
    EXPECT_EQ(stored("Adobe_storeProviderID")->value, before->value);
    EXPECT_FALSE(stored("Absent"));
}

// The source catalog is looked at before the adjustments. Unsupported adjustments still give
// original when the source is Lightroom, and the vignette stack gives unknown from
// MigratedAperture but approximate from Aperture.
TEST(LightroomConversionQuality, theSourceKindComesFirst) {
    using Q = AdjustmentConversionQuality;
    testing::StoredAdjustmentStack plain;
    testing::StoredAdjustmentStack unsupported;
    unsupported._hasNonSupportedAdjustments = true;
    testing::StoredAdjustmentStack rotated;
    rotated._combinedRotation = 90;
    testing::StoredAdjustmentStack vignette;
    vignette._developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Aperture);
    vignette._developAdjustment->vignetting = CreativeVignetting();
    vignette._developAdjustment->vignetting->isEnabled = true;
    vignette._developAdjustment->vignetting->amount = 0.4;
    // A copy, so that the vignette-only stack stays as it is for its own cases. Enabling the
    // channel mixer on top lowers the Aperture result from approximate to withLosses.
    auto vignetteAndMix = vignette;
    vignetteAndMix._developAdjustment->bwChannelMixer.isEnabled = true;
    vignetteAndMix._developAdjustment->bwChannelMixer.bwColorMix = ColorMix{};

    struct Case {
        CatalogType source;
        // Points at the local stacks above, which therefore have to outlive the table.
        const testing::StoredAdjustmentStack* stack;
        Q expected;
    };
    // The same stack can rate differently by source: the 90 degree rotation is exact from Luminar4
    // but withLosses from NewApplePhotos, where the plain stack is exact.
    const std::vector<Case> cases{
        {CatalogType::Lightroom, &unsupported, Q::original},
        {CatalogType::CaptureOneSession, &plain, Q::unknown},
        {CatalogType::MigratedAperture, &vignette, Q::unknown},
        {CatalogType::LuminarNeo, &plain, Q::unknown},
        {CatalogType::FileSystem, &plain, Q::unknown},
        {CatalogType::Aperture, &plain, Q::exact},
        {CatalogType::Aperture, &vignette, Q::approximate},
        {CatalogType::Aperture, &vignetteAndMix, Q::withLosses},
        {CatalogType::CaptureOne, &unsupported, Q::withLosses},
        {CatalogType::Luminar4, &rotated, Q::exact},
        {CatalogType::NewApplePhotos, &plain, Q::exact},
        {CatalogType::NewApplePhotos, &rotated, Q::withLosses},
    };
    const auto options = LightroomCatalogCreatorOptions::make("Q", LRLibraryVersion::v10, "/tmp");
    LightroomCatalogCreator creator(options);
    for (const auto& c : cases)
        EXPECT_EQ(creator.conversionQuality(c.source, *c.stack), c.expected)
            << static_cast<int>(c.source) << " " << static_cast<int>(c.expected);
}

// A phase maps its own fraction onto its slice of the whole. Database operations run from 0.45 to
// 0.55, so a fraction of 0.5 gives 0.45 + 0.10 * 0.5 = 0.5.
TEST(LightroomWriterProgress, slicesCoverTheWholeProgress) {
    using S = DatabaseWriterPhase;
    EXPECT_DOUBLE_EQ(database_writer_phase::progress(S::databaseOperations, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(database_writer_phase::progress(S::fileOperations, 0.0), 0.55);
    EXPECT_DOUBLE_EQ(database_writer_phase::progress(S::fileOperations, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(database_writer_phase::progress(S::mastersAndVersions, 1.0), 0.35);
    // Not clamped.
    EXPECT_GT(database_writer_phase::progress(S::videos, 2.0), 0.40);
    // Carries the end of one slice to the start of the next. Starting at 0.0 and finishing at 1.0,
    // the chain rules out gaps and overlaps, so the phases must be listed in running order.
    double end = 0.0;
    for (auto step :
         {S::mastersAndVersions, S::videos, S::albums, S::databaseOperations, S::fileOperations}) {
        EXPECT_DOUBLE_EQ(database_writer_phase::step(step).start, end);
        end = database_writer_phase::step(step).end;
    }
    EXPECT_DOUBLE_EQ(end, 1.0);

    // The writer's own steps are those of the table.
    const LightroomCatalogCreator creator(
        LightroomCatalogCreatorOptions::make("P", LRLibraryVersion::v10, "/tmp"));
    EXPECT_DOUBLE_EQ(creator.databaseOperationsProgressStep().start, 0.45);
    EXPECT_DOUBLE_EQ(creator.databaseOperationsProgressStep().end, 0.55);
    EXPECT_DOUBLE_EQ(creator.fileOperationsProgressStep().start, 0.55);
    EXPECT_DOUBLE_EQ(creator.fileOperationsProgressStep().end, 1.0);
}

// Each piece is preceded by the two characters slash and t, not a tab, and a last marker closes
// the text. "Summer Trip, Day 2" loses its comma, is lower-cased and sorted into 2, day, summer,
// trip. Text with nothing left still gives one empty piece, "/t/t".
TEST(LightroomSearchIndexText, piecesAreLowerCasedSortedAndMarked) {
    struct Case {
        std::string value;
        std::string expected;
    };
    // Repeated words are kept, as "echo echo" shows. Spaces split, but a tab or line break inside
    // a piece stays, while at the ends of the text it is trimmed. Lower-casing does not fold ß to
    // ss, so the two spellings of Straße remain separate pieces.
    const std::vector<Case> cases{
        {"Summer Trip, Day 2", "/t2/tday/tsummer/ttrip/t"},
        {"", "/t/t"},
        {" #_[](){},;:+=* \n", "/t/t"},
        {"echo echo", "/techo/techo/t"},
        {"Été ÉTÉ", "/tété/tété/t"},
        {"tab\tinside line\nbreak", "/tline\nbreak/ttab\tinside/t"},
        {"\t  Padded  \n", "/tpadded/t"},
        {"İstanbul", "/ti\xcc\x87stanbul/t"}, // full lower-casing: dotted capital I gives i + combining dot
        {"Straße STRASSE", "/tstrasse/tstraße/t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchIndexText(c.value), c.expected) << c.value;
}

// A node without a name sorts as "-", which puts it after " space" and "!bang" and before "9".
// Nodes with equal names keep their input order, as the two "beta" nodes, 1 and 7, do.
TEST(LightroomKeywordOrder, nodesSortByKeywordNameWithDashForNone) {
    const auto node = [](std::optional<std::string> name, std::int64_t id) {
        return std::make_shared<CatalogKeywordTreeNode>(CatalogKeyword(
            id, "U" + std::to_string(id), std::move(name), std::nullopt, std::nullopt, false, std::nullopt));
    };
    // Two kinds of nameless node are covered: id 2 has a keyword without a name, while the fourth
    // entry has no keyword at all. Both count as "-", so they tie and stay in this order.
    const std::vector<std::shared_ptr<CatalogKeywordTreeNode>> nodes{
        node("beta", 1),
        node(std::nullopt, 2),
        node("!bang", 3),
        std::make_shared<CatalogKeywordTreeNode>(std::nullopt),
        node(" space", 5),
        node("Alpha", 6),
        node("beta", 7),
        node("e\xcc\x81t\xc3\xa9", 8), // NFD é sorts as its NFC form
        node("\xc3\xa9t\xc3\xa9", 9),
        node("9", 10),
    };
    const auto sorted = sortedKeywordNodesByName(nodes);
    std::vector<std::int64_t> order;
    // The node without a keyword has no id to report, so -1 stands for it in the expected order.
    for (const auto& n : sorted)
        order.push_back(n->value() ? n->value()->id() : -1);
    EXPECT_EQ(order, (std::vector<std::int64_t>{5, 3, 2, -1, 10, 6, 1, 7, 8, 9}));
    EXPECT_EQ(nodes.front()->value()->id(), 1); // the input stays as it was
}

} // namespace
} // namespace quor
