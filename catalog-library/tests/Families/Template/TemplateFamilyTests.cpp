// The template family end to end: its row put in force, the fake catalog converted through its
// writer, the written catalog recognised, created and read back through the registry, and the
// writer's own run.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Base/Error.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/FileSystem/DiskFacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include <sys/stat.h>

namespace quor {
namespace {

using namespace quor::testing;
namespace fs = std::filesystem;

// The template stands in for a kind that has neither reader nor writer.
constexpr CatalogType kStandIn = CatalogType::DXO;

// Each master row's path in the catalog `creator` wrote, by its uuid.
std::map<std::string, std::string> masterPaths(const CatalogCreator& creator) {
    std::map<std::string, std::string> rows;
    Database db(*creator.openableURL());
    db.forEachRow("SELECT uuid, path FROM Master", {},
                  [&](const Row& row) { rows[row.get<std::string>(0)] = row.get<std::string>(1); });
    return rows;
}

class TemplateFamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        executor = std::make_shared<ManualExecutor>();
        setMainExecutor(executor);
        source = std::make_shared<FakeFullReader>();
        source->type = CatalogType::Aperture;
        auto first = std::make_shared<FakeMaster>("m1", "first.jpg");
        first->_masterPath = "/photos/first.jpg";
        source->_masters = {first, std::make_shared<FakeMaster>("m2", "second.raw")};
        auto edit = std::make_shared<FakeVersion>("v2", "m1");
        edit->_versionName = "Black and white";
        source->_versions = {std::make_shared<FakeVersion>("v1", "m1", true), edit,
                             std::make_shared<FakeVersion>("v3", "m2", true),
                             // A version of a master the catalog does not hold: an issue, not a stop.
                             std::make_shared<FakeVersion>("v4", "gone", true)};
    }
    void TearDown() override { setMainExecutor(nullptr); }

    // Prepares and exports through the coordinator, as the conversion screen does.
    CatalogCreatorResult convert(const std::shared_ptr<CatalogCreator>& creator, StateRecorder& recorder) {
        auto coordinator = ConversionCoordinator::make(source, creator);
        std::exception_ptr prepareError;
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {},
                                         [&](std::exception_ptr e) { prepareError = e; }, [] {});
        EXPECT_FALSE(prepareError);
        std::optional<CatalogCreatorResult> delivered;
        coordinator->exportCatalog([&](const CatalogCreatorResult& r) { delivered = r; })
            .subscribe(recorder.observer());
        executor->drain();
        EXPECT_TRUE(delivered);
        return delivered.value_or(
            CatalogCreatorResult(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::disabledByCreator));
    }

    TestFolder folder;
    std::shared_ptr<ManualExecutor> executor;
    std::shared_ptr<FakeFullReader> source;
};

TEST_F(TemplateFamilyTest, convertsTheFakeCatalogAndReadsItBackThroughTheRegistry) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    EXPECT_TRUE(isSupportedConversion(kStandIn, CatalogType::FileSystem));

    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());
    auto made = makeCatalogCreator(options);
    ASSERT_TRUE(made);
    StateRecorder recorder;
    const auto result = convert(*made, recorder);
    EXPECT_TRUE(recorder.completed);
    EXPECT_FALSE(recorder.error);
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{2, 2}));
    EXPECT_EQ(result.versionCount(), (CatalogCreatorResult::Count{4, 3}));
    ASSERT_TRUE((*made)->openableURL());
    const auto written = *(*made)->openableURL();
    EXPECT_EQ(written, folder.path() / "out" / "Converted.templatecat");

    // The written catalog, found by its extension and read by the row's reader.
    EXPECT_EQ(catalog_type::fromFileExtension("templatecat"), kStandIn);
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(written.string()), kStandIn);
    auto reader = CatalogHelperFactory::getCatalogHelper(written.string(), {});
    ASSERT_TRUE(reader->Load());
    auto versions = std::dynamic_pointer_cast<HasVersions>(reader);
    ASSERT_TRUE(versions);
    const auto masters = versions->masters(nullptr);
    ASSERT_EQ(masters.size(), 2u);
    EXPECT_EQ(masters[0]->uuid(), "m1");
    EXPECT_EQ(masters[0]->fileName(), "first.jpg");
    EXPECT_EQ(masters[0]->masterPath(), "/photos/first.jpg");
    EXPECT_EQ(masters[1]->fileName(), "second.raw");
    const auto ofFirst = versions->versions(*masters[0]);
    ASSERT_TRUE(ofFirst);
    ASSERT_EQ(ofFirst->size(), 2u);
    EXPECT_TRUE((*ofFirst)[0]->isMasterVersion());
    EXPECT_EQ((*ofFirst)[1]->versionName(), "Black and white");
    EXPECT_EQ(versions->version("v4"), nullptr);
    reader->unLoad();
}

