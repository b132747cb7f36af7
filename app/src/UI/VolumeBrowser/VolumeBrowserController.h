#pragma once

// The browser screen without its widgets: the per-volume catalog lists and their merge, the
// filters, the conversion statuses, the catalog summaries, the page states, the table reload, the
// decisions of opening a catalog and of the row actions, and the deep scan. The Qt screen
// (Views/VolumeBrowserViewController) draws what this holds and forwards the user's actions here;
// tests drive it through a fake view.
//
// Threads: the controller lives on the main queue. Merges run on the serial "ProcessQueue",
// summaries on the serial "catalogInfoQueue", the deep scan on a queue of its own; their results
// come back to the main queue. The per-volume lists, the summary cache and the converted-copy
// statuses sit behind mutexes; the table reads snapshots. Closures that outlive a call hold the
// controller weakly.

#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/Ports/AlertPresenter.h"
#include "app/src/Ports/Workspace.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/VolumeBrowser/VolumeBrowserTypes.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/ReaderBase/CatalogBrowserQuery.h"
#include "core/Base/Logger.h"
#include "core/Reactive/Subjects.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor {

class ConversionHistoryManager;
class DeepScanFinds;
struct ConversionHistoryEvent;

// What the controller asks of the screen's widgets (main thread).
class VolumeBrowserView {
public:
    virtual ~VolumeBrowserView() = default;
    // The catalog table.
    virtual int numberOfRows() const = 0;
    virtual void reloadData() = 0;
    // Rows first…last appended at the end.
    virtual void insertRows(int first, int last) = 0;
    // Scrolls the table so that the row is in view (nothing when it is already).
    virtual void scrollRowToVisible(int row) = 0;
    virtual void removeAllRows() = 0;
    // The pages and the controls around them.
    virtual void selectPage(BrowserPage page) = 0;
    virtual void setSearchViewHidden(bool hidden) = 0;
    virtual void setIndexMarkerHidden(bool hidden) = 0;
    virtual void setSelectorHeight(int height) = 0;
    virtual void setNoCatalogText(const std::string& text) = 0;
    virtual void setScanAnimationRunning(bool running) = 0;
    virtual void setVolumeSubLabel(const std::string& volumeUUID, const std::string& text) = 0;
    virtual void highlightSelection() = 0;
    // The filter controls.
    virtual int formatFilterIndex() const = 0;
    virtual int statusFilterIndex() const = 0;
    virtual std::string searchText() const = 0;
};

// The hand-off of a catalog to the conversion screen.
struct CatalogHandOff {
    CatalogLocation location;
    bool didRequestACatalogAnalysis = false;
    CatalogType didSelectCatalogTypeDestination = CatalogType::Unknown;
    std::int64_t catalogToConvertEstimatedSize = 0;
    bool comingFromDrop = false;
};

// The services the controller uses; `standard()` gives the application's own.
struct VolumeBrowserServices {
    std::shared_ptr<Logger> logger;
    // The persistent catalog cache (by catalog identity).
    std::function<std::optional<CatalogAnalytics>(const std::string& identity)> catalogAnalytics;
    ConversionHistoryManager* history = nullptr;
    // What earlier deep scans found, listed again when their volume is browsed (none: forgotten).
    DeepScanFinds* deepScanFinds = nullptr;
    // A reader for a catalog path; throws CatalogError as the factory does.
    std::function<std::shared_ptr<CatalogHelper>(const std::string& path)> makeReader;
    std::function<bool(const std::filesystem::path& path)> fileExists;
    const CatalogTypeIOAllowing* importFormats = nullptr;
    std::shared_ptr<AlertPresenter> alerts;
    std::shared_ptr<Workspace> workspace;
    UserDefaults* defaults = nullptr;
    // The user's Pictures folder.
    std::function<std::filesystem::path()> picturesFolder;
    // Starts the search of a query (tests give a fake).
    std::function<std::shared_ptr<CatalogBrowserQuery>(const CatalogQuery& query)> makeBrowserQuery;
    // Spotlight batches: a batch closes after this long or at `batchCount` events.
    std::chrono::milliseconds batchInterval{2000};
    std::size_t batchCount = 5;

