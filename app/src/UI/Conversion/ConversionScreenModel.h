#pragma once

// The conversion screen without its widgets: the state of the screen, the hand-over of a catalog, its
// loading in the background with the catalog cache, the summary and estimate texts, and the loading
// look, all told to a passive `ConversionView`. Work that the screen does "on the main queue" is
// posted to DispatchQueue::main(); the view is only ever called from there.
//
// Each load carries a generation. The results of a load that a newer one has replaced are dropped on
// the main queue and its reader is unloaded, so a slow load of one catalog never fills the screen of
// the next. The summary reaches the view before the cache entry is written: the background step
// waits for the main queue to have shown it.
//
// Made with std::make_shared (its posted blocks hold it weakly). A load in progress keeps the model
// alive; a view that goes first detaches itself, and what is still posted then leaves it alone.

#include "app/src/UI/Conversion/ConversionScreenTypes.h"
#include "app/src/UI/Conversion/ConversionView.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "core/Base/Date.h"
#include "core/Base/Logger.h"
#include "core/Geometry/Size.h"
#include "core/Reactive/Disposable.h"
#include "core/Reactive/Subjects.h"
#include "core/Types/CountOnDate.h"
#include "platform/Volumes/VolumeProvider.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// Whether a loading error says the catalog file is damaged (no database, or a malformed one).
bool isDamagedCatalogError(std::exception_ptr error);

class CatalogCacheDatabase;
class UserDefaults;

// What one load shares between its steps. The background step writes it, then the main queue reads
// and fills it while showing the summary, then the background step reads it for the cache; the steps
// hand it on through the main queue and a promise, never at the same time.
struct CatalogLoadContext {
    std::uint64_t generation = 0;
    // The catalog as it was handed over when the load began.
    std::optional<CatalogLocation> location;
    std::optional<CatalogInfo> catalogInfo;
    std::vector<CountOnDate> countOnDates;
    std::uint64_t masterFilesSize = 0;
    std::uint64_t videoFilesSize = 0;
    bool needsCacheUpdate = true;
    // The cache had an entry: its signature is compared before the summary is shown.
    bool hadCacheEntry = false;
    std::string signatureHash;
    std::string cachedSignature;
    // The reader this load opened; it becomes the screen's reader when the summary is shown.
    std::shared_ptr<CatalogHelper> reader;
    // What the reader told of its files and timeline, read in the background with the summary so the
    // main queue never waits on the catalog: none when the reader has no such capability.
    std::optional<CatalogFileSize> readerMasterSize;
    std::optional<CatalogFileSize> readerVideoSize;
    std::optional<std::vector<CountOnDate>> readerCountOnDates;
};

// The bytes a run can copy of a catalog: the files of its masters and videos that lie on this
// machine, each counted by its size here, as the catalog keeps it (referenced where it lies, or inside
// its own library). A file that is not here is never copied, whatever size the catalog records for
// it; both files of a raw + JPEG pair are. No masters when the reader has none.
//
// Read in the same pass, the first and the last capture date of the masters and videos, the dates the
// writers write (a date the date rule refuses is left out): none when the catalog lists none with its
// files (a folder reader reads them from the files only when it converts them).
struct CopyableFilesSize {
    std::optional<CatalogFileSize> masters;
    CatalogFileSize videos;
    std::optional<Date> firstCaptureDate;
    std::optional<Date> lastCaptureDate;
};
CopyableFilesSize copyableFilesSize(CatalogHelper& reader,
                                    const VolumeProvider& provider = VolumeProvider::system());

// The services the conversion screen uses; each empty one is the application's own.
struct ConversionScreenServices {
    CatalogCacheDatabase* cache = nullptr;
    UserDefaults* defaults = nullptr;
    std::shared_ptr<Logger> logger;
    std::function<std::shared_ptr<CatalogHelper>(const std::string& path, const CatalogHelperConfiguration&)>
        makeReader;
    std::function<Date()> now;
};

class ConversionScreenModel : public std::enable_shared_from_this<ConversionScreenModel> {
public:
    using ReaderMaker = std::function<std::shared_ptr<CatalogHelper>(const std::string& path,
                                                                     const CatalogHelperConfiguration&)>;

    using Services = ConversionScreenServices;

