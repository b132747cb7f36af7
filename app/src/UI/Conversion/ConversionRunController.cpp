#include "app/src/UI/Conversion/ConversionRunController.h"

#include "app/src/Analytics/QuorCountly.h"
#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/Ports/OpeningFailedAlert.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/DestinationFolder.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "app/src/UI/Conversion/RunReport.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/FileSystemOperations.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/FileSystem/DiskFacts.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// How far the finish of a run that exported well has gone: waiting for its worker, writing to the
// disk (a cancel is taken then: the finish stops before its commit), cancelled, or past the point
// where it asked to commit (a cancel is refused: the output is finished a moment later).
enum class FinishPhase { waiting, flushing, cancelled, committing };

} // namespace

struct ConversionRunController::Run {
    // Taken from the screen on the main thread when the run starts.
    std::optional<fs::path> chosenFolder;
    std::shared_ptr<CatalogHelper> reader;
    CatalogType source = CatalogType::Unknown;
    CatalogType destination = CatalogType::Unknown;
    std::optional<CatalogLocation> location;
    // The option set of the destination for the catalog shown, taken when the run starts: the run
    // converts with what the panes showed then, whatever catalog the screen shows later.
    std::shared_ptr<ConversionOptions> options;
    // The estimate shown before the run, at the assumed pace, the bytes it copies and the files they
    // are, the room its catalog takes beside them and its journal's while it is written (main thread,
    // then read-only).
    std::optional<double> assumedPaceSeconds;
    std::optional<std::int64_t> bytesToCopy;
    std::optional<FileRoomTally> copiedFiles;
    std::optional<std::int64_t> catalogBytes;
    std::optional<std::int64_t> journalBytes;
    std::optional<FileRoomTally> besideFiles;
    // The disk of the chosen folder, as its finishes' speed is kept, what they measured of it and the
    // seconds this run's finish is expected to take there (main thread, then read-only).
    std::string diskKey;
    std::optional<double> diskWriteSpeed;
    double expectedFinishSeconds = 0;
    // The bytes free on the chosen folder's disk when the run was checked, and what its format says of
    // it (main thread).
    std::optional<std::int64_t> destinationFreeBytes;
    std::optional<DiskFacts> destinationDisk;
    // The user asked the pre-flight alert for another folder (main thread).
    bool choosesAnotherFolder = false;
    std::atomic<bool> cancelled{false};
    // Past its questions: the run was handed to the conversion queue (main thread).
    bool started = false;
    // Cancelled by the user (not by the run's own failure): its errors are not shown.
    std::atomic<bool> userCancelled{false};
    std::atomic<bool> cleanedUp{false};
    // The run's failure was shown, with what its take-back kept (main thread, read by its clean-up).
    std::atomic<bool> failureShown{false};
    // The cancelled run's page says "Cancelled": nothing of the run is shown after it (main thread).
    bool cancelledShown = false;
    // Guarded by the controller's mutex: the run's export folder and its claim, which writes the
    // run's logs, hands the writer the folder and takes everything back when the run does not finish.
    std::optional<fs::path> exportFolder;
    std::shared_ptr<DestinationClaim> exportClaim;
    // What the run's take-back kept of its output, and why, one line a reason (guarded by the
    // controller's mutex; set once the take-back is over).
    std::vector<std::string> keptOutput;
    std::shared_ptr<ConversionCoordinator> coordinator;
    // The run's writer, once its export ended well (its catalog opens once the run completed).
    std::shared_ptr<CatalogCreator> creator;
    std::vector<std::shared_ptr<ProgressNotificationToken>> progressTokens;
    // The export ended well (set on the run's thread before its result is handed over): its output is
    // finished next, and a cancel from then on is the finish's.
    std::atomic<bool> exportEnded{false};
    std::atomic<FinishPhase> finishPhase{FinishPhase::waiting};
    // What the analytics record of a run that completed.
    std::optional<std::string> completionEvent;
    AnalyticsSegmentation completionSegmentation;
    double completionSum = 0;
    // The result the writer handed back (guarded by the controller's mutex).
    std::shared_ptr<const CatalogCreatorResult> finalResult;
    // Where the run's report went when its disk could not take it (guarded by the controller's mutex).
    std::optional<fs::path> keptReport;
    // What a run that completed without its report on its disk says of it (guarded likewise).
    std::optional<std::string> reportElsewhere;
    // The finish passed its commit but the disk did not confirm its end (set on the finish's worker
    // before the run's end is posted): the run failed, its output whole and kept.
    std::atomic<bool> endUnconfirmed{false};
    // The log's header as written, which its end is added to (the run's thread, then the finish's).
    std::string logHeader;
    // What the history records of the run, set at its export's end (guarded by the controller's
    // mutex): the source, the destination (named from the result once it completed) and the names
    // that name it.
    std::optional<CatalogLocation> historySource;
    std::optional<CatalogLocation> historyDestination;
    std::string readerName;
    std::string convertedName;
};

ConversionRunController::ConversionRunController(std::shared_ptr<ConversionScreenModel> model,
                                                 std::shared_ptr<ConversionRunView> view,
                                                 ConversionRunServices services)
    : _modelHolder(std::move(model)), _viewHolder(std::move(view)), _model(*_modelHolder),
      _view(*_viewHolder), _services(std::move(services)) {
    if (!_services.clock)
        _services.clock = SystemClock::shared();
    if (!_services.logger)
        _services.logger = applicationLogger();
}

ConversionRunController::~ConversionRunController() {
    _preliminariesSubscription.dispose();
}

void ConversionRunController::postToMain(std::function<void(ConversionRunController&)> block) {
    DispatchQueue::main().async([self = shared_from_this(), block = std::move(block)] { block(*self); });
}

AnalyticsRecorder* ConversionRunController::analytics() const {
    if (_services.skipAnalytics)
        return nullptr;
    if (_services.analytics)
        return _services.analytics;
    if (QuorCountly::shared().skipAnalytics)
        return nullptr;
    return &QuorCountly::shared().client();
}

// --- Actions ------------------------------------------------------------------------------------

void ConversionRunController::convertCatalog() {
    switch (_model.idleState.value()) {
    case ConversionState::finished:
        if (_model.completionHandler)
            _model.completionHandler();
        break;
    case ConversionState::running:
        cancelConversion();
        break;
    case ConversionState::browse:
        startConversion();
        break;
    case ConversionState::idle:
        enterBrowseStep();
        break;
    }
}

void ConversionRunController::enterBrowseStep() {
    _model.idleState.accept(ConversionState::browse);
    _view.showConversionPage(destinationPageCount);
}

void ConversionRunController::backToSettings() {
    _model.idleState.accept(ConversionState::idle);
}

bool ConversionRunController::overFor(const std::weak_ptr<Run>& shown) {
    const auto run = shown.lock();
    return !run || run->cancelled;
}

void ConversionRunController::startConversion() {
    _preliminariesSubscription.dispose();
    _model.preliminariesChecker.accept(PreliminaryChecksStatus::unset);
    _model.idleState.accept(ConversionState::running);
    _model.goBackState.accept(false);
    _percent.reset();
    auto run = std::make_shared<Run>();
    run->chosenFolder = chosenFolder ? chosenFolder() : _model.destinationURL;
    run->reader = _model.acHelper;
    run->source = _model.sourceCatalogType;
    run->destination = _model.catalogTypeDestination;
    run->location = _model.location;
    run->options = ConversionModel::shared().conversionOptions(run->destination);
    run->assumedPaceSeconds = _model.assumedPaceSeconds;
    run->bytesToCopy = _model.estimatedCopyBytes;
    run->copiedFiles = _model.estimatedCopyFiles;
    run->catalogBytes = _model.estimatedCatalogBytes;
    run->journalBytes = _model.estimatedJournalBytes;
    run->besideFiles = _model.estimatedBesideFiles;
    run->diskKey = _model.diskKeyOf(run->chosenFolder);
    run->diskWriteSpeed = _model.diskWriteSpeedOf(run->chosenFolder);
    if (run->diskWriteSpeed)
        run->expectedFinishSeconds =
            static_cast<double>(std::max<std::int64_t>(run->bytesToCopy.value_or(0), 0) +
                                std::max<std::int64_t>(run->catalogBytes.value_or(0), 0)) /
            *run->diskWriteSpeed;
    {
        std::lock_guard lock(_mutex);
        _activeRun = run;
    }
    preflightConversion(run);
}