    static VolumeBrowserServices standard();
};

// Texts of one row (plain texts; the view styles them).
struct CatalogRowTexts {
    std::string name;
    // " (v 12.3)" or empty.
    std::string versionSuffix;
    // Without a summary: empty counts and the "no detail" text, or nothing at all.
    std::optional<std::int64_t> photoCount;
    std::optional<std::int64_t> videoCount;
    std::string noDetailText;
};

// What the table shows in one row: the texts and flags the row list fills its cell with.
struct CatalogRowConfiguration {
    explicit CatalogRowConfiguration(CatalogLocation location) : location(std::move(location)) {}
    CatalogLocation location;
    bool converted = false;
    std::optional<CatalogInfo> catalogInfo;
    CatalogInfoWarningStruct warning;
    // The converted row's counters; absent ones keep the previous text.
    std::optional<std::int64_t> masterCount, versionCount, videoCount, albumCount, faceCount;
    // The summary of this start is still to be read (an analysed row's stored summary has no
    // application version).
    bool wantsSummary = false;
    // Why the catalog library refuses the location (a library it does not read): the row says so and
    // offers nothing.
    std::optional<std::string> refusal;
};

// One destination group of a converted row.
struct ConversionButtonsState {
    bool submenuVisible = false;
    std::string toolTipTitle;
    std::string toolTipSubtitle;
};

class VolumeBrowserController : public std::enable_shared_from_this<VolumeBrowserController> {
public:
    static std::shared_ptr<VolumeBrowserController> create(VolumeBrowserServices services,
                                                           VolumeBrowserView* view);
    ~VolumeBrowserController();
    VolumeBrowserController(const VolumeBrowserController&) = delete;
    VolumeBrowserController& operator=(const VolumeBrowserController&) = delete;

    // Stops the deep scan and the summary reads, drops the search (the screen closes).
    void close();

    // The flags the bottom bar and the indicators follow.
    BehaviorRelay<bool> openApertureFromBottomBar{true};
    BehaviorRelay<bool> deepScanFromBottomBar{true};
    BehaviorRelay<bool> deepScanInProgress{false};
    BehaviorRelay<bool> spotlightScanInProgress{false};

    std::function<void(const CatalogHandOff&)> delegate;

    // --- Pages and reload
    void showWelcomeView();
    void showCatalogListView();
    void showScanInProgressView();
    void showNoCatalogView();
    // Schedules a table reload on the main queue.
    void reloadBrowserTableOnMain(bool force);
    // Marks a refresh: schedules one reload unless one is pending.
    void markRefresh();
    bool isFilterActive() const;
    std::vector<CatalogLocation> browserTableViewData() const;

    // --- Volume choice and discovery
    // A volume picked in the selector (none: the selection was cleared).
    void volumeSelected(const std::optional<CatalogVolume>& volume);
    // Reset of the three filter controls is the view's; this applies them.
    void setQuery(const CatalogQuery& query);
    std::optional<CatalogVolume> browsedVolume() const;
    void handleCatalogEvents(const std::vector<CatalogEvent>& batch);
    std::optional<VolumeContent> volumeContent(const std::string& volumeUUID) const;
    int spotlightTimeCount() const { return _spotlightTimeCount; }
    // Waits until the merges handed over so far are done (tests and benchmarks).
    void waitForMerges() const;