// The writer walks the source as the reader listed it, not in the order of its identifiers: the rows'
// identifiers follow the reader's order. A master the reader listed twice is written once, as the
// later of the two.
TEST_F(TemplateFamilyTest, writesInTheReadersOrderEachIdentifierOnce) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    source->_masters = {std::make_shared<FakeMaster>("m2", "second.raw"),
                        std::make_shared<FakeMaster>("m1", "first.jpg"),
                        std::make_shared<FakeMaster>("m1", "first again.jpg")};
    source->_versions = {std::make_shared<FakeVersion>("v3", "m2", true),
                         std::make_shared<FakeVersion>("v2", "m1"),
                         std::make_shared<FakeVersion>("v1", "m1", true)};
    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());
    auto made = makeCatalogCreator(options);
    ASSERT_TRUE(made);
    StateRecorder recorder;
    const auto result = convert(*made, recorder);
    EXPECT_TRUE(recorder.completed);
    EXPECT_EQ(result.masterCount(), (CatalogCreatorResult::Count{2, 2}));
    EXPECT_EQ(result.versionCount(), (CatalogCreatorResult::Count{3, 3}));

    ASSERT_TRUE((*made)->openableURL());
    auto reader = CatalogHelperFactory::getCatalogHelper((*made)->openableURL()->string(), {});
    ASSERT_TRUE(reader->Load());
    auto versions = std::dynamic_pointer_cast<HasVersions>(reader);
    ASSERT_TRUE(versions);
    std::vector<std::string> written;
    for (const auto& master : versions->masters(nullptr))
        written.push_back(master->uuid() + " " + master->fileName().value_or(""));
    for (const auto& version : versions->versions(nullptr))
        written.push_back(version->uuid());
    EXPECT_EQ(written, (std::vector<std::string>{"m2 second.raw", "m1 first again.jpg", "v3", "v2", "v1"}));
    reader->unLoad();
}

// The template's reader on the catalog its writer wrote, through the reader conformance kit. It reads
// everything at load, so no later read can fail and the kit's failed-read pass is left out.
TEST_F(TemplateFamilyTest, theWrittenCatalogReadsBackAsTheReaderContractAsks) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    std::dynamic_pointer_cast<FakeMaster>(source->_masters[1])->_masterPath = "/photos/second.raw";
    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());
    auto made = makeCatalogCreator(options);
    ASSERT_TRUE(made);
    StateRecorder recorder;
    convert(*made, recorder);
    ASSERT_TRUE((*made)->openableURL());
    const auto written = *(*made)->openableURL();

    ReaderConformance kit;
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = CatalogHelperFactory::getCatalogHelper(written.string(), {});
        if (!reader || !reader->Load())
            return nullptr;
        return reader;
    };
    EXPECT_THAT(checkReaderConformance(kit), ::testing::IsEmpty());
}