void ConversionRunController::watchPreliminaryChecks(const std::shared_ptr<Run>& run) {
    std::weak_ptr<ConversionRunController> weak = weak_from_this();
    _preliminariesSubscription =
        _model.preliminariesChecker.asObservable().subscribe([weak, run](PreliminaryChecksStatus status) {
            auto self = weak.lock();
            if (!self)
                return;
            if (status == PreliminaryChecksStatus::OK) {
                run->started = true;
                self->_runsInFlight->fetch_add(1);
                auto body = [self, run] {
                    struct InFlight {
                        ConversionRunController& controller;
                        ~InFlight() { controller.leaveFlight(); }
                    } inFlight{*self};
                    self->doConvertCatalog(run);
                };
                if (self->_services.runOnConversionQueue)
                    self->_services.runOnConversionQueue(body);
                else
                    DispatchQueue::global(QualityOfService::userInitiated).async(body);
            } else if (status == PreliminaryChecksStatus::KO) {
                self->returnFromPreflight(run);
            }
        });
}

void ConversionRunController::preflightConversion(const std::shared_ptr<Run>& run) {
    auto reader = run->reader;
    if (!reader || !_services.alerts) {
        watchPreliminaryChecks(run);
        return;
    }
    PreflightInput input;
    input.sourceCatalogType = run->source;
    input.catalogTypeDestination = run->destination;
    if (const auto& options = run->options) {
        if (auto creatorOptions = options->makeCatalogCreatorOptions()) {
            input.previewImportType = creatorOptions->previewImportType;
            // What becomes of each master is said from the options the writer decides from.
            input.creatorOptions = std::move(creatorOptions);
        }
    }
    if (auto constraints = CatalogCreatorConstraintsHelper::shared().constraints(run->destination))
        input.constraints = constraints->rawValue();
    input.bytesToCopy = run->bytesToCopy;
    input.copiedFiles = run->copiedFiles;
    input.catalogBytes = run->catalogBytes;
    input.journalBytes = run->journalBytes;
    input.besideFiles = run->besideFiles;
    input.destinationFolder = run->chosenFolder;
    // The facts may take the file system a while (offline network folders): they are gathered off
    // the main thread, then the questions are asked there in their order.
    _runsInFlight->fetch_add(1);
    auto self = shared_from_this();
    DispatchQueue::global(QualityOfService::userInitiated).async([self, run, reader, input]() mutable {
        struct InFlight {
            ConversionRunController& controller;
            ~InFlight() { controller.leaveFlight(); }
        } inFlight{*self};
        bool loaded = false;
        try {
            loaded = reader->loadOnce(CatalogLoadingHint::standard);
        } catch (const std::exception&) {
            QUOR_LOG_ERROR(self->_services.logger, "Unexpected error when checking the catalog {}",
                           reader->getCatalogName());
        }
        if (loaded) {
            input.facts = gatherPreflightFacts(*reader);
            input.facts.destinationDataLoadingError =
                destinationDataLoadingError(input.catalogTypeDestination);
            if (input.destinationFolder) {
                try {
                    input.facts.destinationFreeBytes =
                        volumeAvailableCapacity(input.destinationFolder->string());
                } catch (const std::exception& error) {
                    QUOR_LOG_WARNING(self->_services.logger, "The free room of {} cannot be told: {}",
                                     input.destinationFolder->string(), error.what());
                }
                // What the disk's format says of it (its block, the largest file it holds), without
                // making anything there.
                const FileDescriptor folder(
                    ::open(input.destinationFolder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                if (folder.isOpen())
                    input.facts.destinationDisk = formatFactsOf(folder.get());
                else
                    QUOR_LOG_WARNING(self->_services.logger, "The disk of {} cannot be looked at: {}",
                                     input.destinationFolder->string(), std::strerror(errno));
                // What killed runs left there, which the run writes beside.
                auto leftovers = DestinationFolderChoice::leftoversBeside(*input.destinationFolder);
                input.facts.leftoversBeside = std::move(leftovers.places);
                input.facts.writtenBeside = std::move(leftovers.writtenInto);
            }
        }
        self->postToMain([run, reader, input, loaded](ConversionRunController& screen) {
            if (run->cancelled)
                return; // cancelled while the facts were gathered
            if (loaded) {
                run->destinationFreeBytes = input.facts.destinationFreeBytes;
                run->destinationDisk = input.facts.destinationDisk;
                screen._model.preliminariesChecker.accept(runPreflightChecks(
                    input, *screen._services.alerts,
                    [reader] {
                        if (auto* configurable = dynamic_cast<ConfigurableCatalogHelper*>(reader.get()))
                            configurable->addConfigurationOption(
                                CatalogHelperConfigurationOption::processPhotoStreams);
                    },
                    screen._services.logger.get(), [run] { run->choosesAnotherFolder = true; }));
            }
            screen.watchPreliminaryChecks(run);
        });
    });
}

void ConversionRunController::returnFromPreflight(const std::shared_ptr<Run>& run) {
    // Nothing was started or written: the screen is as it was when Convert was pressed (the folder
    // page with its folder, Convert and ‹), and no cancelled run is told of.
    run->cancelled = true;
    endRun(run);
    _model.goBackState.accept(true);
    _model.idleState.accept(ConversionState::browse);
    // Copies that did not fit: the chooser opens on the folder page, for a disk with more room.
    if (run->choosesAnotherFolder)
        postToMain([](ConversionRunController& self) { self._view.chooseAnotherFolder(); });
}

void ConversionRunController::cancelConversion() {
    {
        std::unique_lock lock(_mutex);
        if (auto run = _activeRun; run && !run->started) {
            // Still asking its questions (or gathering what they are about).
            lock.unlock();
            returnFromPreflight(run);
            return;
        }
    }
    {
        std::unique_lock lock(_mutex);
        if (auto run = _activeRun; run && run->exportEnded) {
            // The export is over: what is left is its finish.
            lock.unlock();
            cancelFinish(run);
            return;
        }
    }
    std::shared_ptr<Run> run;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::vector<std::shared_ptr<ProgressNotificationToken>> tokens;
    {
        std::lock_guard lock(_mutex);
        run = _activeRun;
        if (run) {
            if (run->cancelled.exchange(true))
                return; // this run is being cancelled already: one notification, one clean-up
            run->userCancelled = true;
            // An export that has ended (failed: its alert cancels it) has no cancellation left to
            // honour: the run ends here rather than with a completion that would never run (and would
            // hold the run, its coordinator and its reader for good).
            if (!run->finalResult)
                coordinator = run->coordinator;
            tokens = run->progressTokens;
        }
    }
    for (const auto& token : tokens) {
        if (token)
            token->cancel();
    }
    if (coordinator && run) {
        // The export stops at its next check, or, where it waits for the disk to take what it wrote (a
        // database writer's last phase), once the disk has: until then the page says so, with what is
        // left, and the run is not said to be cancelled before it is.
        postToMain([](ConversionRunController& self) {
            self._view.showCancelling();
            self.showCancellingProgress();
        });
        std::weak_ptr<ConversionRunController> weak = weak_from_this();
        coordinator->cancel([weak, run] {
            if (auto self = weak.lock()) {
                self->cleanUp(run);
                self->_model.idleState.accept(ConversionState::idle);
                self->endRun(run);
                self->postToMain([](ConversionRunController& screen) {
                    screen._model.goBackState.accept(true);
                    // Back to the options of the destination's tab, as the button's "Next" then says.
                    screen._view.showSelectedDestinationTab();
                });
                self->postCancelledDisplay(run->reader, run);
            }
        });
        return;
    }
    postToMain([](ConversionRunController& self) {
        self._view.showCancelling();
        self._model.goBackState.accept(true);
        // Back to the options of the destination's tab, as the button's "Next" then says.
        self._view.showSelectedDestinationTab();
    });
    if (run)
        cleanUp(run);
    endRun(run);
    postCancelledDisplay(run ? run->reader : _model.acHelper, run);
}

void ConversionRunController::cancelForTermination(std::function<void()> ended) {
    if (_model.idleState.value() == ConversionState::running) {
        // The run's own log goes with what it takes back: the application's says why it ended.
        QUOR_LOG_WARNING(_services.logger,
                         "The conversion of '{}' is cancelled: the application was asked to end (SIGTERM or "
                         "SIGINT); what the run made is taken back before it quits",
                         _model.location ? _model.location->name : std::string());
        cancelConversion();
    }
    whenNoRunInFlight(std::move(ended));
}

void ConversionRunController::whenNoRunInFlight(std::function<void()> block) {
    {
        std::lock_guard lock(_mutex);
        if (_runsInFlight->load() != 0) {
            _whenNoRunInFlight.push_back(std::move(block));
            return;
        }
    }
    block();
}

void ConversionRunController::leaveFlight() {
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(_mutex);
        if (_runsInFlight->fetch_sub(1) == 1)
            waiting.swap(_whenNoRunInFlight);
    }
    if (waiting.empty())
        return;
    // What the run posted to the main queue before it ended comes first; by then a question it asked
    // may have started the next step of a run again, which is waited for in turn.
    postToMain([waiting = std::move(waiting)](ConversionRunController& self) mutable {
        for (auto& block : waiting)
            self.whenNoRunInFlight(std::move(block));
    });
}

void ConversionRunController::cancelFromRun(const std::shared_ptr<Run>& run) {
    if (run->cancelled.exchange(true))
        return; // the user cancelled first
    std::vector<std::shared_ptr<ProgressNotificationToken>> tokens;
    {
        std::lock_guard lock(_mutex);
        tokens = run->progressTokens;
    }
    for (const auto& token : tokens) {
        if (token)
            token->cancel();
    }
    postToMain([](ConversionRunController& self) {
        self._view.showCancelling();
        self._model.goBackState.accept(true);
        // Back to the options of the destination's tab, as the button's "Next" then says.
        self._view.showSelectedDestinationTab();
    });
    cleanUp(run);
    endRun(run);
    postCancelledDisplay(run->reader, run);
}

namespace {

// `text`, then what a take-back kept, one line a reason.
std::string withKept(std::string text, const std::vector<std::string>& kept) {
    for (const auto& line : kept)
        text += "\n" + line;
    return text;
}

std::string cancelledText(const std::vector<std::string>& kept) {
    return withKept(localized("ConversionController.Message.Cancelled",
                              "The Cancelled progress status displayed in the Conversion screen."),
                    kept);
}

} // namespace

void ConversionRunController::postCancelledDisplay(const std::shared_ptr<CatalogHelper>& reader,
                                                   const std::shared_ptr<Run>& run) {
    const std::string catalogType =
        reader ? catalog_type::description(reader->getCatalogType()) : std::string();
    const std::string catalogName = reader ? reader->getCatalogName() : std::string();
    postToMain([catalogType, catalogName, run](ConversionRunController& self) {
        // A run's cancellation is told once, however many of its ends asked for it.
        if (run && std::exchange(run->cancelledShown, true))
            return;
        self._flushShown.reset();
        self._model.showBottomView(BottomViewType::BottomViewOptions);
        self._model.goBackState.accept(true);
        // What the take-back kept, when it is over by now (else its own end shows it).
        std::vector<std::string> kept;
        if (run) {
            std::lock_guard lock(self._mutex);
            kept = run->keptOutput;
        }
        self._view.showCancelled(cancelledText(kept));
        self.notify(
            fillLocalizedFormat(localized("Brontavel.Notification.Title.ExportCancelled",
                                          "The title of the notification upon cancelled export of the "
                                          "catalog. Takes 1 %@ parameter that is the type of the catalog."),
                                {catalogType}),
            fillLocalizedFormat(localized("Brontavel.Notification.Subtitle.ExportCancelled",
                                          "The message of the notification upon cancellation of the export "
                                          "of the catalog. Takes 1 %@ parameter that is the name of the "
                                          "catalog."),
                                {catalogName}));
        self._model.idleState.accept(ConversionState::idle);
    });
}

void ConversionRunController::endRun(const std::shared_ptr<Run>& run) {
    std::lock_guard lock(_mutex);
    if (!run || _activeRun == run)
        _activeRun.reset();
}

bool ConversionRunController::cleanUp(const std::shared_ptr<Run>& run) {
    std::shared_ptr<DestinationClaim> claim;
    {
        std::lock_guard lock(_mutex);
        if (_activeRun != run || run->cleanedUp.exchange(true))
            return true;
        claim = run->exportClaim;
    }
    if (!claim)
        return true;
    // The run takes back what it made (its logs, what the writer made, the export folder itself) and
    // nothing else; the writer's own discard may have done so already.
    // As the writer's take-back answered, when it came first: what stayed then is still there.
    const bool removed = claim->discard();
    const std::vector<std::string> kept = claim->kept();
    {
        std::lock_guard lock(_mutex);
        run->keptOutput = kept;
    }
    if (!removed)
        QUOR_LOG_ERROR(_services.logger, "What the run made in {} could not all be removed",
                       claim->folder().string());
    if (!run->logHeader.empty() || !removed)
        _model.idleState.accept(ConversionState::finished);
    // A failure's own page and alert said what was kept.
    if ((!removed || !kept.empty()) && !run->failureShown)
        postToMain([kept](ConversionRunController& self) {
            // The cancelled page, shown before the take-back ended, says what it kept.
            self._view.showCancelled(cancelledText(kept));
            self.tellNotCleaned(kept);
        });
    return removed;
}

void ConversionRunController::tellNotCleaned(const std::vector<std::string>& kept) {
    if (_services.alerts)
        _services.alerts->runModal(AlertRequest{
            localized("ConversionController.Alert.Title.DestinatyionNotCleaned",
                      "The title of the alter indicating that the destination folder could not be cleaned."),
            withKept(localized("ConversionController.Alert.Message.DestinatyionNotCleaned",
                               "The message of the alter indicating that the destination folder could not be "
                               "cleaned."),
                     kept),
            {},
            AlertStyle::critical});
}

void ConversionRunController::notify(const std::string& title, const std::string& subtitle) {
    if (_services.notifier)
        _services.notifier->deliver(UserNotification{title, subtitle, {}});
}

void ConversionRunController::showUnknownError(const std::string& description) {
    postToMain([description](ConversionRunController& self) {
        if (self._services.alerts)
            self._services.alerts->runModal(
                AlertRequest{localized("ConversionController.Alert.Title.UnknownError", "Unknown error"),
                             fillLocalizedFormat(localized("ConversionController.Alert.Message.UnknownError",
                                                           "Unknown error message. Takes 1 %@ parameter"),
                                                 {description}),
                             {},
                             AlertStyle::critical});
    });
}

void ConversionRunController::showConvertedCatalogInFinder() {
    auto url = openableURL();
    if (!url)
        url = runFolder();
    if (!url)
        return;
    if (!_services.workspace || !_services.workspace->activateFileViewerSelecting({*url}))
        showOpeningFailed(*url);
}

void ConversionRunController::openRunFolder() {
    const auto folder = runFolder();
    if (!folder)
        return;
    if (!_services.workspace || !_services.workspace->open(*folder))
        showOpeningFailed(*folder);
}

void ConversionRunController::showOpeningFailed(const fs::path& path) {
    QUOR_LOG_WARNING(_services.logger, "Nothing could open {}", path.string());
    if (_services.alerts)
        _services.alerts->runModal(openingFailedAlert(path));
}

void ConversionRunController::openConvertedCatalog() {
    // No photo application runs here: the created catalog is shown in the file manager.
    showConvertedCatalogInFinder();
}

namespace {

std::optional<fs::path> regularReportIn(const std::optional<fs::path>& folder) {
    if (!folder)
        return std::nullopt;
    const fs::path report = *folder / std::string(CatalogCreatorResult::reportFileName);
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(report, error)))
        return std::nullopt;
    return report;
}

} // namespace