    explicit ConversionScreenModel(ConversionView& view, Services services = {});
    ~ConversionScreenModel();
    ConversionScreenModel(const ConversionScreenModel&) = delete;
    ConversionScreenModel& operator=(const ConversionScreenModel&) = delete;

    // --- The screen's state -------------------------------------------------------------------
    ConversionViewMode displayMode = ConversionViewMode::AnalysisOnly;
    // Called when the user leaves the screen.
    std::function<void()> completionHandler;
    std::shared_ptr<CatalogHelper> acHelper;
    std::optional<std::filesystem::path> destinationURL;
    std::int64_t catalogToConvertEstimatedSize = 0;
    bool containedViewHasScroller = false;
    BehaviorRelay<CatalogType> catalogTypeDestinationObs{CatalogType::Lightroom};
    CatalogType catalogTypeDestination = CatalogType::Unknown;
    CatalogType sourceCatalogType = CatalogType::Unknown;
    std::string currentTabSelected;
    Size destinationTabButtonSize;
    BehaviorRelay<PreliminaryChecksStatus> preliminariesChecker{PreliminaryChecksStatus::unset};
    std::optional<CatalogFileSize> masterCatalogFileSize;
    std::optional<CatalogFileSize> videosCatalogFileSize;
    std::int64_t versionsCount = 0;
    // The videos' versions of the summary, which a run writes beside the photos' (versionsCount).
    std::int64_t videoVersionsCount = 0;
    // The duration of the estimate last shown, at the assumed pace (before this machine's factor),
    // the bytes it copies, the files they are (for the room they take on the destination's disk), the
    // room its catalog takes beside them (catalogRoomBytes) and what its journal takes more while it
    // is written (catalogJournalBytes); nothing while no estimate is shown.
    std::optional<double> assumedPaceSeconds;
    std::optional<std::int64_t> estimatedCopyBytes;
    std::optional<FileRoomTally> estimatedCopyFiles;
    std::optional<std::int64_t> estimatedCatalogBytes;
    std::optional<std::int64_t> estimatedJournalBytes;
    // The files the run writes beside its copies and its catalog's database (besideFilesOf).
    std::optional<FileRoomTally> estimatedBesideFiles;
    bool inputCatalogIsComingFromADrop = false;
    std::optional<CatalogLocation> location;
    BehaviorRelay<ConversionState> idleState{ConversionState::idle};
    BehaviorRelay<bool> goBackState{true};
    // Subscriptions that live as long as the screen.
    DisposeBag disposeBag;

    BottomViewType currentBottomViewType() const { return _currentBottomViewType; }
    // The view is going (main thread): nothing is shown on it any more.
    void detachView() { _viewAttached = false; }
    // Whether the loading look of the catalog being handed over is the animated one.
    bool usesAnimatedLoading() const;

    // --- Set-up and hand-over -----------------------------------------------------------------
    // Placeholders and the first loading look; nothing while the view is not loaded.
    void updateLoadingAppearance(bool viewLoaded = true);
    // Stores the drop flag and the location, rebuilds the dropped icon, starts loading, then applies
    // the display mode.
    void setCatalogToConvert(const std::optional<CatalogLocation>& location, ConversionViewMode mode,
                             bool comingFromDrop);
    void applyDisplayMode();

    // --- Loading --------------------------------------------------------------------------------
    void prepare();
    CatalogHelperConfiguration catalogHelperConfiguration() const;
    // Loads whose background steps have not finished yet (the cache write included).
    int loadsInFlight() const { return _loadsInFlight->load(); }