    // --- Filters
    std::vector<FileFormat> sortedSourceFormats() const;
    // The names of formats in the format filter, in their order: the name of the kind's catalogs
    // ("Capture One Catalog", "Capture One Session"), or the kind's name where two of the formats'
    // catalogs share a name (an Aperture library and a migrated one), else "<kind> Catalog".
    static std::vector<std::string> formatTitles(const std::vector<FileFormat>& formats);
    std::vector<CatalogType> selectedFormatTypes() const;
    std::vector<ProjectStatus> selectedProjectStatuses() const;
    void applyFilters(const std::optional<CatalogVolume>& volume);
    const std::optional<FilterStruct>& currentFilter() const { return _currentFilter; }
    void setCurrentFilter(std::optional<FilterStruct> filter) { _currentFilter = std::move(filter); }
    std::vector<CatalogLocation> filteredCatalogLocations(const std::vector<OrderedCatalogLocation>& list);
    ProjectStatus projectStatus(const CatalogLocation& location) const;
    // The converted-copy entry of a catalog path, once computed.
    std::optional<std::map<CatalogType, bool>> catalogGenerated(const std::string& path) const;
    // Waits until the converted-copy checks handed over so far are done.
    void waitForStatusChecks() const;

    // --- Summaries
    std::pair<AsyncCatalogAnalyserStatus, std::optional<CatalogInfo>>
    getCatalogInfo(const std::filesystem::path& url);
    using CatalogInfoCompletion =
        std::function<void(const std::optional<CatalogInfo>& info, bool failed, int rowId)>;
    void asyncGetCatalogInfo(const std::filesystem::path& url, int rowId, CatalogInfoCompletion completion);
    std::optional<CatalogInfo> cachedCatalogInfo(const std::filesystem::path& url) const;
    void waitForSummaries() const;
    std::optional<CatalogInfoWarningStruct> warningForPath(const std::string& path) const;
    void setWarningForPath(const std::string& path, const CatalogInfoWarningStruct& warning);

    // --- Rows
    std::optional<CatalogRowConfiguration> rowConfiguration(int row) const;
    CatalogRowTexts rowTexts(const CatalogLocation& location, const std::optional<CatalogInfo>& info,
                             CatalogInfoWarningStruct& warning, bool& cannotBeProcessed) const;
    // The name a row shows for the location: its summary's (read this start, else stored for a
    // converted catalog), else the name it was listed under without its extension.
    std::string shownName(const CatalogLocation& location) const;
    ConversionButtonsState conversionButtons(const CatalogLocation& location, CatalogType destination) const;
    void checkMinimumVersion(const CatalogInfo& info, CatalogInfoWarningStruct& warning,
                             bool& cannotBeProcessed) const;

    // --- Opening and actions
    std::optional<CatalogType> getCatalogType(const std::filesystem::path& url) const;
    bool openCatalogFrom(const std::filesystem::path& url, bool comingFromDrop);
    // The folder the open panel starts in.
    std::filesystem::path openPanelDirectory() const;
    void convertCurrentCatalog(const std::optional<CatalogLocation>& location, bool forAnalyse,
                               CatalogType destination);
    std::int64_t estimatedSize(const CatalogLocation& location) const;
    void revealCatalog(const std::optional<CatalogLocation>& location);
    // Shows the item in the file manager, or its path in an alert when nothing can.
    void showInFiles(const std::filesystem::path& url);
    void gotoConvertedCatalog(const std::optional<CatalogLocation>& location, CatalogType type);
    void openConvertedCatalog(const std::optional<CatalogLocation>& location, CatalogType type);
    void upgradeCatalog(const std::optional<CatalogInfo>& info,
                        const std::optional<CatalogLocation>& location);
    void triggerAction(BrowseActionDescriptor action, CatalogType subject,
                       const std::optional<CatalogLocation>& location,
                       const std::optional<CatalogInfo>& info);
    // True when the selection may change (no scan, or the user stopped it).
    bool confirmStopOfDeepScan();

    // --- Deep scan
    void scanVolume(const std::optional<CatalogVolume>& selected);
    // Where the scan of a volume starts (its mount point here; the home folder for the root volume).
    static std::filesystem::path scanRoot(const CatalogVolume& volume);