std::optional<fs::path> ConversionRunController::buildLogs() const {
    std::lock_guard lock(_mutex);
    if (_keptReport)
        return regularReportIn(_keptReport->parent_path());
    return regularReportIn(_destinationURL);
}

void ConversionRunController::openBuildLogs() {
    // Only a regular file is handed to the desktop's opener; when that fails it is shown instead.
    const auto report = buildLogs();
    if (!report)
        return;
    if (!_services.workspace ||
        (!_services.workspace->open(*report) && !_services.workspace->activateFileViewerSelecting({*report})))
        showOpeningFailed(*report);
}

#ifndef NDEBUG
void ConversionRunController::calltestCatalogCreatorResultForTest() {
    auto result = catalogCreatorResult();
    if (result && result->issueCategoryCount() > 0)
        result->clearIssues();
    if (result)
        _view.showResult(*result);
}
#endif

// --- Progress -------------------------------------------------------------------------------------

void ConversionRunController::updateReadingProgress(double masters, double versions, double videos) {
    const double fraction = PercentProgress::readingFraction(masters, versions, videos);
    _view.showMainProgress(fraction);
    updatePercentProgress(fraction * 100.0);
}

void ConversionRunController::updatePercentProgress(double percent) {
    if (auto text = _percent.update(percent))
        _view.showPercentText(*text);
}

void ConversionRunController::updatePace(double writtenShare) {
    if (!_pace)
        return;
    const auto projected = _pace->projectedSeconds(writtenShare, _services.clock->now());
    if (!projected)
        return;
    std::string text = abbreviatedDuration(*projected + _expectedFinishSeconds);
    if (text == _shownProjection)
        return;
    _shownProjection = text;
    _view.showEstimatedDuration(_shownProjection);
}

void ConversionRunController::updateFlushProgress(std::uint64_t left, std::uint64_t all) {
    bool cancelled = false;
    {
        std::lock_guard lock(_mutex);
        cancelled = _activeRun && _activeRun->finishPhase == FinishPhase::cancelled;
    }
    showFlushProgress(left, all, cancelled);
}