    // --- Views of the screen ----------------------------------------------------------------------
    void showBottomView(BottomViewType type);
    void showLoadingError(std::exception_ptr error);
    void setConvertButtonEnabled(bool enabled);
    // The summary of a load, on the main queue.
    void showCatalogSummary(const CatalogInfo& info, CatalogLoadContext& context);
    void updateEstimatedSizeFor(const CatalogFileSize& masterSize, const CatalogFileSize& videoSize,
                                std::int64_t versionCount);
    // The estimate again, when both size records are known.
    void refreshEstimatedSize();
    // A run into `destination` estimated at `estimatedSeconds` at the assumed pace took `tookSeconds`:
    // later estimates of that destination are made at this machine's pace (ConversionSpeed.h).
    void recordFinishedRun(CatalogType destination, double estimatedSeconds, double tookSeconds);
    // A run's finish wrote `bytes` to the disk `diskKey` in `seconds`: later estimates of runs onto
    // that disk count their own finish at that speed.
    void recordFlush(const std::string& diskKey, std::uint64_t bytes, double seconds);
    // The disk `folder` lies on, as the speed of its finishes is kept (conversion_speed::diskKeyOf).
    const std::string& diskKeyOf(const std::optional<std::filesystem::path>& folder);
    // What earlier finishes measured of writing to the disk of `folder` (bytes a second); none for a
    // disk none has written to.
    std::optional<double> diskWriteSpeedOf(const std::optional<std::filesystem::path>& folder);
    // The seconds the finish of a run writing `bytes` into `folder` takes at that speed; 0 without it.
    double finishSeconds(const std::optional<std::filesystem::path>& folder, std::uint64_t bytes);
    // Follows the destination requested in `catalogTypeDestinationObs` (its current value first) with
    // `destinationTypeChanged`, for the life of the screen.
    void observeDestinationChoice();
    // A destination was chosen: the estimate is computed for it.
    void destinationTypeChanged(CatalogType destination);
    // A settings pane bound its option set: the estimate follows the set's copy, embed and video
    // choices (each replays its value at once). A later binding replaces these subscriptions.
    void optionsDidBind(CatalogType destination, CatalogType source);

    // --- Actions ----------------------------------------------------------------------------------
    void enableConversionAction();
    void backIfErrorAction();

    // The look of the convert button for a run state (its enabled look already decided).
    ConvertButtonLook convertButtonLook(ConversionState state) const;

private:
    void beginLoadingAppearance();
    void endLoadingAppearance();
    void postToMain(std::function<void(ConversionScreenModel&)> block);
    void subscribeIdleStateObserver();
    void resetScreen();
    void runLoad(std::shared_ptr<CatalogLoadContext> context);
    // The reader-opening step; none when the load ends without summary.
    std::optional<CatalogInfo> openReader(CatalogLoadContext& context);
    // The reader's signature hash; a change from the cached one calls for a new entry.
    void compareSignature(CatalogLoadContext& context);
    void completeLoad(const std::shared_ptr<CatalogLoadContext>& context, CatalogInfo info);
    // After the summary, on the load's thread: the bytes a run can copy, looked for file by file, and
    // the estimate made of them on the main queue. False when the main queue dropped the block.
    bool showCopyableSizes(const std::shared_ptr<CatalogLoadContext>& context);
    void failLoad(const std::shared_ptr<CatalogLoadContext>& context, std::exception_ptr error);
    bool isCurrent(const CatalogLoadContext& context) const;
    // The summary shows the range of the dates the run writes, once they were read (main queue).
    void showWrittenDateRange(const CopyableFilesSize& sizes);

    ConversionView& _view;
    bool _viewAttached = true;
    Services _services;
    // The summary last shown; none while the screen shows none.
    std::optional<CatalogSummaryDisplay> _shownSummary;
    BottomViewType _currentBottomViewType = BottomViewType::BottomViewOptions;
    std::uint64_t _generation = 0;
    Disposable _idleStateSubscription;
    std::vector<Disposable> _optionSubscriptions;
    std::shared_ptr<std::atomic<int>> _loadsInFlight = std::make_shared<std::atomic<int>>(0);
    // The disk of the folder last asked of diskKeyOf (main thread): the mount table is read once per
    // folder.
    std::optional<std::filesystem::path> _diskKeyFolder;
    std::string _diskKey;
};

// Decimal digits grouped by threes with a space between the groups ("1 000", "-12 345").
std::string spaceGroupedNumber(std::int64_t value);
// A duration in days, hours, minutes and seconds, abbreviated, units of zero left out ("5m 14s",
// "1h 2m 5s", "0s").
std::string abbreviatedDuration(double seconds);
// Bytes to write and seconds it takes, for a catalog's file sizes and the destination's options, and
// the files it copies, for the room they take (those the sizes tallied one by one).
struct ConversionEstimate {
    std::int64_t bytes = 0;
    double seconds = 0;
    FileRoomTally files;
};
ConversionEstimate estimateConversion(const CatalogFileSize& masterSize, const CatalogFileSize& videoSize,
                                      std::int64_t versionCount, bool copyReferencedFiles, bool ignoreVideos,
                                      Logger* logger = nullptr);

} // namespace quor
