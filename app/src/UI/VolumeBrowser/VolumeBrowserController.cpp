/*
 * Finds photo catalogs on the chosen volume and turns them into table rows, row texts, summaries
 * and hand-offs for analysis or conversion. Choosing a volume runs applyFilters, which builds a
 * query; processQuery starts the search, whose batched events are merged into a per-volume cache
 * on _processQueue and then drawn on the main queue by performReload. A deep scan walks the
 * folders on a queue of its own and feeds its finds into the same merge. Summaries and
 * converted-copy checks have further queues, and the caches they share with the main thread are
 * guarded by _contentMutex, _statusMutex and _infoMutex. Queued blocks reach the controller
 * through a weak reference, and batches of an ended search are recognised by their
 * _searchGeneration and dropped.
 */
#include "app/src/UI/VolumeBrowser/VolumeBrowserController.h"

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/Ports/OpeningFailedAlert.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/VolumeBrowser/DeepScan.h"
#include "app/src/UI/VolumeBrowser/DeepScanFinds.h"
#include "app/src/UI/VolumeBrowser/UnpackedTakeout.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "core/Localization/Localized.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

namespace quor {

namespace fs = std::filesystem;

namespace project_status {

// Accepts 1 to 3 and gives nothing for the rest, such as 0 or 4. The range is tested before the
// cast, because static_cast alone would let through a value that no status stands for. A new
// status needs both this bound and allCases() changed.
std::optional<ProjectStatus> fromRawValue(std::int64_t rawValue) {
    if (rawValue < 1 || rawValue > 3)
        return std::nullopt;
    return static_cast<ProjectStatus>(rawValue);
}

// Built once, on the first call, and returned by reference, so callers may keep the reference.
// selectedProjectStatuses() uses it as the meaning of "no status chosen".
const std::vector<ProjectStatus>& allCases() {
    static const std::vector<ProjectStatus> cases = {ProjectStatus::Converted, ProjectStatus::ToBeConverted,
                                                     ProjectStatus::ToUpgrade};
    return cases;
}

} // namespace project_status

namespace {

// The taller height serves the welcome and the "no catalog" pages, the lower one the catalog list.
constexpr int kWelcomeSelectorHeight = 198;
constexpr int kListSelectorHeight = 163;

// The key of the summary cache and of the unreadable set: the URL's absolute text.
std::string absoluteKey(const fs::path& url) {
    return fileURLText(url);
}

// The key of the in-progress set, the warnings and the converted copies: the URL's path.
std::string pathKey(const fs::path& url) {
    // Has to stay the same text as url.native(): filteredCatalogLocations() fills
    // _catalogGenerated under native(), while projectStatus() looks entries up under this key.
    return url.string();
}

// Works byte by byte, so "ABC" becomes "abc" but a letter of several UTF-8 bytes is not folded as
// a letter. The unsigned char parameter matters, since std::tolower is undefined for negative
// values.
std::string lowerCased(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// A name without its last extension ("Trip.2021.lrcat" → "Trip.2021"; a leading dot is no
// extension).
std::string deletingPathExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

// The text after the last "." of the path's name; empty without one (a leading dot is no extension).
std::string nameExtension(const fs::path& url) {
    // A path that ends in a slash has an empty filename and therefore no extension either.
    const std::string name = url.filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// The kind the browser lists a catalog at `path` under: both Photos layouts share the extension, and
// the library's own version file tells them apart, as it does for the search and the factory (a
// library whose version cannot be read keeps the extension's kind).
CatalogType listedKind(CatalogType kind, const fs::path& path) {
    // The disk is read for NewApplePhotos alone; other kinds come back unchanged at once. A
    // version that matches no known layout also keeps the given kind.
    if (kind == CatalogType::NewApplePhotos)
        if (const auto version = CatalogHelperFactory::photosLibrarySchemaVersion(path))
            if (const auto layout = CatalogHelperFactory::photosLibraryKind(*version))
                return *layout;
    return kind;
}

// Decodes the whole text or nothing: "My%20Trip" becomes "My Trip", while "50% off%20" comes back
// untouched, since "% o" is no valid escape.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%') {
            // Two more characters are needed after the "%". In "%41" the test is 2 >= 3 and
            // decoding goes on to "A"; in "%4" it is 2 >= 2 and the text is returned as it came.
            if (index + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[index + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[index + 2])))
                return text; // does not decode: the name stays as it is
            decoded += static_cast<char>(std::strtol(text.substr(index + 1, 2).c_str(), nullptr, 16));
            // Together with the loop's own increment this passes the three characters of the
            // escape.
            index += 2;
        } else {
            decoded += text[index];
        }
    }
    return decoded;
}

// Falls back on the unformatted pattern when formatText() gives nothing, so the caller has a text
// to show in either case.
std::string format(const std::string& pattern, const std::vector<FormatArgument>& arguments) {
    auto text = formatText(pattern, arguments);
    return text ? *text : pattern;
}

// Gives the day in the local time zone. The fifth comes out of strftime as "Mar  5, 2021" and is
// returned as "Mar 5, 2021"; "Mar 15, 2021" has no double space and stays.
std::string mediumDate(const Date& date) {
    const std::time_t seconds = static_cast<std::time_t>(date.timeIntervalSince1970());
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%b %e, %Y", &local);
    std::string text(buffer);
    // "%e" pads single-digit days with a space.
    if (auto doubled = text.find("  "); doubled != std::string::npos)
        text.erase(doubled, 1);
    return text;
}

// Batches the events of a search: a batch closes every `interval` or as soon as it holds `count`
// events; a window without events gives an empty batch. Batches, the error and the completion
// reach `deliver` on the main queue.
class EventBatcher : public std::enable_shared_from_this<EventBatcher> {
public:
    using Deliver = std::function<void(std::optional<std::vector<CatalogEvent>> batch,
                                       std::optional<std::exception_ptr> error, bool completed)>;
    // The batcher has to be owned by a shared_ptr before start() is called: its timers hold
    // weak_from_this(), which is empty without an owner, and no window would then close by time.
    EventBatcher(std::chrono::milliseconds interval, std::size_t count, Deliver deliver)
        : _interval(interval), _count(count), _deliver(std::move(deliver)) {}

    void start() { scheduleWindow(); }
    void add(const CatalogEvent& event) {
        std::vector<CatalogEvent> full;
        {
            // The events are taken out under the lock but sent after it. scheduleWindow() locks
            // the same mutex, which is not recursive, so calling it from inside this block would
            // deadlock.
            std::lock_guard lock(_mutex);
            if (_ended)
                return;
            _pending.push_back(event);
            if (_pending.size() < _count)
                return;
            full.swap(_pending);
            // Makes the timer of the filled window void. If the count is reached in window 4, the
            // number becomes 5, and the timer that still carries 4 returns without sending. The
            // new window then gets its full interval.
            ++_window;
        }
        send(std::move(full));
        scheduleWindow();
    }
    // The first call ends the batcher; later calls and later events are ignored. Events still
    // waiting are sent ahead of the closing message, so the receiver gets the last finds before it
    // hears of the end.
    void finish(std::optional<std::exception_ptr> error) {
        std::vector<CatalogEvent> rest;
        {
            std::lock_guard lock(_mutex);
            if (_ended)
                return;
            _ended = true;
            rest.swap(_pending);
        }
        if (!rest.empty())
            send(std::move(rest));
        // One closing message for both outcomes: with an error the completed flag is false,
        // without one it is true. The batch is left empty, which is how the receiver tells it from
        // an ordinary delivery.
        DispatchQueue::main().async(
            [deliver = _deliver, error] { deliver(std::nullopt, error, !error.has_value()); });
    }
    // Drops the waiting events and sends no closing message. A batch already posted to the main
    // queue still arrives, and processQuery() discards it by its generation.
    void cancel() {
        std::lock_guard lock(_mutex);
        _ended = true;
    }

private:
    void send(std::vector<CatalogEvent> batch) {
        // The function is copied into the block, so the delivery does not depend on the batcher
        // still being there.
        DispatchQueue::main().async(
            [deliver = _deliver, batch = std::move(batch)] { deliver(batch, {}, false); });
    }
    void scheduleWindow() {
        std::uint64_t window;
        {
            std::lock_guard lock(_mutex);
            window = _window;
        }
        // The weak reference keeps a running timer from prolonging the batcher's life, and the
        // window number tells the timer later whether its window is still the open one.
        _timerQueue.asyncAfter(_interval, [weak = weak_from_this(), window] {
            auto self = weak.lock();
            if (!self)
                return;
            std::vector<CatalogEvent> batch;
            {
                std::lock_guard lock(self->_mutex);
                if (self->_ended || self->_window != window)
                    return;
                batch.swap(self->_pending);
                ++self->_window;
            }
            // Goes out even when empty: handleCatalogEvents() counts empty batches to notice that
            // a search has gone quiet.
            self->send(std::move(batch));
            self->scheduleWindow();
        });
    }