namespace {

std::string cancellingWhileWritingText(std::uint64_t left) {
    return fillLocalizedFormat(localized("ConversionController.Progress.CancellingFinishLeft",
                                         "The progress label of a run cancelled while it writes to the disk. "
                                         "Takes 1 %@ parameter: what is left to write (\"12.3 MB\")",
                                         "Cancelling once the disk has taken what was written (%@ left)"),
                               {fileSizeText(left)});
}

} // namespace

void ConversionRunController::showCancellingProgress() {
    // A run waiting for the disk says what is left of it; any other stops at its next step.
    _view.showProgressMessage(_flushShown ? cancellingWhileWritingText(*_flushShown)
                                          : localized("ConversionController.Progress.Cancelling",
                                                      "The progress label of a run cancelled while it "
                                                      "converts, until it has stopped",
                                                      "Cancelling…"));
}

void ConversionRunController::showFlushProgress(std::uint64_t left, std::uint64_t all, bool cancelled) {
    if (!_flushPace)
        return;
    const Date now = _services.clock->now();
    const auto secondsLeft = _flushPace->secondsLeft(left, all, now);
    _flushShown = left > 0 ? std::optional<std::uint64_t>(left) : std::nullopt;
    const std::string bytes = fileSizeText(left);
    if (cancelled)
        _view.showProgressMessage(cancellingWhileWritingText(left));
    else if (secondsLeft && left > 0)
        _view.showProgressMessage(fillLocalizedFormat(
            localized("ConversionController.Progress.WritingToDiskLeftAbout",
                      "The progress label of a run that writes to the disk what it wrote. Takes 2 %@ "
                      "parameters: what is left to write (\"12.3 MB\") and the time it takes (\"1m 5s\")",
                      "Writing to the disk: %1$@ left, about %2$@"),
            {bytes, abbreviatedDuration(*secondsLeft)}));
    else
        _view.showProgressMessage(fillLocalizedFormat(
            localized("ConversionController.Progress.WritingToDiskLeft",
                      "The progress label of a run that writes to the disk what it wrote. Takes 1 %@ "
                      "parameter: what is left to write (\"12.3 MB\")",
                      "Writing to the disk: %@ left"),
            {bytes}));
    if (cancelled || !secondsLeft)
        return;
    // The run's whole duration, its finish's time at the speed it shows.
    std::string text = abbreviatedDuration(now.timeIntervalSince(_runStarted) + *secondsLeft);
    if (text == _shownProjection)
        return;
    _shownProjection = text;
    _view.showEstimatedDuration(_shownProjection);
}

// --- The run ----------------------------------------------------------------------------------------

void ConversionRunController::doConvertCatalog(const std::shared_ptr<Run>& run) {
    auto endWithGoBack = [this, &run] {
        // A run that stops before its export takes back what it made of its folder.
        std::shared_ptr<DestinationClaim> claim;
        {
            std::lock_guard lock(_mutex);
            claim = run->exportClaim;
        }
        if (claim)
            claim->discard();
        endRun(run);
        _model.goBackState.accept(true);
    };
    auto options = run->options;
    auto reader = run->reader;
    if (!options || !reader) {
        QUOR_LOG_ERROR(_services.logger, "A conversion cannot start: {}",
                       !options ? "no option set" : "no reader");
        showUnknownError(!options ? "No options for the destination" : "No catalog");
        cancelFromRun(run);
        endWithGoBack();
        return;
    }
    const std::optional<fs::path>& chosen = run->chosenFolder;
    if (!chosen || run->cancelled)
        return endWithGoBack();
    auto claim = DestinationFolderChoice::claimExportFolder(
        *chosen, std::string(catalog_type::untranslatedDescription(run->destination)));
    if (!claim) {
        refuseChosenFolder(run, claim.error());
        return;
    }
    const std::optional<fs::path> exportFolder = (*claim)->folder();
    bool cancelledDuringCreation = false;
    {
        std::lock_guard lock(_mutex);
        cancelledDuringCreation = run->cancelled;
        if (!cancelledDuringCreation) {
            run->exportFolder = exportFolder;
            run->exportClaim = *claim;
            _destinationURL = exportFolder;
            _keptReport.reset();
        }
    }
    if (cancelledDuringCreation) {
        // Cancelled while the folder was being made: the folder this run made goes again.
        (*claim)->discard();
        return endWithGoBack();
    }
    const CatalogType source = run->source;
    const CatalogType destination = run->destination;
    const Date started = _services.clock->now();
    const std::optional<double> estimated = run->assumedPaceSeconds;
    const double finishing = run->expectedFinishSeconds;
    const std::optional<double> diskSpeed = run->diskWriteSpeed;
    postToMain(
        [source, destination, started, estimated, finishing, diskSpeed](ConversionRunController& self) {
            self._pace.emplace(started, estimated.value_or(0));
            self._runStarted = started;
            self._expectedFinishSeconds = finishing;
            // Every wait of the run for its disk, its writer's and its finish's, measures the disk.
            self._flushPace.emplace(diskSpeed);
            self._flushShown.reset();
            self._shownProjection.clear();
            self._model.showBottomView(BottomViewType::BottomViewProgress);
            self._view.showRunningScreen(source, destination);
            self._view.showPreparing();
        });
    if (auto* recorder = analytics())
        recorder->startEvent("Conversion_Time");

    bool loaded = false;
    try {
        loaded = reader->loadOnce(CatalogLoadingHint::standard);
    } catch (const std::exception& e) {
        QUOR_LOG_ERROR(_services.logger, "The catalog could not be loaded: {}", e.what());
    }
    if (!loaded || run->cancelled)
        return endWithGoBack();

    const CatalogInfo info = reader->getInfo();
    options->fileConvertedName = fillLocalizedFormat(
        localized("%@ [Converted]", "The formatting string for the name of the converted catalog: "
                                    "e.g '%@ [Converted]'. Has 1 string parameter."),
        {info.name()});
    options->mastersFolderPath = exportFolder->string();
    options->catalogFolderPath = exportFolder->string();

    auto creator = _services.makeCreator
                       ? _services.makeCreator(destination, *options)
                       : BrontavelCatalogTypeExportHelper::shared().catalogCreator(destination, *options);
    if (!creator) {
        QUOR_LOG_ERROR(_services.logger, "No writer for the destination {}",
                       catalog_type::description(destination));
        showUnknownError("No writer for the destination");
        cancelFromRun(run);
        return endWithGoBack();
    }
    // The writer makes its catalog inside the export folder the run holds.
    creator->setDestinationClaim(*claim);
    auto coordinator = ConversionCoordinator::make(reader, creator);
    bool cancelledBeforeCoordinator = false;
    {
        std::lock_guard lock(_mutex);
        cancelledBeforeCoordinator = run->cancelled;
        if (!cancelledBeforeCoordinator)
            run->coordinator = coordinator;
    }
    if (cancelledBeforeCoordinator)
        return endWithGoBack();
    {
        std::lock_guard lock(_mutex);
        _coordinator = coordinator;
        _catalogCreator = creator;
        _acHelper = reader;
    }
    writeLogHeader(*run, options);

    if (auto* progressReader = dynamic_cast<CatalogHelperWithProgress*>(reader.get())) {
        std::weak_ptr<ConversionRunController> weak = weak_from_this();
        auto fractions = std::make_shared<std::array<std::atomic<double>, 3>>();
        // The parts that moved since the main queue last showed them.
        auto reading = CoalescedDelivery<unsigned>::make(
            [](unsigned& parts, const unsigned& newer) { parts |= newer; },
            [weak, fractions, shown = std::weak_ptr<Run>(run)](const unsigned& parts) {
                auto self = weak.lock();
                // A cancelled run's reading is over for its page.
                if (!self || overFor(shown))
                    return;
                for (std::size_t part = 0; part < 3; ++part) {
                    if (parts & (1u << part))
                        self->_view.showPartProgress(static_cast<int>(part), (*fractions)[part]);
                }
                self->updateReadingProgress((*fractions)[0], (*fractions)[1], (*fractions)[2]);
            });
        const ProgressScope scopes[] = {ProgressScope::masterScanning, ProgressScope::versionScanning,
                                        ProgressScope::videoScanning};
        std::vector<std::shared_ptr<ProgressNotificationToken>> tokens;
        for (unsigned part = 0; part < 3; ++part) {
            tokens.push_back(progressReader->addProgressObserver(
                scopes[part], [fractions, reading, part](const std::shared_ptr<Progress>& progress) {
                    if (!progress)
                        return;
                    (*fractions)[part] = progress->fractionCompleted();
                    reading->push(1u << part);
                }));
        }
        std::lock_guard lock(_mutex);
        run->progressTokens = std::move(tokens);
    }

    if (run->cancelled) {
        coordinator->clearCancellation(); // runs the cancel completion
        return endWithGoBack();
    }
    DisposeBag bag;
    std::weak_ptr<ConversionRunController> weak = weak_from_this();
    // A run reports far more often than a screen can show: the main queue gets the newest report
    // whenever it is free for it, never a backlog.
    auto preparingMessages = CoalescedDelivery<std::string>::make(
        [](std::string& message, const std::string& newer) { message = newer; },
        [weak, shown = std::weak_ptr<Run>(run)](const std::string& message) {
            if (auto self = weak.lock(); self && !overFor(shown))
                self->_view.showProgressMessage(message);
        });
    coordinator->prepare()
        .subscribe(
            [preparingMessages](const CatalogReadingProgress& progress) {
                if (progress.message)
                    preparingMessages->push(*progress.message);
            },
            [self = shared_from_this(), run](std::exception_ptr error) { self->failPreparation(run, error); },
            [logger = _services.logger] {
                QUOR_LOG_INFO(
                    logger,
                    "The conversion controller confirms that the coordinator completed the preparation");
            })
        .disposed(bag);

    if (!coordinator->isPrepared()) {
        if (run->cancelled)
            coordinator->clearCancellation();
        else
            cancelFromRun(run);
        return endWithGoBack();
    }
    QUOR_LOG_INFO(_services.logger, "\n{}\n{}\n{}", std::string(45, '-'), options->optionsDescription(),
                  std::string(45, '-'));
    if (_services.beforeExport)
        _services.beforeExport();

    auto states = CoalescedDelivery<CatalogCreationState>::make(
        mergeCreationState, [weak, shown = std::weak_ptr<Run>(run)](const CatalogCreationState& state) {
            auto screen = weak.lock();
            // What a cancelled run's writer says after the cancel (its end state says its export
            // completed) never reaches its page, nor the page of the run after it.
            if (!screen || overFor(shown))
                return;
            if (state.message) {
                screen->_flushShown.reset();
                screen->_view.showProgressMessage(*state.message);
            }
            if (state.mainProgress) {
                const double overall = PercentProgress::writingFraction(*state.mainProgress);
                screen->_view.showMainProgress(overall);
                screen->updatePercentProgress(overall * 100.0);
                screen->updatePace(*state.mainProgress);
            }
            const std::optional<double> parts[] = {state.masterProgress, state.versionProgress,
                                                   state.videoProgress, std::nullopt, state.albumProgress};
            for (int part = 0; part < 5; ++part) {
                if (parts[part])
                    screen->_view.showPartProgress(part, *parts[part]);
            }
            if (state.completionStatus) {
                const auto raw = state.completionStatus->rawValue();
                for (int part = 0; part < 5; ++part) {
                    if ((raw & (1 << part)) == (1 << part))
                        screen->_view.showPartCompleted(part);
                }
            }
        });
    // The writer's own wait for the disk (a database writer's last phase) is told as the finish's is:
    // what is left, and once cancelled, that the run stops once the disk has taken it.
    auto writerFlushes = CoalescedDelivery<CatalogDiskFlush>::make(
        [](CatalogDiskFlush& pending, const CatalogDiskFlush& newer) { pending = newer; },
        [weak, shown = std::weak_ptr<Run>(run)](const CatalogDiskFlush& flush) {
            auto screen = weak.lock();
            const auto run = shown.lock();
            if (!screen || !run || run->cancelledShown)
                return;
            screen->showFlushProgress(flush.bytesLeft, flush.bytesInAll, run->cancelled);
        });
    auto self = shared_from_this();
    coordinator
        ->exportCatalog([self, run](const CatalogCreatorResult& result) {
            auto copy = std::make_shared<CatalogCreatorResult>(result);
            {
                std::lock_guard lock(self->_mutex);
                run->finalResult = copy;
            }
            DispatchQueue::main().async([self, run, copy] { self->handleResult(run, *copy); });
        })
        .subscribe(
            [states, writerFlushes](const CatalogCreationState& state) {
                if (state.diskFlush)
                    writerFlushes->push(*state.diskFlush);
                CatalogCreationState rest = state;
                rest.diskFlush.reset();
                if (rest != CatalogCreationState{})
                    states->push(rest);
            },
            [self, run](std::exception_ptr error) { self->failExport(run, error); },
            [self, run, options, states] {
                // The writer's end state says its export completed; the run is not done
                // before its finish wrote everything to the disk.
                states->push(messageState(
                    localized("ConversionController.Progress.WritingToDisk",
                              "The progress label of a run that writes to the disk what it wrote, "
                              "before it says how much is left",
                              "Writing to the disk…")));
                self->finishRun(run, options);
            })
        .disposed(bag);
    if (run->cancelled)
        coordinator->clearCancellation();
    // A run that exported well may go back once its finish is over.
    if (!run->exportEnded)
        _model.goBackState.accept(true);
}

