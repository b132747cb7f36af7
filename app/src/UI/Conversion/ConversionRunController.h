#pragma once

// The action side of the conversion screen: the convert button through the run states, the questions
// before a run, the run itself on the conversion queue with its progress, its cancellation and the
// emptying of what it wrote, and its completion (issue report, history, notification, result).
//
// A run that exported well is not done yet: everything it wrote has to reach the disk before its
// folder lets go of its marker (the claim's finish), which on a slow disk takes as long as the rest of
// the run. The finish is work like the export: it runs on a worker, its progress on the progress page
// ("Writing to the disk: 12 MB left"), the button still CANCEL. A cancel while it writes is taken (the
// finish stops before its commit and what the run made is taken back); once it commits, a cancel is
// too late and is refused in words. The page says completed, the history and the analytics record the
// run, and the log and the report take their end only once the finish committed.
//
// Each run has its own record: a cancel token, the export folder it made, its creator and
// coordinator. Clean-up only ever touches the export folder of the run still active, so a cancel
// after a run ended, or before one made its folder, leaves the user's folders alone. The run slots
// shared by the main queue and the conversion queue are guarded by one mutex.

#include "app/src/Ports/AlertPresenter.h"
#include "app/src/Ports/Clock.h"
#include "app/src/Ports/UserNotifier.h"
#include "app/src/Ports/Workspace.h"
#include "app/src/UI/Conversion/ConversionOptions.h"
#include "app/src/UI/Conversion/ConversionRunSupport.h"
#include "app/src/UI/Conversion/ConversionScreenModel.h"
#include "app/src/UI/Conversion/ConversionSpeed.h"
#include "app/src/UI/Conversion/RunReport.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class AnalyticsRecorder;
class ConversionHistoryManager;

// What the run shows, on the main thread. Every call has an empty default so a view shows only
// what it has.
class ConversionRunView {
public:
    virtual ~ConversionRunView() = default;
    virtual void showConversionPage(int /*index*/) {}
    virtual void showRunningScreen(CatalogType /*source*/, CatalogType /*destination*/) {}
    virtual void showPreparing() {}
    virtual void showProgressMessage(const std::string& /*message*/) {}
    virtual void showMainProgress(double /*fraction*/) {}
    virtual void showPercentText(const std::string& /*text*/) {}
    // The run's projected whole duration, measured on its first items, in place of the estimate
    // shown before it.
    virtual void showEstimatedDuration(const std::string& /*text*/) {}
    // Part: 0 masters, 1 versions, 2 videos, 3 faces, 4 albums.
    virtual void showPartProgress(int /*part*/, double /*fraction*/) {}
    virtual void showPartCompleted(int /*part*/) {}
    virtual void showCancelling() {}
    // The destination's tab chosen again, its options in view (a cancelled or failed run ends there).
    virtual void showSelectedDestinationTab() {}
    virtual void showCancelled(const std::string& /*message*/) {}
    // The run failed: the progress page says so (`message`), with nothing of it shown as done.
    virtual void showFailed(const std::string& /*message*/) {}
    // The folder chooser, for another folder than the one chosen (on the folder page).
    virtual void chooseAnotherFolder() {}
    virtual void showResult(const CatalogCreatorResult& /*result*/) {}
    // After a finished run's result: whether each part's actual count met its expected one, in the
    // part order above.
    virtual void showPartStatus(int /*part*/, bool /*countsMatch*/) {}
    // Whether the issue report can be opened (it exists as a regular file).
    virtual void showReportAvailable(bool /*available*/) {}
    virtual void showFinished(const std::string& /*message*/) {}
};

struct ConversionRunServices {
    std::shared_ptr<AlertPresenter> alerts;
    std::shared_ptr<UserNotifier> notifier;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Clock> clock;
    // The application's history when null.
    ConversionHistoryManager* history = nullptr;
    // The application's analytics when null; none at all when `skipAnalytics`.
    AnalyticsRecorder* analytics = nullptr;
    bool skipAnalytics = false;
    // The application's logger when null.
    std::shared_ptr<Logger> logger;
    // The writer of a destination; the export helper's when empty.
    std::function<std::shared_ptr<CatalogCreator>(CatalogType, const ConversionOptionsProtocol&)> makeCreator;
    // The queue a run executes on; the global user-initiated queue when empty.
    std::function<void(std::function<void()>)> runOnConversionQueue;
    // Test-only hook: called on the conversion queue right before the export starts.
    std::function<void()> beforeExport;
    // Where a run's report and log go when its destination's disk cannot take them; the application's
    // own data folder's (standardKeptReportsFolder) when empty.
    std::optional<std::filesystem::path> keptReportsFolder;
};