    std::chrono::milliseconds _interval;
    std::size_t _count;
    Deliver _deliver;
    DispatchQueue _timerQueue{"catalogEventBatching"};
    std::mutex _mutex;
    std::vector<CatalogEvent> _pending;
    std::uint64_t _window = 0;
    bool _ended = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Services

VolumeBrowserServices VolumeBrowserServices::standard() {
    // Fills in the services the application normally uses. Alerts, user defaults and the workspace
    // are left as the structure has them, and the controller tests each for null before using it.
    VolumeBrowserServices services;
    services.logger = applicationLogger();
    services.catalogAnalytics = [](const std::string& identity) {
        return CatalogCacheDatabase::shared().catalogAnalytics(identity);
    };
    services.history = &ConversionHistoryManager::shared();
    services.deepScanFinds = &DeepScanFinds::shared();
    services.makeReader = [](const std::string& path) {
        return CatalogHelperFactory::getCatalogHelper(path, CatalogHelperConfiguration());
    };
    services.fileExists = [](const fs::path& path) {
        std::error_code error;
        // symlink_status() does not follow a link, so a link counts as existing even when its
        // target is gone. A path that cannot be examined counts as missing.
        return fs::exists(fs::symlink_status(path, error)) && !error;
    };
    services.importFormats = &BrontavelCatalogTypeImportHelper::shared();
    services.picturesFolder = [] {
        // getenv() gives null when HOME is not set, and a path cannot be built from null.
        const char* home = std::getenv("HOME");
        return fs::path(home ? home : "/");
    };
    services.makeBrowserQuery = [](const CatalogQuery& query) {
        // For the root volume the search starts at the folder scanRoot() gives, normally the home
        // folder, while the query itself still names the volume.
        if (query.volume.volumeURL() == "/")
            return CatalogBrowserQuery::create(query, VolumeBrowserController::scanRoot(query.volume));
        return CatalogBrowserQuery::create(query);
    };
    return services;
}

// ---------------------------------------------------------------------------------------------------
// Life

std::shared_ptr<VolumeBrowserController> VolumeBrowserController::create(VolumeBrowserServices services,
                                                                         VolumeBrowserView* view) {
    // The controller has to live in a shared_ptr from the start, because the blocks it queues find
    // it again through a weak reference.
    return std::shared_ptr<VolumeBrowserController>(new VolumeBrowserController(std::move(services), view));
}

VolumeBrowserController::VolumeBrowserController(VolumeBrowserServices services, VolumeBrowserView* view)
    : _services(std::move(services)), _view(view) {
    // Replacing a null logger here lets the rest of the class log without testing for one.
    if (!_services.logger)
        _services.logger = applicationLogger();
}

VolumeBrowserController::~VolumeBrowserController() {
    close();
}

// Ends the running work. _closed makes queued reloads, deep-scan finds and summary requests return
// early, the cleared _deepScanFlag ends the folder walk, and disposing the subscriptions cuts off
// further events. The destructor calls it again after an explicit close, so each step has to bear
// being repeated.
void VolumeBrowserController::close() {
    _closed = true;
    _deepScanFlag = false;
    _searchSubscription.dispose();
    _noCatalogSubscription.dispose();
    if (_cb)
        _cb->stop();
}

// ---------------------------------------------------------------------------------------------------
// Pages

void VolumeBrowserController::showWelcomeView() {
    // Without a volume there is nothing to filter or to scan, so the search view and the index
    // marker are hidden and both bottom-bar relays go to false.
    _view->setSearchViewHidden(true);
    _view->setSelectorHeight(kWelcomeSelectorHeight);
    _view->setIndexMarkerHidden(true);
    _view->selectPage(BrowserPage::welcome);
    deepScanFromBottomBar.accept(false);
    openApertureFromBottomBar.accept(false);
}

void VolumeBrowserController::showCatalogListView() {
    _view->setSearchViewHidden(false);
    _view->selectPage(BrowserPage::catalogList);
    _view->setIndexMarkerHidden(false);
    _view->setSelectorHeight(kListSelectorHeight);
    openApertureFromBottomBar.accept(true);
    // The quick search finds catalog files only: a deep scan, which also finds unpacked takeouts, is
    // offered under every list.
    deepScanFromBottomBar.accept(true);
}

void VolumeBrowserController::showScanInProgressView() {
    // Posted rather than done at once, so the page changes after the caller's current block has
    // finished. showNoCatalogView() relies on this order when it posts its message.
    DispatchQueue::main().async([weak = weak()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->_view->setScanAnimationRunning(true);
        self->_view->selectPage(BrowserPage::scanning);
        // An active filter can be the reason for an empty table, so its controls stay reachable;
        // without a filter they are hidden while the scanning page is shown.
        self->_view->setSearchViewHidden(!self->isFilterActive());
    });
}

// Shows the scanning page or the "no catalogs" message, following spotlightScanInProgress.
// performReload() sets that to true just before the call, so the first value brings up the
// scanning page. When the next value is false, the message appears if the table is still empty.
void VolumeBrowserController::showNoCatalogView() {
    _view->setSearchViewHidden(false);
    _view->setIndexMarkerHidden(false);
    _view->setSelectorHeight(kWelcomeSelectorHeight);
    // The current value and the next one.
    auto seen = std::make_shared<int>(0);
    // Replaces the handler left by an earlier empty reload; with two of them, each would switch
    // pages on its own count.
    _noCatalogSubscription.dispose();
    _noCatalogSubscription =
        spotlightScanInProgress.asObservable().subscribe([weak = weak(), seen](bool running) {
            auto self = weak.lock();
            // After two values the handler stays subscribed but does nothing. The counter is
            // shared, so copies of the handler count together.
            if (!self || *seen >= 2)
                return;
            ++*seen;
            QUOR_LOG_DEBUG(self->_services.logger, "spotlightScanInProgress onNext => {}",
                           running ? "true" : "false");
            if (running) {
                self->showScanInProgressView();
            } else {
                // The message is posted because the switch to the scanning page was posted too: on
                // the main queue it then comes after that switch. A direct call could be
                // overwritten by a scanning page still waiting in the queue.
                if (self->_view->numberOfRows() == 0)
                    DispatchQueue::main().async([weak] {
                        if (auto strong = weak.lock())
                            strong->showNoCatalogMessage();
                    });
                self->_view->setScanAnimationRunning(false);
            }
            if (*seen == 2)
                QUOR_LOG_DEBUG(self->_services.logger, "Completed Variable spotlightScanInProgress");
        });
}

void VolumeBrowserController::showNoCatalogMessage() {
    // Names the volume when one is browsed, and uses the general sentence otherwise.
    if (auto volume = browsedVolume())
        _view->setNoCatalogText(
            format(localized("VolumeBrowser.Message.NoCatalogsOnNamedVolume",
                             "Message printed when no catalogs are found on the named volume.  "
                             "Takes 1 %@ parameter"),
                   {volume->localizedName()}));
    else
        _view->setNoCatalogText(localized("VolumeBrowser.Message.NoCatalogsOnVolume",
                                          "Message printed when no catalogs are found on the volume."));
    _view->selectPage(BrowserPage::noCatalog);
    openApertureFromBottomBar.accept(false);
    deepScanFromBottomBar.accept(false);
}

bool VolumeBrowserController::isFilterActive() const {
    // Index 0 is the unfiltered entry of either pop-up, so a different index or a non-empty search
    // text counts as a filter.
    return _view->statusFilterIndex() != 0 || _view->formatFilterIndex() != 0 || !_view->searchText().empty();
}

std::vector<CatalogLocation> VolumeBrowserController::browserTableViewData() const {
    return _browserTableViewData;
}

// Joins many requests into one reload. exchange() returns the old value, so the first caller posts
// a reload, and callers after it do nothing until performReload() clears the flag. Three merges
// that finish before the main queue gets to the reload cause one reload, not three.
void VolumeBrowserController::markRefresh() {
    if (!_refreshNeeded.exchange(true))
        reloadBrowserTableOnMain(false);
}

// May be called from a worker, since the work is posted to the main queue. Even when called there,
// the reload runs after the caller's current block, and not at all once the screen is closed.
void VolumeBrowserController::reloadBrowserTableOnMain(bool force) {
    DispatchQueue::main().async([weak = weak(), force] {
        if (auto self = weak.lock(); self && !self->_closed)
            self->performReload(force);
    });
}

// Runs on the main queue: recomputes the rows from the cache, tells the view which were added,
// chooses the page, and finally compares with the cache again in case it changed meanwhile.
void VolumeBrowserController::performReload(bool force) {
    if (force) {
        // The screen is shown again: catalogs analysed or converted meanwhile are looked up anew, and
        // so are those converted before (into another kind since, perhaps).
        std::lock_guard lock(_statusMutex);
        // A path missing from both containers counts as unknown, so the filter pass below queues a
        // fresh lookup for it.
        _checkedWithoutEntry.clear();
        _catalogGenerated.clear();
    }
    // Without a volume this recomputes the rows and nothing more; passing one would start a new
    // search with each reload.
    applyFilters(std::nullopt);
    const int n = static_cast<int>(_browserTableViewData.size());
    if (n == 0) {
        _view->reloadData();
    } else {
        const int r = _view->numberOfRows();
        if (r < n) {
            // With 3 rows shown and 5 to show, rows 3 and 4 are inserted and the rows already
            // there are not redrawn. The old count, 3, is also where revealDeepScanFinds() starts
            // looking.
            _view->insertRows(r, n - 1);
            revealDeepScanFinds(r);
        } else if (force) {
            _view->reloadData();
        }
    }

    std::string key;
    const auto volume = browsedVolume();
    if (!volume) {
        showWelcomeView();
        _view->highlightSelection();
    } else {
        key = volume->volumeUUID();
        if (n == 0) {
            // Set before showNoCatalogView() subscribes, so the first value its handler sees is
            // true and the scanning page comes up instead of the message.
            spotlightScanInProgress.accept(true);
            showNoCatalogView();
        } else {
            showCatalogListView();
            _view->setVolumeSubLabel(key,
                                     format(localizedPlural("%d catalogs found", static_cast<std::int64_t>(n),
                                                            "Handled with a stringDict to handle plurals"),
                                            {static_cast<std::int64_t>(n)}));
        }
    }

    // Settle the pending flag: one count for both sides, the same filter.
    std::vector<OrderedCatalogLocation> list;
    {
        // The list is copied under the lock and filtered after it, so a merge on the worker queue
        // does not have to wait for the filter.
        std::lock_guard lock(_contentMutex);
        if (auto found = _volumeContentCache.find(key); found != _volumeContentCache.end())
            list = found->second.content.arrayControllerCache;
    }
    if (list.empty()) {
        // An empty list has nothing to compare. The flag still has to be cleared, or markRefresh()
        // would take a reload for pending and later finds would not be drawn.
        _refreshNeeded = false;
        return;
    }
    // Both sides are counted by the same filter, so the counts differ only when the list changed
    // since this reload began; a reload follows only then.
    const int expected = _currentFilter ? static_cast<int>(filteredCatalogLocations(list).size())
                                        : static_cast<int>(list.size());
    // If 10 rows were computed and the cache now gives 12 under the same filter, the flag stays
    // set and another reload is posted. Merges in between add no further one, because
    // markRefresh() finds the flag still set.
    if (expected == n)
        _refreshNeeded = false;
    else
        reloadBrowserTableOnMain(false);
}

// Looks at the rows from firstAppended on, since those before it were shown already. With the
// scan's first find in row 4 and its newest in row 9, it scrolls to 9 and then back to 4, which
// leaves row 4 in view however low the table is.
void VolumeBrowserController::revealDeepScanFinds(int firstAppended) {
    if (!_revealingDeepScanFinds)
        return;
    std::optional<int> last;
    for (std::size_t row = static_cast<std::size_t>(firstAppended); row < _browserTableViewData.size();
         ++row) {
        const auto& url = _browserTableViewData[row].url;
        if (url && _deepScanFoundPaths.count(*url)) {
            // Set once for a scan and kept over its later batches; volumeSelected() and
            // scanVolume() clear it.
            if (!_firstRevealedFind)
                _firstRevealedFind = *url;
            last = static_cast<int>(row);
        }
    }
    if (!last)
        return;
    _view->scrollRowToVisible(*last);
    // Scrolled back only when they do not all fit: the first row the scan added stays in view.
    for (std::size_t row = 0; row < _browserTableViewData.size(); ++row)
        if (_browserTableViewData[row].url == _firstRevealedFind) {
            if (static_cast<int>(row) != *last)
                _view->scrollRowToVisible(static_cast<int>(row));
            break;
        }
}

// ---------------------------------------------------------------------------------------------------
// Volume choice and discovery

std::optional<CatalogVolume> VolumeBrowserController::browsedVolume() const {
    // Returns a copy, because the merge on _processQueue reads the same member. Code that already
    // holds _contentMutex must not call this, as it locks the mutex again.
    std::lock_guard lock(_contentMutex);
    return _browsedVolume;
}

void VolumeBrowserController::volumeSelected(const std::optional<CatalogVolume>& volume) {
    // No volume means the choice was taken back: the search ends, the browsed volume is cleared,
    // and the reload then finds none and shows the welcome page.
    if (!volume) {
        _deepScanFoundPaths.clear();
        _revealingDeepScanFinds = false;
        _firstRevealedFind.reset();
        _searchSubscription.dispose();
        // A batch may already wait in the main queue although the subscription is gone; the raised
        // number makes its handler return.
        ++_searchGeneration;
        if (_cb)
            _cb->stop();
        _cb.reset();
        {
            std::lock_guard lock(_contentMutex);
            _browsedVolume.reset();
        }
        reloadBrowserTableOnMain(false);
        return;
    }
    _deepScanFoundPaths.clear();
    _revealingDeepScanFinds = false;
    _firstRevealedFind.reset();
    // performReload() inserts rows beyond the number already shown, so rows of the former volume
    // would be counted as rows of the new one if they were left in place.
    _view->removeAllRows();
    applyFilters(volume);
}

void VolumeBrowserController::setQuery(const CatalogQuery& query) {
    processQuery(query);
}

void VolumeBrowserController::processQuery(const CatalogQuery& query) {
    // The previous search ends; its late events and its completion are ignored.
    _searchSubscription.dispose();
    // The search's handler remembers this number. One started as 7 is ignored as soon as the
    // counter stands at 8, even when its batch was posted before the subscription ended.
    const std::uint64_t generation = ++_searchGeneration;
    if (_cb)
        _cb->stop();
    // Without a factory there is no search; the cached rows are still refreshed, and the function
    // returns before subscribing.
    _cb = _services.makeBrowserQuery ? _services.makeBrowserQuery(query) : nullptr;
    const std::string key = query.volume.volumeUUID();
    bool hadEntry = false;
    bool fromDeepScan = false;
    bool startsEmpty = false;
    {
        std::lock_guard lock(_contentMutex);
        _browsedVolume = query.volume;
        auto found = _volumeContentCache.find(key);
        hadEntry = found != _volumeContentCache.end();
        // A volume with no cache entry and one whose list is empty are treated alike: both get a
        // new entry. That also drops the deep-scan mark, so a volume whose list stayed empty after
        // a deep scan is searched again.
        startsEmpty = !hadEntry || found->second.content.arrayControllerCache.empty();
        if (startsEmpty)
            _volumeContentCache[key] = GuardedContent{};
        else
            fromDeepScan = found->second.content.resultComesFromDeepScan;
    }
    if (!hadEntry)
        spotlightScanInProgress.accept(true);
    // A list that already has entries keeps them, so the stored finds are brought back for an
    // empty one alone.
    if (startsEmpty)
        restoreDeepScanFinds(query.volume);
    markRefresh();
    // A marked list holds more than the quick search would find, so it is shown as it is and no
    // search is started.
    if (fromDeepScan) {
        reloadBrowserTableOnMain(false);
        return;
    }
    if (!_cb)
        return;
    spotlightScanInProgress.accept(true);

    auto batcher = std::make_shared<EventBatcher>(
        _services.batchInterval, _services.batchCount,
        [weak = weak(), generation](std::optional<std::vector<CatalogEvent>> batch,
                                    std::optional<std::exception_ptr> error, bool completed) {
            auto self = weak.lock();
            if (!self || self->_searchGeneration != generation)
                return;
            if (batch) {
                self->handleCatalogEvents(*batch);
            } else if (error) {
                // An exception_ptr can be read only by throwing it again. Something not derived
                // from std::exception leaves the text at "unknown error".
                std::string description = "unknown error";
                try {
                    std::rethrow_exception(*error);
                } catch (const std::exception& exception) {
                    description = exception.what();
                } catch (...) {
                }
                QUOR_LOG_ERROR(self->_services.logger, "catalog scan encountered an error : {}", description);
                self->spotlightScanInProgress.accept(false);
            } else if (completed) {
                QUOR_LOG_DEBUG(self->_services.logger, "catalog scan completed");
                self->spotlightScanInProgress.accept(false);
                self->markRefresh();
            }
        });
    // The first window opens before the subscription, so a search that reports nothing still gives
    // the empty batches that show it has gone quiet.
    batcher->start();
    auto subscription = _cb->scan().subscribe([batcher](const CatalogEvent& event) { batcher->add(event); },
                                              [batcher](std::exception_ptr error) { batcher->finish(error); },
                                              [batcher] { batcher->finish(std::nullopt); });
    // Disposing cancels the batcher first, so an event that arrives while the subscription is
    // being ended is dropped and no completion is delivered. The captured batcher also keeps it
    // alive as long as this subscription is held.
    _searchSubscription = Disposable([subscription, batcher] {
        batcher->cancel();
        subscription.dispose();
    });
}

// Takes the batches of the quick search and the single finds of a deep scan. Two empty batches in
// a row switch the progress off although the search has not reported its end; a batch with events
// sets the count back to 0.
void VolumeBrowserController::handleCatalogEvents(const std::vector<CatalogEvent>& batch) {
    if (batch.empty()) {
        if (++_spotlightTimeCount > 1)
            spotlightScanInProgress.accept(false);
    } else {
        _spotlightTimeCount = 0;
    }
    // Merging may look for each listed file on disk, so it is kept off the main thread.
    _processQueue.async([weak = weak(), batch] {
        if (auto self = weak.lock())
            self->mergeCatalogEvents(batch);
    });
}

void VolumeBrowserController::mergeCatalogEvents(const std::vector<CatalogEvent>& batch) {
    bool checkVanished = false;
    bool refresh = false;
    // Held until the function returns, so nothing called below may lock it again, browsedVolume()
    // included. The refresh and the progress change are posted, and they run without this lock.
    std::lock_guard lock(_contentMutex);
    if (!_browsedVolume)
        return;
    const std::string key = _browsedVolume->volumeUUID();
    // Adds a location unless the list already has it. insert() reports false for a known
    // signature, so a catalog found by both the quick search and the deep scan is listed once.
    // Locations without a signature cannot be told apart, and the list takes one of them.
    const auto append = [&](GuardedContent& list, const CatalogLocation& location) {
        const auto signature = location.signature();
        if (signature ? !list.signatures.insert(*signature).second : list.hasUnsignedEntry)
            return;
        if (!signature)
            list.hasUnsignedEntry = true;
        auto& entries = list.content.arrayControllerCache;
        entries.push_back(OrderedCatalogLocation{static_cast<std::int64_t>(entries.size()), location});
    };
    for (const CatalogEvent& event : batch) {
        // A deep scan can still report for a volume the user has left by now. Its finds are not
        // mixed into the list of the volume being browsed.
        if (event.location.volume.volumeUUID() != key)
            continue;
        auto found = _volumeContentCache.find(key);
        switch (event.event) {
        case CatalogEventType::CatalogAdded:
            if (found != _volumeContentCache.end()) {
                append(found->second, event.location);
                refresh = true;
            }
            break;
        case CatalogEventType::CatalogRemoved:
            // The event only asks for a check. The files are looked for once after the loop, so
            // ten removals in a batch cost one pass over the list.
            checkVanished = true;
            break;
        case CatalogEventType::CatalogChanged:
            // A changed catalog may also be one not listed yet, so it is offered to the list; a
            // known signature is refused there. The check after the loop then drops what has gone
            // and asks for the refresh.
            if (found != _volumeContentCache.end())
                append(found->second, event.location);
            checkVanished = true;
            break;
        case CatalogEventType::CatalogFirstQueryPhaseEnded:
            // The relay's handlers work on the view, so the value is set from the main queue and
            // not from this worker.
            DispatchQueue::main().async([weak = weak()] {
                if (auto self = weak.lock())
                    self->spotlightScanInProgress.accept(false);
            });
            break;
        }
    }
    if (checkVanished) {
        if (auto found = _volumeContentCache.find(key); found != _volumeContentCache.end()) {
            auto& list = found->second;
            auto& entries = list.content.arrayControllerCache;
            std::vector<OrderedCatalogLocation> kept;
            // Keeps the entries whose file still exists; an entry without a URL is dropped as
            // well.
            for (auto& entry : entries) {
                const auto& url = entry.catalogLocation.url;
                if (url && _services.fileExists(*url)) {
                    kept.push_back(std::move(entry));
                } else if (auto signature = entry.catalogLocation.signature()) {
                    // The signature goes with the entry. Left in the set, it would make append()
                    // refuse the catalog when the file comes back.
                    list.signatures.erase(*signature);
                } else {
                    // Frees the one place the list has for an entry without a signature.
                    list.hasUnsignedEntry = false;
                }
            }
            entries = std::move(kept);
            refresh = true;
        }
    }
    if (refresh)
        DispatchQueue::main().async([weak = weak()] {
            if (auto self = weak.lock())
                self->markRefresh();
        });
}

// Brings back what earlier deep scans stored for this volume. Finds whose file is missing are left
// out of the list, while the store is not changed here.
void VolumeBrowserController::restoreDeepScanFinds(const CatalogVolume& volume) {
    if (!_services.deepScanFinds)
        return;
    auto finds = _services.deepScanFinds->finds(volume.volumeUUID());
    if (finds.empty())
        return;
    // Merged like the search's events, after the files were looked for off the main thread.
    _processQueue.async([weak = weak(), finds = std::move(finds)] {
        auto self = weak.lock();
        if (!self)
            return;
        std::vector<CatalogEvent> batch;
        for (const auto& location : finds)
            if (location.url && self->_services.fileExists(*location.url))
                batch.emplace_back(location, CatalogEventType::CatalogAdded);
        // Merged directly and not through handleCatalogEvents(), so the count of quiet batches is
        // not touched. Duplicates of the running search are refused by signature.
        if (!batch.empty())
            self->mergeCatalogEvents(batch);
    });
}

// Returns a copy. Nothing means the volume has no cache entry, which differs from an entry with an
// empty list.
std::optional<VolumeContent> VolumeBrowserController::volumeContent(const std::string& volumeUUID) const {
    std::lock_guard lock(_contentMutex);
    auto found = _volumeContentCache.find(volumeUUID);
    if (found == _volumeContentCache.end())
        return std::nullopt;
    return found->second.content;
}

// The empty block runs after the merges queued before it, so the call returns once they are done.
// The refreshes they posted to the main queue may still be waiting. Calling it from _processQueue
// itself would block for good.
void VolumeBrowserController::waitForMerges() const {
    _processQueue.sync([] {});
}

// ---------------------------------------------------------------------------------------------------
// Filters

std::vector<FileFormat> VolumeBrowserController::sortedSourceFormats() const {
    std::vector<FileFormat> formats =
        _services.importFormats ? _services.importFormats->allowedFileFormats() : std::vector<FileFormat>{};
    // The pop-up's titles and selectedFormatTypes() both depend on this order. Sorting in a stable
    // way keeps equal formats in the order the import helper gives them, so an index means the
    // same format on each call.
    std::stable_sort(formats.begin(), formats.end());
    return formats;
}

// Builds the pop-up titles in two passes. The first takes the short names and counts them; the
// second gives each format with a shared name its full description. If two of five formats have
// the same short name, both are renamed and the other three stay.
std::vector<std::string> VolumeBrowserController::formatTitles(const std::vector<FileFormat>& formats) {
    std::vector<std::string> titles;
    std::map<std::string, int> uses;
    for (const auto& format : formats) {
        auto name = catalog_type::searchTypeName(format.catalogType);
        titles.push_back(name ? *name
                              : format.applicationName + " " +
                                    localized("ConversionController.Message.Catalog", "Catalog"));
        ++uses[titles.back()];
    }
    for (std::size_t index = 0; index < formats.size(); ++index)
        if (uses[titles[index]] > 1)
            titles[index] = catalog_type::description(formats[index].catalogType);
    return titles;
}

// Turns the pop-up's index into kinds. With 5 formats, index 0 gives all five, index 5 gives the
// last one, and -1 or 6 gives an empty list. With an empty list applyFilters() starts no search
// and no entry passes the format test.
std::vector<CatalogType> VolumeBrowserController::selectedFormatTypes() const {
    const auto formats = sortedSourceFormats();
    const int index = _view->formatFilterIndex();
    if (index == 0) {
        std::vector<CatalogType> kinds;
        for (const auto& format : formats)
            kinds.push_back(format.catalogType);
        return kinds;
    }
    if (index >= 1 && index <= static_cast<int>(formats.size()))
        return {formats[static_cast<std::size_t>(index - 1)].catalogType};
    return {};
}

std::vector<ProjectStatus> VolumeBrowserController::selectedProjectStatuses() const {
    // These numbers follow the order of the status pop-up, so its entries cannot be moved without
    // changing them.
    switch (_view->statusFilterIndex()) {
    case 1:
        return {ProjectStatus::Converted};
    case 2:
        return {ProjectStatus::ToBeConverted};
    case 3:
        return {ProjectStatus::ToUpgrade};
    default:
        return project_status::allCases();
    }
}

// Recomputes the rows from the cached list under the filter as it is set now. When a volume is
// given, it also starts a search for the chosen kinds.
void VolumeBrowserController::applyFilters(const std::optional<CatalogVolume>& volume) {
    // The last value is true when the first format entry is chosen. It lets refused libraries,
    // which belong to no format, through the filter.
    _currentFilter = FilterStruct{selectedFormatTypes(), selectedProjectStatuses(), _view->searchText(),
                                  _view->formatFilterIndex() == 0};
    const auto queryKinds = _currentFilter->catalogType;
    std::optional<std::vector<OrderedCatalogLocation>> list;
    {
        // Copied under the lock and filtered after it, because filteredCatalogLocations() takes
        // other locks and may ask the analytics store.
        std::lock_guard lock(_contentMutex);
        const std::string key = _browsedVolume ? _browsedVolume->volumeUUID() : std::string();
        if (auto found = _volumeContentCache.find(key); found != _volumeContentCache.end())
            list = found->second.content.arrayControllerCache;
    }
    if (list)
        _browserTableViewData = filteredCatalogLocations(*list);
    if (volume && !queryKinds.empty())
        setQuery(CatalogQuery(*volume, queryKinds));
}

namespace {

// Whether `text` contains `lowered` (already lower-case), ignoring the case of ASCII letters.
bool containsIgnoringCase(std::string_view text, std::string_view lowered) {
    // An empty search text is found in each name. The next test keeps a search longer than the
    // name from starting at all.
    if (lowered.empty())
        return true;
    if (lowered.size() > text.size())
        return false;
    const auto lower = [](unsigned char c) { return static_cast<char>(std::tolower(c)); };
    // Tries each start where the search text still fits. "ip 2" in "Trip 2021" is tried from 0 and
    // found at 2; the last start possible would be 5. The name's letters are lowered as they are
    // compared, so no copy of it is made.
    for (std::size_t start = 0; start + lowered.size() <= text.size(); ++start) {
        std::size_t index = 0;
        while (index < lowered.size() &&
               lower(static_cast<unsigned char>(text[start + index])) == lowered[index])
            ++index;
        if (index == lowered.size())
            return true;
    }
    return false;
}

} // namespace

// Returns the entries that pass the format, status and name tests, in list order. On the way it
// gathers the paths whose converted copies have not been looked for and queues one lookup for
// them. Entries the filter hides are gathered too, so a later change of filter can find their
// status ready.
std::vector<CatalogLocation>
VolumeBrowserController::filteredCatalogLocations(const std::vector<OrderedCatalogLocation>& list) {
    std::vector<CatalogLocation> kept;
    if (!_currentFilter) {
        for (const auto& entry : list)
            kept.push_back(entry.catalogLocation);
        return kept;
    }
    // One flag for each low byte of a raw value, so the test for a row is a single array access.
    // Two kinds whose raw values differ by a multiple of 256 would share a flag.
    bool kinds[256] = {};
    const auto kindIndex = [](CatalogType type) {
        return static_cast<std::size_t>(catalog_type::rawValue(type)) & 0xFF;
    };
    for (CatalogType type : _currentFilter->catalogType)
        kinds[kindIndex(type)] = true;
    // A refused library is of no format: it is listed with every format.
    kinds[kindIndex(CatalogType::Unknown)] = _currentFilter->everyFormat;
    // A location goes with the format that opens its path when its own kind is not one offered: a
    // legacy-layout Photos library with the Photos libraries, whose extension it shares.
    const auto listed = [&](const CatalogLocation& location) {
        if (kinds[kindIndex(location.type)])
            return true;
        // A refused library is not matched by its extension: with a single format chosen it stays
        // hidden even if the extension fits that format.
        if (location.type == CatalogType::Unknown || !location.url)
            return false;
        const std::string extension = nameExtension(*location.url);
        const auto opening = extension.empty() ? std::nullopt : catalog_type::fromFileExtension(extension);
        return opening && kinds[kindIndex(*opening)];
    };
    const std::set<ProjectStatus> statuses(_currentFilter->projectStatus.begin(),
                                           _currentFilter->projectStatus.end());
    const std::string search = lowerCased(_currentFilter->searchByName);
    // A row is found by the name it shows (a takeout's summary names its photos folder), and by the
    // name it was listed under. Told before the statuses are locked: the summaries have a lock of
    // their own.
    std::vector<bool> nameFound;
    if (!search.empty()) {
        // Filled in step with the list, so nameFound[i] belongs to list[i]. It stays empty without
        // a search text.
        nameFound.reserve(list.size());
        for (const auto& entry : list)
            nameFound.push_back(containsIgnoringCase(entry.catalogLocation.name, search) ||
                                containsIgnoringCase(shownName(entry.catalogLocation), search));
    }
    // While a lookup is running nothing new is gathered; paths without a known status are picked
    // up by a later call.
    const bool checkPending = _statusPassPending.load();
    std::vector<CatalogLocation> unknown;
    {
        std::lock_guard lock(_statusMutex);
        for (std::size_t index = 0; index < list.size(); ++index) {
            const auto& entry = list[index];
            const CatalogLocation& location = entry.catalogLocation;
            const std::string* path = location.url ? &location.url->native() : nullptr;
            auto generated = path ? _catalogGenerated.find(*path) : _catalogGenerated.end();
            if (path && generated == _catalogGenerated.end() && !checkPending &&
                !_checkedWithoutEntry.count(*path))
                unknown.push_back(location);
            if (!listed(location))
                continue;
            // One existing copy of whatever kind is enough. A path not looked up yet counts as not
            // converted, and the refresh after the lookup corrects its row.
            bool converted = false;
            if (generated != _catalogGenerated.end())
                for (const auto& [kind, exists] : generated->second)
                    converted = converted || exists;
            if (!statuses.count(converted ? ProjectStatus::Converted : ProjectStatus::ToBeConverted))
                continue;
            // An empty nameFound means that no name is searched for, so the row passes.
            if (!nameFound.empty() && !nameFound[index])
                continue;
            kept.push_back(location);
        }
    }
    // The converted copies are looked for off the main thread, in one pass at a time; a catalog found
    // converted refreshes the table. A catalog without cache entry or history is looked up again once
    // the screen is shown again (forced reload), when a conversion may have added them.
    if (!unknown.empty() && !_statusPassPending.exchange(true)) {
        _statusQueue.async([weak = weak(), unknown = std::move(unknown)] {
            auto self = weak.lock();
            if (!self)
                return;
            bool converted = false;
            for (const auto& location : unknown) {
                if (self->_closed)
                    break;
                // The store, the history and the disk are asked before the lock is taken, and the
                // lock lasts for one location, so the main thread's filter waits only for an
                // insertion.
                auto entry = self->computeConvertedCopies(location);
                std::lock_guard lock(self->_statusMutex);
                if (!entry) {
                    self->_checkedWithoutEntry.insert(location.url->native());
                    continue;
                }
                for (const auto& [kind, exists] : *entry)
                    converted = converted || exists;
                self->_catalogGenerated.emplace(location.url->native(), std::move(*entry));
            }
            // Cleared before the refresh is posted, so the reload that follows may gather unknown
            // paths again. It is also reached after a closed screen has broken the loop.
            self->_statusPassPending = false;
            // Rows without a copy were already drawn as not converted, so only a copy that was
            // found calls for a refresh.
            if (converted)
                DispatchQueue::main().async([weak] {
                    if (auto strong = weak.lock())
                        strong->markRefresh();
                });
        });
    }
    return kept;
}

// Gives nothing when the location has no signature or URL, no stored analysis or no history; the
// status pass then notes it as checked. Otherwise the map holds each destination kind, true where
// the recorded copy is still on disk. A copy deleted since its conversion therefore leaves an
// entry with false, not a missing one.
std::optional<std::map<CatalogType, bool>>
VolumeBrowserController::computeConvertedCopies(const CatalogLocation& location) const {
    std::map<CatalogType, bool> entry;
    for (CatalogType kind : catalog_type::destinationTypes())
        entry[kind] = false;
    const auto signature = location.signature();
    if (!signature || !location.url || !_services.catalogAnalytics || !_services.catalogAnalytics(*signature))
        return std::nullopt;
    const auto event = historyEvent(location);
    if (!event)
        return std::nullopt;
    for (CatalogType kind : catalog_type::destinationTypes()) {
        // The first recorded destination of the kind decides.
        auto destination = std::find_if(event->to.begin(), event->to.end(),
                                        [kind](const CatalogLocation& to) { return to.type == kind; });
        if (destination != event->to.end() && destination->url && _services.fileExists(*destination->url))
            entry[kind] = true;
    }
    return entry;
}

// Answers from the cache alone and starts no lookup, so a catalog not checked yet is reported as
// still to be converted.
ProjectStatus VolumeBrowserController::projectStatus(const CatalogLocation& location) const {
    if (!location.url)
        return ProjectStatus::ToBeConverted;
    std::lock_guard lock(_statusMutex);
    auto found = _catalogGenerated.find(pathKey(*location.url));
    if (found == _catalogGenerated.end())
        return ProjectStatus::ToBeConverted;
    for (const auto& [kind, exists] : found->second)
        if (exists)
            return ProjectStatus::Converted;
    return ProjectStatus::ToBeConverted;
}

std::optional<std::map<CatalogType, bool>>
VolumeBrowserController::catalogGenerated(const std::string& path) const {
    // Nothing means that no entry is known for the path, while a map full of false means that no
    // copy was found.
    std::lock_guard lock(_statusMutex);
    auto found = _catalogGenerated.find(path);
    if (found == _catalogGenerated.end())
        return std::nullopt;
    return found->second;
}

void VolumeBrowserController::waitForStatusChecks() const {
    // Returns once the passes queued before it have ended; a refresh they posted to the main queue
    // may still be waiting.
    _statusQueue.sync([] {});
}

// ---------------------------------------------------------------------------------------------------
// Summaries

std::pair<AsyncCatalogAnalyserStatus, std::optional<CatalogInfo>>
VolumeBrowserController::getCatalogInfo(const fs::path& url) {
    // Reads a summary on the calling thread, which can take long, so asyncGetCatalogInfo() calls
    // it from its own queue. A "done" without a summary means the screen is closed, the file is
    // missing or there is no reader for it.
    const std::string path = pathKey(url);
    const std::string absolute = absoluteKey(url);
    {
        std::lock_guard lock(_infoMutex);
        if (_catalogInfoCalculationInProgressSet.count(path))
            return {AsyncCatalogAnalyserStatus::inProgress, std::nullopt};
        // A catalog noted as unreadable is answered here, without opening it again.
        if (_unreadableCatalogs.count(absolute))
            return {AsyncCatalogAnalyserStatus::error, std::nullopt};
        if (auto found = _catalogInfoCache.find(absolute); found != _catalogInfoCache.end())
            return {AsyncCatalogAnalyserStatus::done, found->second};
    }
    // A screen that closed or a volume that went away reads nothing more.
    if (_closed || !_services.fileExists(url))
        return {AsyncCatalogAnalyserStatus::done, std::nullopt};

    const auto logFailure = [&](const std::exception& failure) {
        // The cast picks out the catalog library's own errors. Codes without a message of their
        // own leave the switch and get the general line at the end.
        if (const auto* error = dynamic_cast<const CatalogError*>(&failure)) {
            switch (error->code()) {
            case CatalogError::Code::notImplemented:
                QUOR_LOG_ERROR(_services.logger, "No helper is implemented for the content at path {}",
                               absolute);
                return;
            case CatalogError::Code::insufficientFilePrivileges:
                QUOR_LOG_ERROR(_services.logger, "Not enough privileges to access the content at path {}",
                               absolute);
                return;
            case CatalogError::Code::cannotLoad:
                QUOR_LOG_ERROR(_services.logger,
                               "Cannot create the helper for the content at path {} for the reason: {}",
                               absolute, error->payload().value_or(""));
                return;
            default:
                break;
            }
        }
        QUOR_LOG_ERROR(
            _services.logger,
            "Unable to create the helper because of an unknown error for the content at path {}: {}",
            absolute, failure.what());
    };

    std::shared_ptr<CatalogHelper> reader;
    try {
        // The path is not marked as in progress yet, so a failure here has nothing to undo.
        reader = _services.makeReader(path);
    } catch (const std::exception& failure) {
        logFailure(failure);
        return {AsyncCatalogAnalyserStatus::error, std::nullopt};
    }
    if (!reader)
        return {AsyncCatalogAnalyserStatus::done, std::nullopt};
    {
        std::lock_guard lock(_infoMutex);
        // Marked once a reader exists. Both returns below take the mark away, since a path left in
        // the set would be answered with "in progress" from then on.
        _catalogInfoCalculationInProgressSet.insert(path);
    }
    try {
        reader->Load(CatalogLoadingHint::standard);
    } catch (const std::exception& failure) {
        logFailure(failure);
        // No longer in progress: a later request (the row drawn again) is told of the failure.
        std::lock_guard lock(_infoMutex);
        _catalogInfoCalculationInProgressSet.erase(path);
        return {AsyncCatalogAnalyserStatus::error, std::nullopt};
    }
    // Copied into a local value before the reader is unloaded, so the summary can be cached
    // without keeping the reader.
    CatalogInfo info = reader->getInfo();
    reader->unLoad();
    std::lock_guard lock(_infoMutex);
    // The summary is stored and the mark removed under one lock, so another thread sees the path
    // either in progress or done, with no gap in which it would start reading again.
    _catalogInfoCache.insert_or_assign(absolute, info);
    _catalogInfoCalculationInProgressSet.erase(path);
    return {AsyncCatalogAnalyserStatus::done, info};
}

// The completion runs on _catalogInfoQueue, so a caller that updates widgets has to go to the main
// thread itself. It is not called while another read of the path is in progress, nor when there is
// no summary to give. rowId comes back unchanged, which lets the caller match the answer to its
// row.
void VolumeBrowserController::asyncGetCatalogInfo(const fs::path& url, int rowId,
                                                  CatalogInfoCompletion completion) {
    _catalogInfoQueue.async([weak = weak(), url, rowId, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self || self->_closed)
            return;
        auto [status, info] = self->getCatalogInfo(url);
        switch (status) {
        case AsyncCatalogAnalyserStatus::inProgress:
            return;
        case AsyncCatalogAnalyserStatus::error: {
            QUOR_LOG_ERROR(self->_services.logger, "Cannot get catalog info for catalog named: {}",
                           escapeControlCharacters(url.filename().string()));
            {
                std::lock_guard lock(self->_infoMutex);
                // From now on getCatalogInfo() answers with an error without opening the catalog,
                // so drawing the row again does not repeat a failing read.
                self->_unreadableCatalogs.insert(absoluteKey(url));
            }
            if (completion)
                completion(std::nullopt, true, rowId);
            return;
        }
        case AsyncCatalogAnalyserStatus::done:
            if (info && completion)
                completion(info, false, rowId);
            return;
        }
    });
}