void ConversionRunController::refuseChosenFolder(const std::shared_ptr<Run>& run,
                                                 const DestinationClaimError& refusal) {
    QUOR_LOG_ERROR(_services.logger, "The conversion cannot write into {}: {}",
                   run->chosenFolder ? run->chosenFolder->string() : std::string(), refusal.what());
    // What a conversion left unfinished there is named as such: the folder is not broken, and the
    // text says what may be done with it.
    const auto leftover =
        run->chosenFolder ? unfinished_output::unfinishedPlaceOf(*run->chosenFolder) : std::nullopt;
    const std::string title =
        leftover && !leftover->running
            ? localized("ConversionController.Alert.Title.LeftoverRefused",
                        "The title of the alert of a conversion refused because the chosen folder holds, or "
                        "lies in, what a conversion that did not finish left",
                        "This folder holds an unfinished conversion")
            : localized("ConversionController.Alert.Title.FolderRefused",
                        "The title of the alert of a conversion that cannot write into the chosen folder "
                        "(another conversion writes there, it cannot be written, it is reached through a "
                        "link)",
                        "The conversion cannot write into this folder");
    const std::string message = refusal.what();
    postToMain([run, title, message](ConversionRunController& self) {
        if (self._services.alerts)
            self._services.alerts->runModal(AlertRequest{title, message, {}, AlertStyle::critical});
        // Nothing was written: the screen is ready for the next step, the folder page as it was
        // before Convert (another folder may be chosen there), with no run to cancel.
        if (self._model.idleState.value() == ConversionState::running)
            self.returnFromPreflight(run);
    });
}

void ConversionRunController::writeLogHeader(Run& run, const std::shared_ptr<ConversionOptions>& options) {
    LogHeaderInput input;
    fillSystemFacts(input);
    input.catalogLibraryVersion = QuorCatalogKitModule::version();
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::shared_ptr<CatalogHelper> reader;
    std::shared_ptr<DestinationClaim> claim;
    {
        std::lock_guard lock(_mutex);
        coordinator = run.coordinator;
        reader = _acHelper;
        claim = run.exportClaim;
    }
    if (!claim)
        return;
    if (coordinator)
        input.sourceInfo = coordinator->sourceCatalogInfo();
    if (options)
        input.optionsDescription = options->optionsDescription();
    input.catalogName = reader ? reader->getCatalogName() : std::string();
    input.sourceCatalogType = run.source;
    input.destinationCatalogType = run.destination;
    input.started = _services.clock->now();
    const std::string header = composeLogHeader(input);
    if (auto error = claim->writeFile(conversionLogFileName, header))
        QUOR_LOG_WARNING(_services.logger, "The log header could not be written: {}", error.message());
    else
        run.logHeader = header;
}

void ConversionRunController::failPreparation(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    QUOR_LOG_ERROR(_services.logger, "The coordinator failed to prepare the data");
    std::string informative;
    try {
        std::rethrow_exception(error);
    } catch (const CatalogError& e) {
        if ((e.code() == CatalogError::Code::cannotLoad || e.code() == CatalogError::Code::cannotPrepare) &&
            e.payload())
            informative = *e.payload();
        else
            informative = fillLocalizedFormat(
                localized("ConversionController.Alert.Message.CannotCreateDestinationError",
                          "The message of an alert displaying a creation error for the destination catalog. "
                          "Takes 1 "
                          "%@ parameter"),
                {e.what()});
    } catch (const std::exception& e) {
        informative = fillLocalizedFormat(
            localized(
                "ConversionController.Alert.Message.CannotCreateDestinationError",
                "The message of an alert displaying a creation error for the destination catalog. Takes 1 "
                "%@ parameter"),
            {e.what()});
    }
    postToMain([informative, run](ConversionRunController& self) {
        if (run->userCancelled)
            return; // a preparation the user cancelled is not an error to show
        if (self._services.alerts)
            self._services.alerts->runModal(AlertRequest{
                localized("ConversionController.Alert.Title.CannotCreateDestinationError",
                          "The title of an alert displaying an creation error for the destination catalog."),
                informative,
                {},
                AlertStyle::critical});
    });
}