class ConversionRunController : public std::enable_shared_from_this<ConversionRunController> {
public:
    // Both are kept alive by the controller: a run that outlives the screen still finds them.
    ConversionRunController(std::shared_ptr<ConversionScreenModel> model,
                            std::shared_ptr<ConversionRunView> view, ConversionRunServices services);
    ~ConversionRunController();

    // The settings pages before the folder page (its index); set by the screen.
    int destinationPageCount = 0;
    // The folder the user chose; the run's export folder goes inside it.
    std::function<std::optional<std::filesystem::path>()> chosenFolder;

    // --- Actions (main thread) -------------------------------------------------------------------
    void convertCatalog();
    void cancelConversion();
    // The process is being ended: a running conversion is cancelled as Cancel cancels it (it takes back
    // what it made; one still at its questions goes back without starting), then `ended` is called on
    // the main thread once no run is in flight any more (at once when none is).
    void cancelForTermination(std::function<void()> ended);
    void backToSettings();
    // Opens the run's folder in the file manager.
    void openRunFolder();
    // Nothing could open or show `path`: an alert shows it, to be copied.
    void showOpeningFailed(const std::filesystem::path& path);
    void showConvertedCatalogInFinder();
    void openConvertedCatalog();
    void openBuildLogs();
    // The issue report of the last run, when it exists as a regular file: in the run's folder, or where
    // it went when the run's disk could not take it.
    std::optional<std::filesystem::path> buildLogs() const;
#ifndef NDEBUG
    void calltestCatalogCreatorResultForTest();
#endif
    // Test-only: replaces the hook called on the conversion queue right before the export starts, for
    // screens built the way the program builds them. Set it before a run starts.
    void setBeforeExportHookForTest(std::function<void()> hook) {
        _services.beforeExport = std::move(hook);
    }

    // --- Read by the screen and tests ---------------------------------------------------------------
    std::optional<std::filesystem::path> runFolder() const;
    std::optional<std::filesystem::path> openableURL() const;
    std::shared_ptr<CatalogCreatorResult> catalogCreatorResult() const;
    std::shared_ptr<ConversionCoordinator> coordinator() const;
    std::shared_ptr<CatalogCreator> catalogCreator() const;
    const PercentProgress& percentProgress() const {
        return _percent;
    }
    // Runs queued or executing on the conversion queue (their last step included).
    int runsInFlight() const {
        return _runsInFlight->load();
    }

    // The percentage of the reading phase and the writing phase (main thread).
    void updateReadingProgress(double masters, double versions, double videos);
    void updatePercentProgress(double percent);
    // The writer's own share done: the run's projected duration, once its first items tell its pace,
    // with its finish at its disk's measured speed (main thread).
    void updatePace(double writtenShare);
    // The finish's write to the disk: `left` of the `all` bytes the run wrote are still on their way
    // (main thread).
    void updateFlushProgress(std::uint64_t left, std::uint64_t all);

private:
    struct Run;

    // The deliveries of a run's reports to its page hold the run weakly (the run holds what they are
    // delivered from: a cycle would keep every run's catalogs for the life of the screen): a run that
    // is gone or cancelled has nothing more to show.
    static bool overFor(const std::weak_ptr<Run>& shown);

    // A wait of the run for its disk (its writer's last phase, or its finish): what is left and the
    // time it takes, or, for a run cancelled meanwhile, that it stops once the disk has taken it.
    void showFlushProgress(std::uint64_t left, std::uint64_t all, bool cancelled);
    // What the page says of a run cancelled during its export until it has stopped.
    void showCancellingProgress();