    const VolumeBrowserServices& services() const { return _services; }

private:
    VolumeBrowserController(VolumeBrowserServices services, VolumeBrowserView* view);
    void processQuery(const CatalogQuery& query);
    void mergeCatalogEvents(const std::vector<CatalogEvent>& batch);
    void performReload(bool force);
    // Scrolls the table so that the rows from `firstAppended` on that the deep scan in progress found
    // are in view, with the first row it added when they do not all fit.
    void revealDeepScanFinds(int firstAppended);
    void showNoCatalogMessage();
    std::optional<ConversionHistoryEvent> historyEvent(const CatalogLocation& location) const;
    std::optional<std::map<CatalogType, bool>> computeConvertedCopies(const CatalogLocation& location) const;
    std::filesystem::path keyURL() const;
    // Why the catalog library refuses what is at `url`, when it says more than "not a catalog" (a
    // library of an application it does not read); the reader made on the way is dropped unloaded.
    std::optional<std::string> refusalReason(const std::filesystem::path& url) const;
    // The alert of a location that is no catalog to open: the catalog library's reason when it gives
    // one, else the application's own message. Always false.
    bool refuseToOpen(const std::filesystem::path& url);
    // Lists again what earlier deep scans found on the volume and is still there.
    void restoreDeepScanFinds(const CatalogVolume& volume);
    void alert(const std::string& titleKey, const char* titleComment, const std::string& messageKey,
               const char* messageComment);
    std::weak_ptr<VolumeBrowserController> weak() { return weak_from_this(); }

    VolumeBrowserServices _services;
    VolumeBrowserView* _view;
    DispatchQueue _processQueue{"ProcessQueue"};
    DispatchQueue _catalogInfoQueue{"catalogInfoQueue"};
    DispatchQueue _statusQueue{"convertedCopyQueue"};
    DispatchQueue _deepScanQueue{"deepScanQueue"};

    std::optional<FilterStruct> _currentFilter;
    std::vector<CatalogLocation> _browserTableViewData;
    std::atomic<bool> _refreshNeeded{false};
    int _spotlightTimeCount = 0;

    // The search in force; events of a replaced search are dropped by generation.
    std::shared_ptr<CatalogBrowserQuery> _cb;
    std::uint64_t _searchGeneration = 0;
    Disposable _searchSubscription;
    Disposable _noCatalogSubscription;

    struct GuardedContent {
        VolumeContent content;
        std::set<std::string> signatures;
        bool hasUnsignedEntry = false;
    };
    mutable std::mutex _contentMutex; // guards _volumeContentCache, _browsedVolume
    std::map<std::string, GuardedContent> _volumeContentCache;
    std::optional<CatalogVolume> _browsedVolume;

    mutable std::mutex _statusMutex; // guards _catalogGenerated, _checkedWithoutEntry
    std::unordered_map<std::string, std::map<CatalogType, bool>> _catalogGenerated;
    std::unordered_set<std::string> _checkedWithoutEntry;
    std::atomic<bool> _statusPassPending{false};

    mutable std::mutex _infoMutex; // guards the summary caches and the warnings
    std::map<std::string, CatalogInfo> _catalogInfoCache;
    std::set<std::string> _catalogInfoCalculationInProgressSet;
    std::set<std::string> _unreadableCatalogs;
    std::map<std::string, CatalogInfoWarningStruct> _hasWarningForURL;

    std::map<std::string, std::filesystem::path> _lastOpenCatalogDirectories;
    std::atomic<bool> _deepScanFlag{false};
    // What the deep scan in progress found (main queue). Its finds that the table did not list yet are
    // appended below the rows in view: the table is scrolled to them as they come, keeping the first
    // of them (`_firstRevealedFind`) in view when they do not all fit.
    std::set<std::filesystem::path> _deepScanFoundPaths;
    bool _revealingDeepScanFinds = false;
    std::optional<std::filesystem::path> _firstRevealedFind;
    std::atomic<bool> _closed{false};
};

} // namespace quor