// A copying writer through the base: each master's file is copied into the masters folder and its row
// names the copy; once every copy ran, the base's step has the row follow what its copy made (the name
// it took when a user's file took its own meanwhile, the source's file when it could not be made), and
// the report has the one row of each.
TEST_F(TemplateFamilyTest, copiesEachMasterThroughTheBaseAndItsRowFollowsTheCopy) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    source->_masters.clear();
    source->_versions.clear();
    for (const char* name : {"kept", "taken", "lost"}) {
        auto master = std::make_shared<FakeMaster>(name, std::string(name) + ".jpg");
        master->_masterPath = folder.makeFile(std::string("src/") + name + ".jpg", name).string();
        source->_masters.push_back(master);
        source->_versions.push_back(std::make_shared<FakeVersion>(std::string("v-") + name, name, true));
    }
    const fs::path masters = folder.path() / "out" / "Converted Masters";
    const fs::path lost = folder.path() / "src" / "lost.jpg";
    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());
    auto made = makeCatalogCreator(options);
    ASSERT_TRUE(made);
    auto coordinator = ConversionCoordinator::make(source, *made);
    coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {}, [] {});
    // Once the run decided every photo's facts (its start state): a user's file at one copy's name, a
    // file no copy can read at another's source.
    bool meanwhile = false;
    bool completed = false;
    std::optional<CatalogCreatorResult> delivered;
    coordinator->exportCatalog([&](const CatalogCreatorResult& r) { delivered = r; })
        .subscribe(Observer<CatalogCreationState>(
            [&](const CatalogCreationState&) {
                if (std::exchange(meanwhile, true))
                    return;
                folder.makeFile("out/Converted Masters/taken.jpg", "the user's photo");
                fs::remove(lost);
                ASSERT_EQ(::mkfifo(lost.c_str(), 0644), 0);
            },
            [](std::exception_ptr) {}, [&] { completed = true; }));
    executor->drain();
    ASSERT_TRUE(completed);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->masterCount(), (CatalogCreatorResult::Count{3, 3}));

    const auto rows = masterPaths(**made);
    EXPECT_EQ(rows, (std::map<std::string, std::string>{{"kept", (masters / "kept.jpg").string()},
                                                        {"taken", (masters / "taken1.jpg").string()},
                                                        {"lost", lost.string()}}));
    EXPECT_EQ(fs::exists(masters / "lost.jpg"), false);
    const std::string report = delivered->csvReport();
    EXPECT_NE(report.find("Copied as taken1.jpg: taken.jpg or a file beside it of its base name was taken in "
                          "its folder"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Not copied: the copy could not be made; kept as a reference to " + lost.string()),
              std::string::npos)
        << report;
}

// A writer made from the template names its copies as the disk takes them: on a disk that refuses a
// name, the copy is renamed, its row names the file it is, and the photographer's own name beside it
// stays that photo's.
TEST_F(TemplateFamilyTest, itsCopiesAreRenamedOnADiskThatRefusesTheirNames) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    source->_masters.clear();
    source->_versions.clear();
    const std::vector<std::pair<std::string, std::string>> photos = {
        {"asked", "IMG?2.jpg"}, {"own", "IMG_2.jpg"}, {"device", "con.JPG"}};
    for (const auto& [uuid, name] : photos) {
        auto master = std::make_shared<FakeMaster>(uuid, name);
        master->_masterPath = folder.makeFile("src/" + uuid + "/" + name, uuid).string();
        source->_masters.push_back(master);
        source->_versions.push_back(std::make_shared<FakeVersion>("v-" + uuid, uuid, true));
    }
    // The output's disk answers as NTFS with Windows's names.
    setDiskFactsOverride([](const DiskFacts& found, int) -> std::optional<DiskFacts> {
        DiskFacts ntfs = found;
        ntfs.formatName = "NTFS";
        ntfs.windowsNames = true;
        ntfs.longestNameUtf16 = 255;
        return ntfs;
    });
    const std::shared_ptr<void> overridden(nullptr, [](void*) { setDiskFactsOverride(nullptr); });
    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());
    auto made = makeCatalogCreator(options);
    ASSERT_TRUE(made);
    StateRecorder recorder;
    const CatalogCreatorResult result = convert(*made, recorder);

    const fs::path masters = folder.path() / "out" / "Converted Masters";
    const auto rows = masterPaths(**made);
    EXPECT_EQ(rows, (std::map<std::string, std::string>{{"asked", (masters / "IMG_21.jpg").string()},
                                                        {"own", (masters / "IMG_2.jpg").string()},
                                                        {"device", (masters / "con_.JPG").string()}}));
    for (const auto& [uuid, path] : rows) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), uuid) << path;
    }
    const std::string report = result.csvReport();
    for (const char* row :
         {"Written as IMG_21.jpg on the NTFS disk: IMG?2.jpg holds a character Windows refuses",
          "Written as con_.JPG on the NTFS disk: con.JPG is a name Windows keeps for a device"})
        EXPECT_NE(report.find(row), std::string::npos) << row << "\n" << report;
    EXPECT_EQ(report.find("IMG_2.jpg on the"), std::string::npos) << report;
}