    void enterBrowseStep();
    void startConversion();
    // Gathers the facts off the main thread, asks the questions on it, then watches the verdict.
    void preflightConversion(const std::shared_ptr<Run>& run);
    void watchPreliminaryChecks(const std::shared_ptr<Run>& run);
    // The questions were declined, or Cancel pressed before they were answered: back to the folder
    // page as it was before Convert (main thread).
    void returnFromPreflight(const std::shared_ptr<Run>& run);
    void doConvertCatalog(const std::shared_ptr<Run>& run);
    // The chosen folder takes no export folder (what a run left unfinished there, a folder that
    // cannot be written): the alert names it as what it is, and the screen goes back to the folder
    // page, ready for another folder or another step (the run's thread; the alert on the main thread).
    void refuseChosenFolder(const std::shared_ptr<Run>& run, const DestinationClaimError& refusal);
    void writeLogHeader(Run& run, const std::shared_ptr<ConversionOptions>& options);
    void handleResult(const std::shared_ptr<Run>& run, const CatalogCreatorResult& result);
    // The export ended well (the run's thread): what the history and the analytics will record of it.
    void finishRun(const std::shared_ptr<Run>& run, const std::shared_ptr<ConversionOptions>& options);
    // The finish of a run that exported well, handed to a worker (main thread).
    void beginFinish(const std::shared_ptr<Run>& run, const std::shared_ptr<CatalogCreatorResult>& stored);
    // The worker's part: the flush, the log's end and the report once it is through, the commit; or the
    // take-back of a finish cancelled or failed.
    void runFinish(const std::shared_ptr<Run>& run, const std::shared_ptr<CatalogCreatorResult>& stored);
    // The run ended on the finished page (main thread): committed, or failed at its finish (`stored`
    // says so); the result shown, the history and analytics of a committed run recorded.
    void completeRun(const std::shared_ptr<Run>& run, const std::shared_ptr<CatalogCreatorResult>& stored);
    // A cancel of a run that exported well: taken while its finish has not reached its commit, else
    // refused in words (main thread).
    void cancelFinish(const std::shared_ptr<Run>& run);
    // A finish stopped by a cancel took back what the run made: the run ends as a cancelled one does.
    void endCancelledFinish(const std::shared_ptr<Run>& run);
    void failExport(const std::shared_ptr<Run>& run, std::exception_ptr error);
    // What the photographer is told of a failed export: a full disk in their words (both figures, the
    // copy under way); nothing for any other failure.
    std::optional<std::string> failureInUsersWords(const Run& run) const;
    // Writes the run's report and log into the application's folder for them, the report's failure in
    // `failureWords` when there are some.
    KeptReport keepReport(Run& run, const CatalogCreatorResult& result,
                          const ConversionCoordinator* coordinator,
                          const std::optional<std::string>& failureWords);
    void failPreparation(const std::shared_ptr<Run>& run, std::exception_ptr error);
    void endRun(const std::shared_ptr<Run>& run);
    // The run ends itself as a cancel would (its own failure), on the conversion queue.
    void cancelFromRun(const std::shared_ptr<Run>& run);
    // The cancelled ending: the progress page says so, and what the run's take-back kept, why (once
    // it is known: shown again when it comes after).
    void postCancelledDisplay(const std::shared_ptr<CatalogHelper>& reader,
                              const std::shared_ptr<Run>& run = nullptr);
    // `block` now when no run is in flight, else on the main thread once the last one has left.
    void whenNoRunInFlight(std::function<void()> block);
    // A run's step on a worker has ended (the counterpart of the increment where it was handed over).
    void leaveFlight();
    bool cleanUp(const std::shared_ptr<Run>& run);
    // What a cancelled run made could not all be taken back: an alert says so, and what stayed, why
    // (main thread).
    void tellNotCleaned(const std::vector<std::string>& kept);
    void showUnknownError(const std::string& description);
    void postToMain(std::function<void(ConversionRunController&)> block);
    void notify(const std::string& title, const std::string& subtitle);
    AnalyticsRecorder* analytics() const;
    static std::optional<std::filesystem::path> catalogURLFrom(const CatalogCreator* creator);

    std::shared_ptr<ConversionScreenModel> _modelHolder;
    std::shared_ptr<ConversionRunView> _viewHolder;
    ConversionScreenModel& _model;
    ConversionRunView& _view;
    ConversionRunServices _services;
    PercentProgress _percent;
    // The pace of the run being shown, and the projection last shown of it (main thread).
    std::optional<RunPace> _pace;
    std::string _shownProjection;
    // The run being shown: when it started and what its finish is expected to take; then its finish's
    // own pace, once it writes (main thread).
    Date _runStarted;
    double _expectedFinishSeconds = 0;
    std::optional<FlushPace> _flushPace;
    // What the wait for the disk shown last has left, while the page shows it (main thread).
    std::optional<std::uint64_t> _flushShown;
    Disposable _preliminariesSubscription;

    std::shared_ptr<std::atomic<int>> _runsInFlight = std::make_shared<std::atomic<int>>(0);
    mutable std::mutex _mutex;
    // Called on the main thread once no run is in flight (guarded by the mutex).
    std::vector<std::function<void()>> _whenNoRunInFlight;
    std::shared_ptr<Run> _activeRun;
    std::shared_ptr<ConversionCoordinator> _coordinator;
    std::shared_ptr<CatalogCreator> _catalogCreator;
    std::shared_ptr<CatalogHelper> _acHelper;
    std::optional<std::filesystem::path> _destinationURL;
    // The last run's report, when its disk could not take it and it went to the application's folder.
    std::optional<std::filesystem::path> _keptReport;
    std::optional<std::filesystem::path> _openableURL;
    std::shared_ptr<CatalogCreatorResult> _catalogCreatorResult;
};

} // namespace quor