// Looks in the cache and never opens a catalog, so it can be used while drawing. It locks
// _infoMutex and must not be called with that held.
std::optional<CatalogInfo> VolumeBrowserController::cachedCatalogInfo(const fs::path& url) const {
    std::lock_guard lock(_infoMutex);
    auto found = _catalogInfoCache.find(absoluteKey(url));
    if (found == _catalogInfoCache.end())
        return std::nullopt;
    return found->second;
}

void VolumeBrowserController::waitForSummaries() const {
    // Returns when the requests queued before it have been worked through, their completions
    // included, since those run on the same queue.
    _catalogInfoQueue.sync([] {});
}

std::optional<CatalogInfoWarningStruct>
VolumeBrowserController::warningForPath(const std::string& path) const {
    std::lock_guard lock(_infoMutex);
    auto found = _hasWarningForURL.find(path);
    if (found == _hasWarningForURL.end())
        return std::nullopt;
    return found->second;
}

void VolumeBrowserController::setWarningForPath(const std::string& path,
                                                const CatalogInfoWarningStruct& warning) {
    std::lock_guard lock(_infoMutex);
    // Replaces an earlier warning for the path. The key has to be the plain path, because
    // rowConfiguration() looks it up with pathKey().
    _hasWarningForURL[path] = warning;
}