void ConversionRunController::failExport(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    std::string description = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        description = e.what();
    }
    QUOR_LOG_ERROR(_services.logger, "The coordinator failed to export the data because of error: {}",
                   description);
    std::weak_ptr<ConversionRunController> weak = weak_from_this();
    const CatalogType destination = run->destination;
    DispatchQueue::main().async([weak, run, destination, description] {
        auto self = weak.lock();
        if (!self)
            return;
        std::shared_ptr<ConversionCoordinator> coordinator = self->coordinator();
        if (coordinator && !run->userCancelled) {
            if (auto info = coordinator->sourceCatalogInfo(); info && self->analytics()) {
                const std::string sourceName(
                    catalog_type::untranslatedDescription(coordinator->sourceCatalogType()));
                const std::string destinationName(catalog_type::untranslatedDescription(destination));
                const std::int64_t masters = info->photoCount ? info->photoCount->totalMasterCount() : 0;
                const std::int64_t versions = info->photoCount ? info->photoCount->versionCount : 0;
                self->analytics()->recordEvent("Conv_Fail_" + sourceName + "_" + destinationName,
                                               {{"SourceType", sourceName},
                                                {"DestinationType", destinationName},
                                                {"MasterCount", std::to_string(masters)},
                                                {"VersionCount", std::to_string(versions)}},
                                               1, static_cast<double>(masters));
            }
        }
        if (run->userCancelled)
            return; // the user's own cancel: already shown as cancelled
        // What ended the run (a full disk, say) is said, not only that it failed, and the page behind
        // the alert shows the failure, not the end state the writer published; then what the writer's
        // take-back kept of its output, and why, as the report says it.
        std::optional<std::string> inUsersWords = self->failureInUsersWords(*run);
        std::vector<std::string> kept;
        std::shared_ptr<const CatalogCreatorResult> result;
        {
            std::lock_guard lock(self->_mutex);
            result = run->finalResult;
            if (run->finalResult)
                kept = run->finalResult->keptOutput();
            else if (run->exportClaim && run->exportClaim->isOver())
                kept = run->exportClaim->kept();
        }
        // A disk that filled took the run's report with the rest of its folder (or would not take it
        // at all): the report and the log go to the application's own folder, and the words say
        // where, or that they could be written nowhere.
        if (inUsersWords && result) {
            const KeptReport report = self->keepReport(*run, *result, coordinator.get(), *inUsersWords);
            if (report.report) {
                std::lock_guard lock(self->_mutex);
                run->keptReport = report.report;
                self->_keptReport = report.report;
            }
            *inUsersWords += " " + keptReportText(report);
            self->_view.showReportAvailable(report.report.has_value());
        }
        run->failureShown = true;
        self->_view.showFailed(
            withKept(fillLocalizedFormat(localized("ConversionController.Progress.ExportFailed",
                                                   "The progress label of a run that a failure "
                                                   "ended. Takes 1 %@ parameter that is the "
                                                   "failure",
                                                   "The conversion failed: %@"),
                                         {inUsersWords.value_or(description)}),
                     kept));
        if (self->_services.alerts)
            self->_services.alerts->runModal(AlertRequest{
                localized(
                    "ConversionController.Alert.Title.PreparingTheReader",
                    "The title of the alert indicating that the preparation of the catalog reader failed."),
                withKept(inUsersWords
                             ? *inUsersWords
                             : localized("ConversionController.Alert.Message.PreparingTheReader",
                                         "The message of the altert indicating that the preparation of "
                                         "the catalog reader failed.") +
                                   "\n\n" + description,
                         kept),
                {},
                AlertStyle::critical});
        self->cancelConversion();
        // The export has ended already: the cancel it just asked for is never honoured by the run, so
        // its completion runs now, and the ended run's coordinator is let go of as a finished run's
        // is. Kept, the two would hold each other, the run, the writer and the source for good.
        if (coordinator) {
            coordinator->clearCancellation();
            std::lock_guard lock(self->_mutex);
            if (self->_coordinator == coordinator) {
                self->_coordinator.reset();
                self->_catalogCreator.reset();
            }
        }
    });
}

KeptReport ConversionRunController::keepReport(Run& run, const CatalogCreatorResult& result,
                                               const ConversionCoordinator* coordinator,
                                               const std::optional<std::string>& failureWords) {
    const Date ended = _services.clock->now();
    // The report says the failure as the photographer was told it.
    CatalogCreatorResult told = result;
    if (failureWords)
        told.setFailure(*failureWords);
    const std::string report = composeRunReport(coordinator ? &coordinator->source() : nullptr, told);
    const std::string log =
        run.logHeader.empty() ? std::string() : run.logHeader + composeLogEnd(result, ended);
    const std::optional<fs::path> folder =
        _services.keptReportsFolder ? _services.keptReportsFolder : standardKeptReportsFolder();
    KeptReport kept;
    if (folder)
        kept = keepRunReport(*folder, ended, report, log);
    else
        kept.failure = "the application has no data folder";
    if (kept.report)
        QUOR_LOG_INFO(_services.logger, "The run's report was written to {}", kept.report->string());
    else
        QUOR_LOG_ERROR(_services.logger, "The run's report could not be written: {}", kept.failure);
    return kept;
}

std::optional<std::string> ConversionRunController::failureInUsersWords(const Run& run) const {
    std::shared_ptr<const CatalogCreatorResult> result;
    {
        std::lock_guard lock(_mutex);
        result = run.finalResult;
    }
    if (!result || !result->failure() || !result->failureFacts().diskFull || !run.chosenFolder)
        return std::nullopt;
    // The figures the checks before the run counted, or the disk's format alone.
    const auto& writing = result->failureFacts().writing;
    if (run.bytesToCopy) {
        const DestinationRoom room = destinationRoomOf(run.bytesToCopy, run.copiedFiles, run.destinationDisk,
                                                       run.catalogBytes, run.journalBytes, run.besideFiles);
        std::string text = fullDiskText(*run.chosenFolder, room, run.destinationFreeBytes, writing);
        // What the disk lacks for the whole run: its room against what is free once the run's own
        // output went back (what filled it stays), else against what was free before it.
        bool takenBack = false;
        {
            std::lock_guard lock(_mutex);
            takenBack = run.exportClaim && run.exportClaim->isOver();
        }
        std::optional<std::int64_t> free = run.destinationFreeBytes;
        if (takenBack)
            try {
                if (const auto now = volumeAvailableCapacity(run.chosenFolder->string()))
                    free = now;
            } catch (const std::exception& error) {
                QUOR_LOG_WARNING(_services.logger, "The free room of {} cannot be told: {}",
                                 run.chosenFolder->string(), error.what());
            }
        if (free && room.total() > *free)
            text += " " + moreRoomText(room.total() - *free);
        return text;
    }
    if (run.destinationDisk) {
        DestinationRoom room;
        room.formatName = run.destinationDisk->formatName;
        return fullDiskText(*run.chosenFolder, room, std::nullopt, writing);
    }
    return fullDiskText(*run.chosenFolder, std::nullopt, run.destinationFreeBytes, writing);
}

void ConversionRunController::handleResult(const std::shared_ptr<Run>& run,
                                           const CatalogCreatorResult& result) {
    auto stored = std::make_shared<CatalogCreatorResult>(result);
    std::optional<fs::path> folder;
    std::shared_ptr<DestinationClaim> claim;
    {
        std::lock_guard lock(_mutex);
        _catalogCreatorResult = stored;
        folder = run->exportFolder;
        claim = run->exportClaim;
    }
    // Only a run that ran to its end tells how fast this machine converts: a cancelled or failed one
    // stopped short of its work, and its time would make every later estimate too short. Its finish is
    // measured apart, by the disk it writes to.
    if (_pace && !result.isCancelled && !result.failure())
        _model.recordFinishedRun(run->destination, _pace->estimatedSeconds(),
                                 _pace->elapsedSeconds(_services.clock->now()));
    _pace.reset();
    if (result.isCancelled)
        return;
    if (run->exportEnded) {
        // What the run wrote is finished now, off this thread: on a slow disk that takes a while.
        if (claim && !claim->isOver())
            beginFinish(run, stored);
        else
            completeRun(run, stored);
        return;
    }
    // A failed run's folder went with its discard: what survives of it is shown.
    _view.showResult(*stored);
    const CatalogCreatorResult::Count* counts[] = {&stored->masterCount(), &stored->versionCount(),
                                                   &stored->videoCount(), &stored->facesCount(),
                                                   &stored->albumsCount()};
    for (int part = 0; part < 5; ++part)
        _view.showPartStatus(part, counts[part]->actual == counts[part]->expected);
    bool keptReport = false;
    {
        std::lock_guard lock(_mutex);
        keptReport = run->keptReport.has_value();
    }
    _view.showReportAvailable(keptReport || regularReportIn(folder).has_value());
}

