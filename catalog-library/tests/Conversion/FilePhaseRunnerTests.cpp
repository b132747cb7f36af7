#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace quor::testing;

class FilePhaseRunner : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        capture = catalogLogCapture();
        capture->clear();
        creator = std::make_shared<FakeFileCreator>();
        coordinator = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);
    }
    CatalogCreatorResult run() {
        CatalogCreatorResult result(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
        coordinator->runAllTasks(static_cast<FileBasedCatalogCreator&>(*creator), creator->context,
                                 recorder.observer(), result);
        return result;
    }
    std::shared_ptr<MemoryLogDestination> capture;
    std::shared_ptr<FakeFileCreator> creator;
    std::shared_ptr<ConversionCoordinator> coordinator;
    StateRecorder recorder;
};

TEST_F(FilePhaseRunner, fileTasksAloneProgressOverTheFileStep) {
    for (int i = 0; i < 4; ++i)
        coordinator->add(FakeFileTask("copy"), CoordinatorTaskType::coreTask);
    run();
    EXPECT_EQ(recorder.progress(), (std::vector<double>{0.5, 0.625, 0.75, 0.875}));
    EXPECT_EQ(recorder.states[1].message, "Copying files 2/4");
}

TEST_F(FilePhaseRunner, allListsEmptyAnnouncesThePhasesOnly) {
    run();
    EXPECT_TRUE(recorder.states.empty());
    EXPECT_EQ(capture->messages(),
              (std::vector<std::string>{"Coordinator - Running all Core Tasks (0)",
                                        "Coordinator - Running all  Post Tasks (0)",
                                        "Coordinator - Running all File Tasks (0)",
                                        "Coordinator - Running all  Post File Tasks (0)"}));
}

TEST_F(FilePhaseRunner, cancellationBeforeTheThirdCoreTaskStopsEverything) {
    int ran = 0;
    for (int i = 0; i < 5; ++i) {
        coordinator->add(FakeRunnableTask("core",
                                          [&, i](auto&, auto&) {
                                              ++ran;
                                              if (i == 1)
                                                  coordinator->cancel({});
                                              return BasicTaskResult::defaultSuccess();
                                          }),
                         CoordinatorTaskType::coreTask);
    }
    coordinator->add(FakeFileTask("copy"), CoordinatorTaskType::coreTask);
    auto result = run();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(recorder.states.size(), 2u);
    EXPECT_EQ(result.issueCategoryCount(), 0u);
}

TEST_F(FilePhaseRunner, everyThrowingTaskBecomesAnIssueNamedAfterIt) {
    auto throwing = [](std::string what) {
        return [what](auto&, auto&) -> TaskResultPtr { throw std::runtime_error(what); };
    };
    coordinator->add(FakeRunnableTask("core", throwing("core failed")), CoordinatorTaskType::coreTask);
    FakeFileTask copy("Copy IMG_1.JPG", throwing("FileSystem error [no space]"));
    copy.writes = TaskSubject{TaskSubject::Kind::fileCopy, "IMG_1.JPG"};
    coordinator->add(std::move(copy), CoordinatorTaskType::coreTask);
    coordinator->add(FakeRunnableTask("post",
                                      [](auto&, auto&) {
                                          return BasicTaskResult::failure("Sidecar", "Metadata error [x]",
                                                                          std::string("IMG_2.JPG"));
                                      }),
                     CoordinatorTaskType::postTask);
    coordinator->add(FakeInertTask(), CoordinatorTaskType::coreTask);
    auto result = run();

    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError),
              (std::pair<std::size_t, std::size_t>{1, 3}));
    auto report = result.csvReport(CatalogCreatorResult::reportCategories());
    // What failed, by what the task writes when it says, never by the task's name.
    EXPECT_NE(report.find("\tFile\tIMG_1.JPG\tThe file 'IMG_1.JPG' could not be copied: FileSystem error [no "
                          "space]\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\tConversion step\tIMG_2.JPG\tA step of the conversion failed for 'IMG_2.JPG': "
                          "Metadata error [x]\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\tConversion step\t\tA step of the conversion failed: core failed\n"),
              std::string::npos)
        << report;
    for (const auto* name : {"Copy IMG_1.JPG", "Sidecar", "core\t"})
        EXPECT_EQ(report.find(name), std::string::npos) << name;
    // Two lines per failure: the task, then the error.
    auto messages = capture->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Error in run for file task Copy IMG_1.JPG"),
              messages.end());
    // The inert core task still takes its place in the progress: 2 core tasks before the post task.
    EXPECT_DOUBLE_EQ(*recorder.states[2].mainProgress, 0.4 + 0.1 * 2.0 / 3.0);
}

} // namespace
} // namespace quor