// ---------------------------------------------------------------------------------------------------
// Rows

std::optional<CatalogRowConfiguration> VolumeBrowserController::rowConfiguration(int row) const {
    // Rows are positions in _browserTableViewData. A row outside it, or a location without a URL
    // or a signature, gives no configuration.
    if (row < 0 || row >= static_cast<int>(_browserTableViewData.size()))
        return std::nullopt;
    const CatalogLocation& location = _browserTableViewData[static_cast<std::size_t>(row)];
    if (!location.url)
        return std::nullopt;
    const auto signature = location.signature();
    if (!signature)
        return std::nullopt;
    CatalogRowConfiguration configuration{location};
    if (location.type == CatalogType::Unknown) {
        // Listed only as refused (a library the catalog library does not read): no summary to read.
        configuration.refusal = refusalReason(*location.url)
                                    .value_or(localized("VolumeBrowser.Alert.NotASupportedCatalog.Message",
                                                        "Alert message when the selected catalog is not a "
                                                        "supported catalog type."));
        return configuration;
    }
    const auto analytics = _services.catalogAnalytics ? _services.catalogAnalytics(*signature) : std::nullopt;
    // A stored analysis is what marks a row as converted here. projectStatus() asks for a copy
    // that still exists, so the two can differ when a converted copy has been deleted.
    if (analytics) {
        configuration.converted = true;
        configuration.catalogInfo = analytics->catalogInfo;
        // The stored summary keeps no application version: this start's summary gives it.
        if (const auto current = cachedCatalogInfo(*location.url)) {
            // Only the version is taken from the fresh summary, and the stored counts stay.
            // Without a stored summary the fresh one is used whole.
            if (configuration.catalogInfo)
                configuration.catalogInfo->appVersion = current->appVersion;
            else
                configuration.catalogInfo = current;
        } else {
            configuration.wantsSummary = true;
        }
        // The counts come from the stored summary itself, not from one borrowed from the cache
        // above, so without a stored summary they keep their defaults.
        if (const auto& info = analytics->catalogInfo) {
            if (info->photoCount) {
                configuration.masterCount = info->photoCount->totalMasterCount();
                configuration.versionCount = info->photoCount->versionCount;
            }
            if (info->videoCount)
                configuration.videoCount = info->videoCount->versionCount;
            configuration.albumCount = info->albumCount;
            configuration.faceCount = info->faceCount;
        }
    } else {
        // Empty until the summary has been read; the row then has just its name to show.
        configuration.catalogInfo = cachedCatalogInfo(*location.url);
    }
    configuration.warning = warningForPath(pathKey(*location.url)).value_or(CatalogInfoWarningStruct{});
    return configuration;
}