TEST_F(TemplateFamilyTest, refusesToWriteOverAnExistingCatalogAndForeignOptions) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    folder.makeFile("out/Converted.templatecat", "someone's catalog");
    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());
    auto made = makeCatalogCreator(options);
    ASSERT_TRUE(made);
    try {
        (*made)->prepare();
        ADD_FAILURE() << "prepare() wrote over an existing file";
    } catch (const CatalogCreatorError& error) {
        EXPECT_EQ(error.code(), CatalogCreatorError::Code::cannotCreateDestination);
    }
    EXPECT_FALSE((*made)->isPrepared());

    const auto foreign = fakeCreatorOptions(kStandIn);
    auto refused = makeCatalogCreator(foreign);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), CatalogCreatorError::Code::invalidParameter);
}

// The writer's own run: its start and end messages, a master's progress in the walk's step, a
// cancellation seen inside the walk (nothing written, the result handed over as cancelled), and no
// run at all before the preparation.
TEST_F(TemplateFamilyTest, theWritersRunStartsEndsAndStopsWhereItIsCancelled) {
    catalog_families::ScopedFamilies scope(builtInWithTemplate(kStandIn));
    const auto options =
        TemplateCatalogCreatorOptions::make(kStandIn, "Converted", (folder.path() / "out").string());

    // Finished.
    {
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made);
        StateRecorder recorder;
        convert(*made, recorder);
        EXPECT_TRUE(recorder.completed);
        ASSERT_GE(recorder.states.size(), 2u);
        EXPECT_EQ(recorder.states.front().message, localized("<<<Replace>>>.StartingExport"));
        EXPECT_EQ(recorder.states.back().message, localized("<<<Replace>>>.ExportCompleted"));
        EXPECT_EQ(recorder.states.back().mainProgress, 1.0);
        std::vector<double> masterProgress;
        for (const auto& state : recorder.states)
            if (state.masterProgress)
                masterProgress.push_back(*state.masterProgress);
        EXPECT_EQ(masterProgress, (std::vector<double>{0.0, 0.35 / 2}));
    }

    // Cancelled when the first master's progress is published: the second master is never filed.
    {
        std::filesystem::remove_all(folder.path() / "out");
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made);
        auto coordinator = ConversionCoordinator::make(source, *made);
        coordinator->prepare().subscribe([](const CatalogReadingProgress&) {}, [](std::exception_ptr) {},
                                         [] {});
        int cancelCompletions = 0;
        std::optional<CatalogCreatorResult> delivered;
        StateRecorder recorder;
        const auto inner = recorder.observer();
        coordinator->exportCatalog([&](const CatalogCreatorResult& r) { delivered = r; })
            .subscribe(
                [&](const CatalogCreationState& state) {
                    inner.onNext(state);
                    if (state.masterProgress == 0.0)
                        coordinator->cancel([&] { ++cancelCompletions; });
                },
                [&](std::exception_ptr error) { inner.onError(error); });
        executor->drain();
        EXPECT_EQ(errorAs<CatalogCreatorError>(recorder.error)
                      .value_or(CatalogCreatorError::inconsistentState())
                      .code(),
                  CatalogCreatorError::Code::cancelled);
        ASSERT_TRUE(delivered);
        EXPECT_TRUE(delivered->isCancelled);
        EXPECT_EQ(cancelCompletions, 1);
        EXPECT_EQ(coordinator->coreTasks().size(), 1u);
        EXPECT_EQ(delivered->masterCount().actual, 0);
    }

    // Not prepared: refused before any state.
    {
        auto made = makeCatalogCreator(options);
        ASSERT_TRUE(made);
        auto coordinator = ConversionCoordinator::make(source, *made);
        StateRecorder recorder;
        bool delivered = false;
        (*made)->doExport(
            *coordinator, [&](const CatalogCreatorResult&) { delivered = true; }, recorder.observer());
        executor->drain();
        EXPECT_EQ(
            errorAs<CatalogCreatorError>(recorder.error).value_or(CatalogCreatorError::cancelled()).code(),
            CatalogCreatorError::Code::inconsistentState);
        EXPECT_TRUE(recorder.states.empty());
        EXPECT_FALSE(delivered);
    }
}

} // namespace
} // namespace quor