void ConversionRunController::beginFinish(const std::shared_ptr<Run>& run,
                                          const std::shared_ptr<CatalogCreatorResult>& stored) {
    // The finish is the run's last wait for its disk: measured with the writer's own.
    if (!_flushPace)
        _flushPace.emplace(run->diskWriteSpeed);
    _runsInFlight->fetch_add(1);
    auto self = shared_from_this();
    DispatchQueue::global(QualityOfService::userInitiated).async([self, run, stored] {
        struct InFlight {
            ConversionRunController& controller;
            ~InFlight() { controller.leaveFlight(); }
        } inFlight{*self};
        self->runFinish(run, stored);
    });
}

void ConversionRunController::runFinish(const std::shared_ptr<Run>& run,
                                        const std::shared_ptr<CatalogCreatorResult>& stored) {
    std::shared_ptr<DestinationClaim> claim;
    {
        std::lock_guard lock(_mutex);
        claim = run->exportClaim;
    }
    // The result the finish completes is its own copy: the main thread may read the stored one.
    auto finished = std::make_shared<CatalogCreatorResult>(*stored);
    std::weak_ptr<ConversionRunController> weak = weak_from_this();
    // The flush reports far more often than a screen shows: the main queue gets the newest report.
    auto flushes = CoalescedDelivery<std::pair<std::uint64_t, std::uint64_t>>::make(
        [](std::pair<std::uint64_t, std::uint64_t>& pending,
           const std::pair<std::uint64_t, std::uint64_t>& newer) { pending = newer; },
        [weak](const std::pair<std::uint64_t, std::uint64_t>& report) {
            if (auto self = weak.lock())
                self->updateFlushProgress(report.first, report.second);
        });
    auto waiting = FinishPhase::waiting;
    bool cancelled =
        run->cancelled || !run->finishPhase.compare_exchange_strong(waiting, FinishPhase::flushing);
    bool failed = false;
    if (!cancelled && claim) {
        DestinationClaim::FinishProgress progress;
        progress.flushing = [flushes](std::uint64_t left, std::uint64_t all) { flushes->push({left, all}); };
        // Everything the run wrote is on the disk: the run ends now, and its log and report say so. A
        // cancel that came meanwhile stops the finish here instead, before its commit.
        progress.mayCommit = [this, run, finished, claim] {
            auto flushing = FinishPhase::flushing;
            if (run->cancelled ||
                !run->finishPhase.compare_exchange_strong(flushing, FinishPhase::committing))
                return false;
            const Date ended = _services.clock->now();
            const auto& coordinator = run->coordinator;
            // On the clock the writer timed its run by, as the log's times are on the run's.
            if (coordinator)
                *finished = resultTimedAt(*finished, coordinator->startPrepareDate(), Date::now(),
                                          coordinator->source().typeName());
            // The report walks every master and version of the source.
            const std::string report =
                composeRunReport(coordinator ? &coordinator->source() : nullptr, *finished);
            std::error_code notWritten;
            if (auto error = claim->writeFile(std::string(CatalogCreatorResult::reportFileName), report)) {
                QUOR_LOG_SEVERE(_services.logger,
                                "Unable to write log file because of an unexpected error: {}",
                                error.message());
                notWritten = error;
            }
            // The log ends with the run's end.
            const std::string logEnd = composeLogEnd(*finished, ended);
            if (!run->logHeader.empty())
                if (auto error = claim->writeFile(conversionLogFileName, run->logHeader + logEnd)) {
                    QUOR_LOG_WARNING(_services.logger, "The end of the log could not be written: {}",
                                     error.message());
                    if (!notWritten)
                        notWritten = error;
                }
            // What the run wrote is whole, but its disk (full, say) would not take its report or log:
            // both go to the application's folder, and the finished run says where.
            if (notWritten) {
                const KeptReport kept = keepReport(*run, *finished, coordinator.get(), std::nullopt);
                std::string words = fillLocalizedFormat(
                    localized("ConversionController.Alert.Message.ReportNotOnDisk",
                              "A run that wrote everything but its report. Takes 3 %@ parameters: the "
                              "run's folder, the size of its report and log (\"12 KB\") and why the "
                              "disk refused them",
                              "What the conversion wrote is whole, but '%1$@' could not take its report "
                              "and log (%2$@): %3$@."),
                    {claim->folder().string(),
                     fileSizeText(report.size() + run->logHeader.size() + logEnd.size()),
                     notWritten.message()});
                words += " " + keptReportText(kept);
                std::lock_guard lock(_mutex);
                run->keptReport = kept.report;
                run->reportElsewhere = std::move(words);
            }
            return true;
        };
        std::optional<std::string> failure;
        try {
            claim->finish(progress);
        } catch (const UnconfirmedFinishError& error) {
            // Past the commit: the output is whole and finished, and stays so. The run does not say it
            // completed (the disk did not confirm the removal of its hidden files), but nothing of it is
            // taken back or marked discarded: the claim's words say where it is and what to do.
            QUOR_LOG_ERROR(_services.logger, "The end of the conversion is not confirmed by the disk: {}",
                           error.what());
            run->endUnconfirmed = true;
            finished->setFailure(error.what());
        } catch (const DestinationClaimError& error) {
            cancelled = error.kind() == DestinationClaimError::Kind::cancelled && run->cancelled;
            if (!cancelled)
                failure = error.what();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure) {
            // The finish stopped before its commit (a disk turned read-only, say): nothing of the run
            // is finished, so the run failed, and takes back what it made; what it cannot stays
            // refused as unfinished.
            QUOR_LOG_ERROR(_services.logger, "The export folder could not be marked as finished: {}",
                           *failure);
            failed = true;
            finished->outputDiscarded();
            finished->setFailure(fillLocalizedFormat(
                localized("ConversionController.Error.NotFinished",
                          "The failure of a run whose output could not be marked as finished. Takes 1 "
                          "%@ parameter that is the reason",
                          "What the conversion wrote could not be marked as finished: %@"),
                {*failure}));
        } else if (cancelled) {
            QUOR_LOG_INFO(_services.logger, "The conversion was cancelled while it wrote to the disk");
        }
    }
    bool removed = true;
    std::vector<std::string> kept;
    if (cancelled || failed) {
        run->cleanedUp = true;
        removed = !claim || claim->discard();
        if (claim)
            kept = claim->kept();
        {
            std::lock_guard lock(_mutex);
            run->keptOutput = kept;
        }
        if (failed)
            finished->setKeptOutput(kept);
        if (!removed)
            QUOR_LOG_ERROR(_services.logger, "What the run made stays where it is, marked as unfinished");
    }
    postToMain([run, finished, cancelled, removed, kept](ConversionRunController& self) {
        if (!cancelled) {
            self.completeRun(run, finished);
            return;
        }
        self.endCancelledFinish(run);
        if (!removed || !kept.empty())
            self.tellNotCleaned(kept);
    });
}

void ConversionRunController::finishRun(const std::shared_ptr<Run>& run,
                                        const std::shared_ptr<ConversionOptions>& options) {
    QUOR_LOG_INFO(_services.logger, "The coordinator completed the export");
    run->exportEnded = true;
    std::shared_ptr<ConversionCoordinator> coordinator;
    std::shared_ptr<CatalogCreator> creator;
    std::shared_ptr<CatalogHelper> reader;
    {
        std::lock_guard lock(_mutex);
        coordinator = _coordinator;
        creator = _catalogCreator;
        reader = _acHelper;
    }
    if (run->cancelled)
        return;
    const auto destinationURL = catalogURLFrom(creator.get());
    auto volumeOf = [](const std::optional<fs::path>& url) {
        std::optional<CatalogVolume> volume;
        if (url && !url->empty())
            volume = CatalogVolume::make(*url, true);
        return volume ? *volume : CatalogVolume::rootVolume();
    };
    // The history is looked up by the location the browser handed over; a reader may name an inner
    // path of it (a takeout's "Google Photos" folder), which the browser would never find.
    std::optional<fs::path> sourceURL = run->location ? run->location->url : std::nullopt;
    if (!sourceURL && reader)
        sourceURL = reader->catalogURL();
    const std::string readerName = reader ? reader->getInfo().name() : std::string();
    const CatalogLocation sourceLocation(volumeOf(sourceURL), run->source, readerName, sourceURL);
    const std::string convertedName = options ? options->fileConvertedName : std::string();
    const CatalogLocation destinationLocation(volumeOf(destinationURL), run->destination, convertedName,
                                              destinationURL.value_or(fs::path()));
    {
        std::lock_guard lock(_mutex);
        run->historySource = sourceLocation;
        run->historyDestination = destinationLocation;
        run->readerName = readerName;
        run->convertedName = convertedName;
    }

    std::optional<CatalogInfo> info = coordinator ? coordinator->sourceCatalogInfo() : std::nullopt;
    if (info) {
        // Event names keep the kinds' fixed names, whatever the display names read.
        const std::string sourceName(catalog_type::untranslatedDescription(sourceLocation.type));
        const std::string destinationName(catalog_type::untranslatedDescription(destinationLocation.type));
        run->completionEvent = "Conv_" + sourceName + "_" + destinationName;
        const std::int64_t masters = info->photoCount ? info->photoCount->totalMasterCount() : 0;
        run->completionSegmentation = {
            {"SourceType", sourceName},
            {"DestinationType", destinationName},
            {"MasterCount", std::to_string(masters)},
            {"VersionCount", std::to_string(info->photoCount ? info->photoCount->versionCount : 0)},
            {"VideoCount", std::to_string(info->videoCount ? info->videoCount->supportedVideoCount +
                                                                 info->videoCount->unsupportedVideoCount +
                                                                 info->videoCount->otherVideoCount
                                                           : 0)}};
        run->completionSum = static_cast<double>(masters);
    }
    {
        std::lock_guard lock(_mutex);
        run->creator = creator;
    }
}