std::string VolumeBrowserController::shownName(const CatalogLocation& location) const {
    // The summary the row shows: the one read this start, else the one stored of a converted catalog
    // (both name the catalog where it lies).
    std::optional<CatalogInfo> info;
    if (location.url)
        info = cachedCatalogInfo(*location.url);
    if (const auto signature = location.signature(); !info && signature && _services.catalogAnalytics)
        if (const auto analytics = _services.catalogAnalytics(*signature))
            info = analytics->catalogInfo;
    CatalogInfoWarningStruct warning;
    bool cannotBeProcessed = false;
    // Going through rowTexts() makes the search compare the very text the row displays. The
    // warning it may set is local and dropped. Since cachedCatalogInfo() locks _infoMutex, the
    // caller must not hold it.
    return rowTexts(location, info, warning, cannotBeProcessed).name;
}

CatalogRowTexts VolumeBrowserController::rowTexts(const CatalogLocation& location,
                                                  const std::optional<CatalogInfo>& info,
                                                  CatalogInfoWarningStruct& warning,
                                                  bool& cannotBeProcessed) const {
    CatalogRowTexts texts;
    // Without a summary the name is the file name less its extension, and neither warning nor
    // cannotBeProcessed is touched.
    if (!info) {
        texts.name = deletingPathExtension(location.name);
        return texts;
    }
    // The summary's name has already lost the file's extension; removing another would cut a dotted
    // name ("Trip.2021") short.
    texts.name = percentDecoded(info->name());
    if (info->appVersion)
        texts.versionSuffix = " (v " + info->appVersion->description() + ")";
    // The summary's count: a raw + JPEG pair is one photo.
    texts.photoCount = info->photoCount ? info->photoCount->totalMasterCount() : 0;
    texts.videoCount = info->videoCount ? info->videoCount->versionCount : 0;
    // May fill in the warning. A catalog that passes leaves the warning as the caller passed it
    // in.
    checkMinimumVersion(*info, warning, cannotBeProcessed);
    return texts;
}

// Returns the default state, with no submenu, unless the history knows a copy of this location in
// the given kind. It goes by the record and does not look for the file.
ConversionButtonsState VolumeBrowserController::conversionButtons(const CatalogLocation& location,
                                                                  CatalogType destination) const {
    ConversionButtonsState state;
    if (!location.url)
        return state;
    const auto event = historyEvent(location);
    if (!event)
        return state;
    auto found = std::find_if(event->to.begin(), event->to.end(),
                              [destination](const CatalogLocation& to) { return to.type == destination; });
    if (found == event->to.end())
        return state;
    state.toolTipTitle = found->name;
    state.toolTipSubtitle =
        localized("Converted on ",
                  "Part of the tooltip with info about conversion in the VolumeBrowser cell.") +
        mediumDate(event->conversionDate);
    state.submenuVisible = true;
    return state;
}

void VolumeBrowserController::checkMinimumVersion(const CatalogInfo& info, CatalogInfoWarningStruct& warning,
                                                  bool& cannotBeProcessed) const {
    // Reset on each call, while the warning is written only on failure and an older one is not
    // cleared.
    cannotBeProcessed = false;
    const auto& rule = catalog_families::of(info.type).minimumVersion;
    if (!rule)
        return;
    const SemanticVersion& minimum = catalogAppVersionValues(rule->descriptor).atLeastVersion;
    // The minimum itself is enough: with a minimum of 3.5, version 3.5 passes and 3.4 fails. A
    // catalog of unknown version passes unless the rule says that a missing version fails. A kind
    // without a rule has already returned above.
    const bool passes = info.appVersion ? info.appVersion->compare(minimum) >= 0 : !rule->failsWithoutVersion;
    if (passes)
        return;
    warning.warningEnable = true;
    warning.warningDescription = format(
        localized(
            "Alert.CatalogError.CatalogNeedsUpdating.Message",
            "Catalog Needs Updating explanation text. Takes 2 %@ parameter: the minimum version and the "
            "catalog type name (e.g Aperture"),
        {minimum.description(), catalog_type::description(rule->namedKind)});
    cannotBeProcessed = true;
}

// ---------------------------------------------------------------------------------------------------
// Opening

std::optional<CatalogType> VolumeBrowserController::getCatalogType(const fs::path& url) const {
    // Matches the extension exactly, including its case, against the formats offered for import.
    const std::string extension = nameExtension(url);
    const auto formats =
        _services.importFormats ? _services.importFormats->allowedFileFormats() : std::vector<FileFormat>{};
    std::optional<CatalogType> matched;
    bool hasFileSystem = false;
    for (const auto& format : formats) {
        hasFileSystem = hasFileSystem || format.catalogType == CatalogType::FileSystem;
        const auto kindExtension = catalog_type::fileExtension(format.catalogType);
        // Kinds can share an extension, as the two Photos layouts do, so the order of the formats
        // decides between them. openCatalogFrom() later settles the layout through listedKind().
        if (kindExtension && *kindExtension == extension)
            matched = format.catalogType; // the last match wins
    }
    if (matched)
        return matched;
    std::error_code error;
    // Tried after the extensions, so a package, which is a directory too, is taken for its own
    // kind first. A folder counts only when FileSystem is among the formats, and one that cannot
    // be examined gives nothing.
    if (hasFileSystem && fs::is_directory(url, error))
        return CatalogType::FileSystem;
    return std::nullopt;
}

fs::path VolumeBrowserController::keyURL() const {
    // The key under which the last opened folder is kept: one for each volume, and the pictures
    // folder while no volume is browsed.
    if (auto volume = browsedVolume())
        return volume->volumeURL();
    return _services.picturesFolder ? _services.picturesFolder() : fs::path("/");
}