void ConversionRunController::completeRun(const std::shared_ptr<Run>& run,
                                          const std::shared_ptr<CatalogCreatorResult>& stored) {
    const bool committed = !stored->failure();
    // A failed run whose output is whole all the same (its finish's end not confirmed by the disk).
    const bool outputWhole = committed || run->endUnconfirmed;
    std::optional<fs::path> folder;
    std::optional<CatalogLocation> source;
    std::optional<CatalogLocation> destination;
    std::string readerName;
    std::string convertedName;
    std::shared_ptr<CatalogCreator> creator;
    {
        std::lock_guard lock(_mutex);
        _catalogCreatorResult = stored;
        run->finalResult = stored;
        folder = run->exportFolder;
        source = run->historySource;
        destination = run->historyDestination;
        readerName = run->readerName;
        convertedName = run->convertedName;
        creator = run->creator;
    }
    // What the finish measured of its disk, for the estimates of the next runs onto it.
    if (committed && _flushPace)
        if (const auto measured = _flushPace->measured())
            _model.recordFlush(run->diskKey, measured->first, measured->second);
    _flushPace.reset();
    if (auto* recorder = analytics())
        recorder->endEvent("Conversion_Time");
    _model.idleState.accept(ConversionState::finished);
    _model.acHelper.reset(); // the screen keeps no reader after a completed run
    _model.showBottomView(BottomViewType::BottomViewFinished);
    _view.showResult(*stored);
    const CatalogCreatorResult::Count* counts[] = {&stored->masterCount(), &stored->versionCount(),
                                                   &stored->videoCount(), &stored->facesCount(),
                                                   &stored->albumsCount()};
    for (int part = 0; part < 5; ++part)
        _view.showPartStatus(part, counts[part]->actual == counts[part]->expected);
    std::optional<fs::path> keptReport;
    std::optional<std::string> reportElsewhere;
    {
        std::lock_guard lock(_mutex);
        keptReport = run->keptReport;
        reportElsewhere = run->reportElsewhere;
        if (keptReport)
            _keptReport = keptReport;
    }
    _view.showReportAvailable(keptReport || regularReportIn(folder).has_value());
    // Only a run that wrote photos makes its source "converted" in the browser; a failed or empty
    // run says so on the finished page instead.
    if (runConvertedSource(*stored) && source && destination) {
        destination->name = historyNameOfRun(*stored, readerName, convertedName);
        ConversionHistoryManager& history =
            _services.history ? *_services.history : ConversionHistoryManager::shared();
        history.recordConversion(*source, *destination, *_services.clock);
    }
    _view.showFinished(finishedHeadline(stored.get()));
    if (reportElsewhere && _services.alerts)
        _services.alerts->runModal(
            AlertRequest{localized("ConversionController.Alert.Title.ReportNotOnDisk",
                                   "The title of the alert of a run that wrote everything but its report",
                                   "The report could not be written beside the conversion"),
                         *reportElsewhere,
                         {},
                         AlertStyle::warning});
    if (committed) {
        if (auto* recorder = analytics(); recorder && run->completionEvent) {
            auto segmentation = run->completionSegmentation;
            auto mismatch = [](const CatalogCreatorResult::Count& count) {
                return std::to_string(count.expected - count.actual);
            };
            segmentation.push_back({"MismatchedMasters", mismatch(stored->masterCount())});
            segmentation.push_back({"MismatchedVersions", mismatch(stored->versionCount())});
            segmentation.push_back({"MismatchedVideos", mismatch(stored->videoCount())});
            recorder->recordEvent(*run->completionEvent, segmentation, 1, run->completionSum);
        }
        notify(
            fillLocalizedFormat(localized("Brontavel.Notification.Title.ExportComplete",
                                          "The title of the notification upon successful export of the "
                                          "catalog. Takes 1 %@ parameter that is the type of the catalog."),
                                {catalog_type::description(run->destination)}),
            fillLocalizedFormat(localized("Brontavel.Notification.Subtitle.ExportComplete",
                                          "The message of the notification upon successful export of the "
                                          "catalog. Takes 1 %@ parameter that is the name of the catalog."),
                                {run->reader ? run->reader->getCatalogName() : std::string()}));
    }
    _model.goBackState.accept(true);
    std::lock_guard lock(_mutex);
    // Only a finished output opens: a failed finish took it back, unless it failed past its commit.
    _openableURL = outputWhole && creator ? creator->openableURL() : std::nullopt;
    _coordinator.reset();
    _catalogCreator.reset();
    _acHelper.reset();
    if (_activeRun == run)
        _activeRun.reset();
}

void ConversionRunController::cancelFinish(const std::shared_ptr<Run>& run) {
    auto phase = run->finishPhase.load();
    while (phase == FinishPhase::waiting || phase == FinishPhase::flushing) {
        if (!run->finishPhase.compare_exchange_weak(phase, FinishPhase::cancelled))
            continue;
        run->userCancelled = true;
        run->cancelled = true;
        // The disk is still taking what the run wrote: the run is taken back once it has, and the page
        // says so until then.
        _view.showCancelling();
        _view.showProgressMessage(
            localized("ConversionController.Progress.CancellingFinish",
                      "The progress label of a run cancelled while it writes to the disk",
                      "Cancelling once the disk has taken what was written"));
        return;
    }
    if (phase == FinishPhase::cancelled)
        return;
    // The finish asked to commit: a moment later the output is finished, whatever a cancel says.
    _view.showProgressMessage(localized("ConversionController.Progress.CancelTooLate",
                                        "The progress label when Cancel is pressed as the conversion commits",
                                        "Too late to cancel: the conversion is being completed"));
}

void ConversionRunController::endCancelledFinish(const std::shared_ptr<Run>& run) {
    _flushPace.reset();
    // A cancel asked of the export just as it ended waits for its completion: it runs now.
    if (run->coordinator)
        run->coordinator->clearCancellation();
    _model.goBackState.accept(true);
    // Back to the options of the destination's tab, as the button's "Next" then says.
    _view.showSelectedDestinationTab();
    endRun(run);
    postCancelledDisplay(run->reader, run);
}

std::optional<fs::path> ConversionRunController::catalogURLFrom(const CatalogCreator* creator) {
    if (!creator)
        return std::nullopt;
    const auto& options = creator->options();
    if (options.catalogType == CatalogType::FileSystem)
        return fs::path(options.outputFolderPath) / options.outputName /
               localized("FoldersCatalogCreatorOptions.FolderName.Masters", "The name of the masters folder");
    return creator->openableURL();
}

std::optional<fs::path> ConversionRunController::runFolder() const {
    std::lock_guard lock(_mutex);
    return _destinationURL;
}
std::optional<fs::path> ConversionRunController::openableURL() const {
    std::lock_guard lock(_mutex);
    return _openableURL;
}
std::shared_ptr<CatalogCreatorResult> ConversionRunController::catalogCreatorResult() const {
    std::lock_guard lock(_mutex);
    return _catalogCreatorResult;
}
std::shared_ptr<ConversionCoordinator> ConversionRunController::coordinator() const {
    std::lock_guard lock(_mutex);
    return _coordinator;
}
std::shared_ptr<CatalogCreator> ConversionRunController::catalogCreator() const {
    std::lock_guard lock(_mutex);
    return _catalogCreator;
}

} // namespace quor