fs::path VolumeBrowserController::openPanelDirectory() const {
    const fs::path key = keyURL();
    // The folder last used on this volume comes first. Failing that, the root volume and the case
    // of no volume lead to the pictures folder, and another volume to its scan root.
    if (auto found = _lastOpenCatalogDirectories.find(key.string());
        found != _lastOpenCatalogDirectories.end())
        return found->second;
    if (key == "/" || !browsedVolume())
        return _services.picturesFolder ? _services.picturesFolder() : fs::path("/");
    if (auto volume = browsedVolume())
        return scanRoot(*volume);
    return key;
}

void VolumeBrowserController::alert(const std::string& titleKey, const char* titleComment,
                                    const std::string& messageKey, const char* messageComment) {
    // Without an alert service the message is dropped, and the callers still return their refusal.
    if (!_services.alerts)
        return;
    AlertRequest request;
    request.messageText = localized(titleKey, titleComment);
    request.informativeText = localized(messageKey, messageComment);
    request.style = AlertStyle::warning;
    _services.alerts->runModal(request);
}

// Asks for a reader just to see whether that throws; the reader itself is discarded. Nothing comes
// back when a reader can be made or when the error says no more than the general message.
// CatalogError has to be caught before std::exception, or its reason would only be logged.
std::optional<std::string> VolumeBrowserController::refusalReason(const fs::path& url) const {
    if (!_services.makeReader)
        return std::nullopt;
    try {
        _services.makeReader(url.string());
    } catch (const CatalogError& error) {
        // The plain "not a catalog" says no more than the application's own message.
        if (error.code() != CatalogError::Code::unsupportedCatalogType || error.payload())
            return error.errorDescription();
    } catch (const std::exception& error) {
        QUOR_LOG_WARNING(_services.logger, "No reader for '{}': {}",
                         escapeControlCharacters(url.filename().string()), error.what());
    }
    return std::nullopt;
}

// The result is false in each case, so openCatalogFrom() can return it directly.
bool VolumeBrowserController::refuseToOpen(const fs::path& url) {
    // A library the catalog library recognises but does not read says why.
    if (const auto reason = refusalReason(url); reason && _services.alerts) {
        AlertRequest request;
        request.messageText =
            localized("VolumeBrowser.Alert.NotASupportedCatalog.Title",
                      "Alert title when the selected catalog is not a supported catalog type.");
        request.informativeText = *reason;
        request.style = AlertStyle::warning;
        _services.alerts->runModal(request);
        return false;
    }
    alert("VolumeBrowser.Alert.NotASupportedCatalog.Title",
          "Alert title when the selected catalog is not a supported catalog type.",
          "VolumeBrowser.Alert.NotASupportedCatalog.Message",
          "Alert message when the selected catalog is not a supported catalog type.");
    return false;
}

// Turns a chosen file or folder into a catalog location and hands it to the delegate. It returns
// false when the choice is refused, and true once the location is built, whether or not a delegate
// is set.
bool VolumeBrowserController::openCatalogFrom(const fs::path& chosen, bool comingFromDrop) {
    const fs::path parent = chosen.parent_path();
    // Remembered before the choice is examined, so even a refused one moves the folder where the
    // panel opens next.
    _lastOpenCatalogDirectories[keyURL().string()] = parent;
    if (_services.defaults)
        _services.defaults->set(defaults_keys::lastOpenedCatalogDirectory, std::optional<fs::path>(parent));

    // A library no reader reads, or anything inside it, is refused with its reason, whatever its own
    // name or folders would otherwise make of it.
    if (CatalogHelperFactory::unreadableLibraryOf(chosen)) {
        QUOR_LOG_ERROR(_services.logger, "Tried to open a library that is not read: '{}'",
                       escapeControlCharacters(chosen.filename().string()));
        return refuseToOpen(chosen);
    }

    // A folder holding an unpacked takeout opens as that takeout.
    fs::path url = chosen;
    {
        std::error_code error;
        // A package is a directory as well but is a catalog in itself, so it is not searched for a
        // takeout.
        if (fs::is_directory(chosen, error) && !isFilePackage(chosen))
            if (auto takeout = takeoutFolderToOpen(chosen))
                url = *takeout;
    }

    // The kind is asked for twice: here by the formats the application imports, further down by
    // the catalog library. Both have to give an answer before the catalog is opened.
    const auto screenKind = getCatalogType(url);
    if (!screenKind) {
        QUOR_LOG_ERROR(_services.logger, "Tried to open a catalog of unknown type for file named '{}'",
                       escapeControlCharacters(url.filename().string()));
        return refuseToOpen(url);
    }
    const auto cannotDetermine = [this] {
        alert("VolumeBrowser.Alert.CannotDetermineCatalogType.Title",
              "Alert title when the catalog type cannot be inferred.",
              "VolumeBrowser.Alert.CannotDetermineCatalogType.Message",
              "Alert message when the catalog type cannot be inferred.");
        return false;
    };
    // Made from the path and not taken from the browsed volume, since the chosen file may lie on a
    // different one.
    const auto volume = CatalogVolume::make(url, false);
    if (!volume)
        return cannotDetermine();
    std::error_code error;
    const bool isDirectory = fs::is_directory(url, error);
    const auto libraryKind = catalog_type::fromURL(url, isDirectory);
    if (!libraryKind)
        return cannotDetermine();
    CatalogType locationKind = *libraryKind;
    fs::path catalogURL = url;
    if (locationKind == CatalogType::FileSystem) {
        // A plain folder can mean several things, and of those only the Google Photos layout is
        // opened. When a root is reported, the catalog starts there and not at the folder chosen.
        const auto [fsType, root] = catalog_type::fileSystemType(url, isDirectory);
        if (fsType != FSType::GooglePhoto) {
            alert("VolumeBrowser.Alert.UnsupportedFileSystemType.Title",
                  "Alert title when no supported FileSystem-based catalog type could be guessed from a "
                  "supplied folder.",
                  "VolumeBrowser.Alert.UnsupportedFileSystemType.Message",
                  "Alert message when no supported FileSystem-based catalog type could be guessed from a "
                  "supplied "
                  "folder.");
            return false;
        }
        locationKind = CatalogType::GooglePhotos;
        if (root)
            catalogURL = *root;
        catalogURL = takeoutAsListed(catalogURL);
    }
    // The catalog is handed over as its row names it (kind and place): what the screen caches and
    // the runs record of it is found under that row. A file or package is the kind whose own
    // extension it has, as the search names it (the catalog library takes a migrated Aperture library
    // for an Aperture one).
    if (const auto own = catalog_type::fileExtension(*screenKind);
        own && !own->empty() && *own == nameExtension(url))
        locationKind = *screenKind;
    // Comes after the kind was set by extension, because the extension can lead to NewApplePhotos
    // and the library's version then decides which layout it is.
    locationKind = listedKind(locationKind, catalogURL);
    // A takeout is named after the folder listed for it, as the deep scan names what it finds, however
    // it was reached (its photos folder, the folder it was unpacked into).
    const std::string name =
        locationKind == CatalogType::GooglePhotos
            ? (catalogURL.has_filename() ? catalogURL : catalogURL.parent_path()).filename().string()
            : deletingPathExtension(url.filename().string());
    // The name was taken from the parent when the folder path ended in a slash: "/a/Trip/" has no
    // filename, and its parent path "/a/Trip" gives "Trip".
    CatalogLocation location(*volume, locationKind, name, catalogURL);
    const std::int64_t estimate = estimatedSize(location);
    // Handed over for analysis. The suggested destination is Lightroom, except for a Lightroom
    // catalog, which gets FileSystem so that it is not offered its own kind.
    if (delegate)
        delegate(CatalogHandOff{location, true,
                                *screenKind == CatalogType::Lightroom ? CatalogType::FileSystem
                                                                      : CatalogType::Lightroom,
                                estimate, comingFromDrop});
    return true;
}

void VolumeBrowserController::convertCurrentCatalog(const std::optional<CatalogLocation>& location,
                                                    bool forAnalyse, CatalogType destination) {
    if (!location)
        return;
    const auto volume = browsedVolume();
    {
        std::lock_guard lock(_contentMutex);
        // Does nothing unless the browsed volume has a cache entry, that is, a list the row could
        // have come from.
        if (!_volumeContentCache.count(volume ? volume->volumeUUID() : std::string()))
            return;
    }
    const std::int64_t estimate = estimatedSize(*location);
    QUOR_LOG_DEBUG(_services.logger, "Scan called for {}", escapeControlCharacters(location->name));
    if (delegate)
        delegate(CatalogHandOff{*location, forAnalyse, destination, estimate, false});
}

std::int64_t VolumeBrowserController::estimatedSize(const CatalogLocation& location) const {
    if (!location.url)
        return 0;
    const auto info = cachedCatalogInfo(*location.url);
    if (!info || !info->photoCount)
        return 0;
    // Takes the larger count: 1200 masters with 1350 versions give 1350. Videos are not included,
    // and 0 is returned when no summary has been read yet.
    return std::max(info->photoCount->versionCount, info->photoCount->totalMasterCount());
}

// ---------------------------------------------------------------------------------------------------
// Actions

std::optional<ConversionHistoryEvent>
VolumeBrowserController::historyEvent(const CatalogLocation& location) const {
    // Without a history nothing counts as converted, and the callers take their "no event" path.
    if (!_services.history)
        return std::nullopt;
    return _services.history->event(location);
}

void VolumeBrowserController::revealCatalog(const std::optional<CatalogLocation>& location) {
    if (location && location->url)
        showInFiles(*location->url);
}

void VolumeBrowserController::showInFiles(const fs::path& url) {
    // The second test runs only when there is a workspace. Both a missing workspace and one that
    // refuses lead to the alert.
    if (_services.workspace && _services.workspace->activateFileViewerSelecting({url}))
        return;
    // Nothing shows it: the path is shown instead, to be copied.
    QUOR_LOG_WARNING(_services.logger, "Nothing could show {}", url.string());
    if (_services.alerts)
        _services.alerts->runModal(openingFailedAlert(url));
}

void VolumeBrowserController::gotoConvertedCatalog(const std::optional<CatalogLocation>& location,
                                                   CatalogType type) {
    if (!location)
        return;
    const auto event = historyEvent(*location);
    if (!event)
        return;
    auto found = std::find_if(event->to.begin(), event->to.end(),
                              [type](const CatalogLocation& to) { return to.type == type; });
    // A copy that is not recorded, or recorded without a URL, is passed over silently. Whether the
    // file still exists is not tested here.
    if (found == event->to.end() || !found->url)
        return;
    showInFiles(*found->url);
}

void VolumeBrowserController::openConvertedCatalog(const std::optional<CatalogLocation>& location,
                                                   CatalogType type) {
    // No photo application runs here: the converted copy of the item's own kind is shown in the
    // file manager.
    gotoConvertedCatalog(location, type);
}

void VolumeBrowserController::upgradeCatalog(const std::optional<CatalogInfo>& info,
                                             const std::optional<CatalogLocation>& location) {
    // Without a summary there is no version to judge, so nothing is shown.
    if (!info || !location || !location->url)
        return;
    CatalogInfoWarningStruct warning;
    bool cannotBeProcessed = false;
    checkMinimumVersion(*info, warning, cannotBeProcessed);
    if (!cannotBeProcessed) {
        // The version turns out to be new enough, so the catalog is shown without a question.
        revealCatalog(location);
        return;
    }
    if (!_services.alerts)
        return;
    const std::string kindName = catalog_type::description(info->type);
    AlertRequest request;
    request.messageText = format(localized("Alert.Aperture.CatalogNeedsUpdating.Title",
                                           "Alert title about Aperture Catalog Needs Updating"),
                                 {kindName});
    request.informativeText = warning.warningDescription;
    request.style = AlertStyle::critical;
    // The order matters: the first title answers with alertFirstButtonReturn, which reveals the
    // catalog, and the second leaves things as they are.
    request.buttonTitles = {
        format(localized("Action.Button.OpenInAperture", "The 'Open in Aperture...' button"), {kindName}),
        localized("Action.Standard.Cancel", "Standard Cancel Button")};
    if (_services.alerts->runModal(request) == ModalResponse::alertFirstButtonReturn)
        revealCatalog(location);
}

// For the two "converted" actions and for convert, subject is the destination kind; upgrade
// ignores it and works from the summary. Convert passes false for forAnalyse, so it asks for the
// conversion itself.
void VolumeBrowserController::triggerAction(BrowseActionDescriptor action, CatalogType subject,
                                            const std::optional<CatalogLocation>& location,
                                            const std::optional<CatalogInfo>& info) {
    switch (action) {
    case BrowseActionDescriptor::gotoConvertedCatalog:
        gotoConvertedCatalog(location, subject);
        return;
    case BrowseActionDescriptor::openConvertedCatalog:
        openConvertedCatalog(location, subject);
        return;
    case BrowseActionDescriptor::convert:
        convertCurrentCatalog(location, false, subject);
        return;
    case BrowseActionDescriptor::upgrade:
        upgradeCatalog(info, location);
        return;
    case BrowseActionDescriptor::none:
    case BrowseActionDescriptor::warning:
        QUOR_LOG_ERROR(_services.logger, "Unknow Action");
        return;
    }
}

// Returns true when the caller may go on. The question is asked only while a scan runs; without an
// alert service the scan is stopped unasked.
bool VolumeBrowserController::confirmStopOfDeepScan() {
    if (deepScanInProgress.value() && _services.alerts) {
        AlertRequest request;
        request.messageText =
            localized("VolumeBrowser.Alert.DeepScanInProgress.Title", "A DeepScan is running.");
        request.informativeText = localized("VolumeBrowser.Alert.DeepScanInProgress.Message",
                                            "A DeepScan is currently running. Do you want to stop it?");
        request.style = AlertStyle::critical;
        request.buttonTitles = {localized("Action.Button.StopScan", "Stop Scan Button"),
                                localized("Action.Button.ContinueScan", "Continue Scan Button")};
        if (_services.alerts->runModal(request) != ModalResponse::alertFirstButtonReturn)
            return false;
    }
    // The folder walk watches this flag and ends when it is cleared. The stopped scan then adds
    // its finds to the stored ones and does not replace them. With no scan running, both lines
    // change nothing.
    _deepScanFlag = false;
    deepScanInProgress.accept(false);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Deep scan

fs::path VolumeBrowserController::scanRoot(const CatalogVolume& volume) {
    // Stands in the home folder for the root volume, and in "/" itself when HOME is unset or
    // empty. Other volumes go through the path mapping.
    if (volume.volumeURL() == "/") {
        const char* home = std::getenv("HOME");
        return home && *home ? fs::path(home) : fs::path("/");
    }
    return PathMapping().resolve(volume.volumeURL().generic_string());
}

void VolumeBrowserController::scanVolume(const std::optional<CatalogVolume>& selected) {
    if (!selected)
        return;
    const CatalogVolume volume = *selected;
    QUOR_LOG_DEBUG(_services.logger, "Scan called for {}", volume.localizedName());
    {
        std::lock_guard lock(_contentMutex);
        // Marks the cached list so that processQuery() shows it again later without a quick
        // search, which would find less.
        if (auto found = _volumeContentCache.find(volume.volumeUUID()); found != _volumeContentCache.end())
            found->second.content.resultComesFromDeepScan = true;
    }
    // Set before the walk is queued: the walk reads this flag and would end at once if it were
    // still false.
    _deepScanFlag = true;
    deepScanInProgress.accept(true);
    _deepScanFoundPaths.clear();
    _revealingDeepScanFinds = true;
    _firstRevealedFind.reset();

    std::vector<CatalogType> kinds;
    for (const auto& format :
         _services.importFormats ? _services.importFormats->allowedFileFormats() : std::vector<FileFormat>{})
        kinds.push_back(format.catalogType);
    // The libraries refused with a reason are listed as such (kind Unknown, which has no extension).
    const std::size_t refusedIndex = kinds.size();
    // With 6 formats the real kinds have the indices 0 to 5 and the refused libraries get 6. The
    // walk reports its finds by these indices.
    kinds.push_back(CatalogType::Unknown);
    _deepScanQueue.async([weak = weak(), volume, kinds, refusedIndex] {
        // This strong reference is held through the whole walk, because the walk reads
        // _deepScanFlag, a member of the controller. It is close() that makes the walk end early,
        // by clearing the flag.
        auto self = weak.lock();
        if (!self)
            return;
        const std::string root = scanRoot(volume).string();
        QUOR_LOG_DEBUG(self->_services.logger, "calling DeepScan for {}", escapeControlCharacters(root));
        DeepScanWalkOptions options;
        // A kind without an extension still gets an empty entry, so that position i in the
        // extensions stays the kind at position i.
        for (CatalogType kind : kinds)
            options.extensions.emplace_back(catalog_type::fileExtension(kind).value_or(""));
        options.logger = self->_services.logger;
        // An unpacked takeout has no catalog file: it is known by its folders. A library no reader
        // reads is known by the catalog library's rule, and not entered.
        std::optional<std::size_t> takeoutIndex;
        if (const auto takeout = std::find(kinds.begin(), kinds.end(), CatalogType::GooglePhotos);
            takeout != kinds.end())
            takeoutIndex = static_cast<std::size_t>(takeout - kinds.begin());
        options.recognizeFolder = [takeoutIndex,
                                   refusedIndex](const std::string& path) -> std::optional<std::size_t> {
            // The takeout test comes first; a folder that matches neither rule has no index and is
            // not a find.
            if (takeoutIndex && isUnpackedTakeoutFolder(path))
                return takeoutIndex;
            if (CatalogHelperFactory::unreadableLibraryOf(path))
                return refusedIndex;
            return std::nullopt;
        };
        const auto logger = self->_services.logger;
        std::vector<CatalogLocation> finds;
        // The callback runs on the scan's queue, where it fills the local list. What the view
        // depends on is changed in the block it posts to the main queue.
        deepScanWalk(root, options, self->_deepScanFlag, [&](const std::string& path, std::size_t index) {
            // A later part of a split takeout is read by the row of its first part: not listed twice.
            if (takeoutIndex && index == *takeoutIndex && !isListedTakeoutFolder(path))
                return;
            const std::string name = fs::path(path).filename().string();
            QUOR_LOG_DEBUG(logger, "Found Catalog with name : {}", escapeControlCharacters(name));
            const CatalogType kind = listedKind(kinds[index], path);
            CatalogLocation location(volume, kind, name, fs::path(path));
            finds.push_back(location);
            DispatchQueue::main().async([weak, location] {
                auto strong = weak.lock();
                if (!strong || strong->_closed)
                    return;
                if (location.url)
                    strong->_deepScanFoundPaths.insert(*location.url);
                strong->spotlightScanInProgress.accept(false);
                strong->handleCatalogEvents({CatalogEvent(location, CatalogEventType::CatalogAdded)});
            });
        });
        // Kept for the next starts: a scan that ran to its end replaces what the volume's last one
        // found, a stopped one adds to it.
        if (auto* store = self->_services.deepScanFinds) {
            // After a full run the flag is still true here, because the block that clears it is
            // posted further down. False therefore means that the scan was stopped.
            if (self->_deepScanFlag.load())
                store->replaceFinds(volume.volumeUUID(), finds);
            else
                store->addFinds(volume.volumeUUID(), finds);
        }
        // The strong reference is given up before the closing block is posted. The logger was
        // copied earlier because self can no longer be used after this line.
        self.reset();
        QUOR_LOG_DEBUG(logger, "scan action completed");
        DispatchQueue::main().async([weak] {
            if (auto strong = weak.lock()) {
                strong->_deepScanFlag = false;
                strong->deepScanInProgress.accept(false);
                strong->spotlightScanInProgress.accept(false);
            }
        });
    });
}

} // namespace quor
