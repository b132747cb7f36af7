/*
 * Runs a file-name search over one volume and turns its results into a stream of catalog events.
 * Subscribing to scan() connects the observer to the wrapper's subject and then starts the search,
 * whose handlers call the wrapper, which converts the found items to locations and publishes them.
 * Two locks divide the state: the browser query's lock covers the one allowed subscription, the
 * wrapper's mutex covers the current search. Starting again replaces the search but keeps the
 * wrapper and its subject, while stop() ends the search and completes the stream.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogBrowserQuery.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Localization/Localized.h"
#include "core/Reactive/Subjects.h"
#include "core/Utils/Extensions/FileSystemOperations.h"
#include "core/Utils/Extensions/PathText.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/PathMapping/PathMapping.h"

namespace quor {

// The static toString() can be called while the base class is still being built, before _code is
// set. Code::destroyed gives the text "CatalogBrowserError.destroyed".
CatalogBrowserError::CatalogBrowserError(Code code)
    : Error(std::string("CatalogBrowserError.") + std::string(toString(code))), _code(code) {}

std::string_view CatalogBrowserError::toString(Code code) {
    switch (code) {
    case Code::destroyed:
        return "destroyed";
    case Code::scanInProgress:
        return "scanInProgress";
    case Code::searchSetupError:
        return "searchSetupError";
    }
    return "unknown";
}

// Receives the search's results and changes, turns them into locations and publishes the events.
class CatalogBrowserQueryWrapper : public std::enable_shared_from_this<CatalogBrowserQueryWrapper> {
public:
    CatalogBrowserQueryWrapper(CatalogVolume volume, std::string scope)
        : volume(std::move(volume)), scope(std::move(scope)) {}
    ~CatalogBrowserQueryWrapper() { stop(); }

    // Takes the new search, handing the previous one to a background queue to be ended there (it
    // waits for its own work, which must not happen under the browser query's lock).
    void attach(std::shared_ptr<DiscoveryQuery> query) {
        // Declared outside the locked block so that the old search is neither stopped nor released
        // while the mutex is held.
        std::shared_ptr<DiscoveryQuery> previous;
        {
            std::lock_guard lock(mutex);
            previous = std::exchange(metadataQuery, std::move(query));
        }
        if (previous)
            DispatchQueue::global(QualityOfService::utility).async([previous] { previous->stopQuery(); });
    }

    // The exchange leaves null behind, so of several callers only one gets the search to stop.
    // stopQuery() runs outside the mutex because a handler still at work may need that mutex in
    // currentQuery(). Completion comes last, after the search has been told to end.
    void stop() {
        std::shared_ptr<DiscoveryQuery> query;
        {
            std::lock_guard lock(mutex);
            query = std::exchange(metadataQuery, nullptr);
        }
        if (query)
            query->stopQuery();
        catalogPublishSubject.onCompleted();
    }

    // The handlers hold the wrapper weakly: it owns the search, and a strong pointer back would
    // form a cycle that keeps both alive. A handler that runs after the wrapper is gone does
    // nothing. The wrapper must already be owned by a shared pointer when this is called.
    DiscoveryQuery::Handlers handlers() {
        std::weak_ptr<CatalogBrowserQueryWrapper> weak = weak_from_this();
        return {[weak](const std::vector<DiscoveryItem>& results) {
                    if (auto self = weak.lock())
                        self->finishGathering(results);
                },
                [weak](const DiscoveryUpdate& update) {
                    if (auto self = weak.lock())
                        self->queryUpdated(update);
                }};
    }

    // Maps found items to locations and drops those with an empty path, without a recognised kind,
    // or left by an unfinished conversion. The result can therefore be shorter than the input, or
    // empty.
    std::vector<CatalogLocation> catalogLocations(const std::vector<DiscoveryItem>& items) const {
        std::vector<CatalogLocation> locations;
        for (const auto& item : items) {
            if (item.path.empty())
                continue;
            const std::string typeIdentifierText = typeIdentifier(item.path).value_or("");
            const std::string extension = pathExtension(item.path);
            std::optional<CatalogType> kind;
            // The candidates are the known kinds, not just those the query was created with. The
            // first match wins, so where two kinds share an extension, as Luminar3 and Luminar4
            // do, the order of knownCases() decides.
            for (CatalogType candidate : catalog_type::knownCases()) {
                auto uti = catalog_type::uniformTypeIdentifier(candidate);
                // A kind without a type identifier is passed over even if its extension would
                // match.
                if (!uti)
                    continue;
                auto candidateExtension = catalog_type::fileExtension(candidate);
                if (*uti == typeIdentifierText || (candidateExtension && *candidateExtension == extension)) {
                    kind = candidate;
                    break;
                }
            }
            if (!kind)
                continue;
            // What a conversion that did not end well left is no catalog to offer.
            if (unfinished_output::unfinishedPlaceOf(item.path))
                continue;
            // The extension is shared by both Photos layouts: the library's own version file tells
            // them apart, as it does for the factory. A library whose version cannot be read keeps
            // the extension's kind.
            if (extension == "photoslibrary") {
                if (auto version = CatalogHelperFactory::photosLibrarySchemaVersion(item.path))
                    if (auto layout = CatalogHelperFactory::photosLibraryKind(*version))
                        kind = layout;
            }
            std::string name = !item.displayName.empty()
                                   ? item.displayName
                                   : localized("Volume.NoName", "Name of a volume without name");
            locations.emplace_back(volume, *kind, std::move(name), std::filesystem::path(item.path));
        }
        return locations;
    }

    void publish(const std::vector<CatalogLocation>& locations, CatalogEventType type) {
        for (const auto& location : locations)
            catalogPublishSubject.onNext(CatalogEvent(location, type));
    }

    // Handles the end of the first gathering: updates are held back while the found catalogs and
    // then the marker go out, so that later changes follow the marker.
    void finishGathering(const std::vector<DiscoveryItem>& results) {
        // Holding this pointer keeps the search alive and ensures that updates are enabled again
        // on the same object they were disabled on, even if attach() swaps in another search
        // meanwhile.
        auto query = currentQuery();
        if (query)
            query->disableUpdates();
        QUOR_CATALOG_LOG(LogLevel::info, "finishGathering(notification:)", "Found {} items", results.size());
        for (const auto& location : catalogLocations(results)) {
            const std::string url = location.url->string();
            QUOR_CATALOG_LOG(LogLevel::debug, "finishGathering(notification:)",
                             "FOR VOLUME SCOPE [{}] : {} : {}", scope, url,
                             location.volume.volumeURL().string());
            if (url.starts_with(scope))
                catalogPublishSubject.onNext(CatalogEvent(location, CatalogEventType::CatalogAdded));
        }
        // Exactly one marker per gathering, also when nothing was found.
        catalogPublishSubject.onNext(
            CatalogEvent(CatalogLocation(volume, CatalogType::Unknown, "", std::nullopt),
                         CatalogEventType::CatalogFirstQueryPhaseEnded));
        if (query)
            query->enableUpdates();
    }

    // Converts the three lists first, so an update that touches only unrecognised items publishes
    // nothing. Otherwise additions go out before removals, and removals before changes.
    void queryUpdated(const DiscoveryUpdate& update) {
        const auto changed = catalogLocations(update.changed);
        const auto removed = catalogLocations(update.removed);
        const auto added = catalogLocations(update.added);
        QUOR_CATALOG_LOG(LogLevel::info, "queryUpdated(notification:)",
                         "in queryUpdated  changed:{}   added:{} removed:{}", changed.size(), added.size(),
                         removed.size());
        auto query = currentQuery();
        if (query)
            query->disableUpdates();
        if (!changed.empty() || !removed.empty() || !added.empty()) {
            publish(added, CatalogEventType::CatalogAdded);
            publish(removed, CatalogEventType::CatalogRemoved);
            publish(changed, CatalogEventType::CatalogChanged);
        }
        if (query)
            query->enableUpdates();
    }

    // Returns a copy of the pointer taken under the mutex, so the caller can go on using the
    // search after stop() or attach() has taken it out of the member.
    std::shared_ptr<DiscoveryQuery> currentQuery() {
        std::lock_guard lock(mutex);
        return metadataQuery;
    }

    PublishSubject<CatalogEvent> catalogPublishSubject;
    const CatalogVolume volume;
    const std::string scope;

private:
    // Guards metadataQuery alone; volume and scope are const and are read without it.
    std::mutex mutex;
    std::shared_ptr<DiscoveryQuery> metadataQuery;
};

namespace {

// Translates the volume's own URL into the place where it is mounted here, as text with forward
// slashes.
std::string scopeOf(const CatalogVolume& volume, const VolumeProvider& provider) {
    return PathMapping(provider).resolve(volume.volumeURL().generic_string()).generic_string();
}

} // namespace

// The wrapper is built from the member _volume because the parameter has been moved from by then.
// This relies on _volume being declared before _delegateWrapper in the class.
CatalogBrowserQuery::CatalogBrowserQuery(std::vector<CatalogType> types, CatalogVolume volume,
                                         const VolumeProvider& provider,
                                         std::optional<std::filesystem::path> searchScope)
    : _types(std::move(types)), _volume(std::move(volume)), _provider(provider),
      _delegateWrapper(std::make_shared<CatalogBrowserQueryWrapper>(
          _volume, searchScope ? searchScope->generic_string() : scopeOf(_volume, provider))),
      _workerQueue(std::string(workerQueueLabel)) {}

std::shared_ptr<CatalogBrowserQuery> CatalogBrowserQuery::create(std::vector<CatalogType> types,
                                                                 CatalogVolume volume,
                                                                 const VolumeProvider& provider) {
    // The constructor is protected, so std::make_shared cannot reach it. Shared ownership is
    // required because scan() calls weak_from_this().
    return std::shared_ptr<CatalogBrowserQuery>(
        new CatalogBrowserQuery(std::move(types), std::move(volume), provider));
}

std::shared_ptr<CatalogBrowserQuery> CatalogBrowserQuery::create(CatalogQuery query,
                                                                 const VolumeProvider& provider) {
    return create(std::move(query.types), std::move(query.volume), provider);
}

std::shared_ptr<CatalogBrowserQuery> CatalogBrowserQuery::create(CatalogQuery query,
                                                                 const std::filesystem::path& searchScope,
                                                                 const VolumeProvider& provider) {
    return std::shared_ptr<CatalogBrowserQuery>(
        new CatalogBrowserQuery(std::move(query.types), std::move(query.volume), provider, searchScope));
}

// A virtual call in a destructor does not reach derived classes, so an override of stop() is not
// run from here.
CatalogBrowserQuery::~CatalogBrowserQuery() {
    stop();
}

std::filesystem::path CatalogBrowserQuery::searchScope() const {
    return _delegateWrapper->scope;
}

void CatalogBrowserQuery::stop() {
    _delegateWrapper->stop();
}

// False comes only from an empty suffix list, and it is returned before attach(), so a search
// already running stays in place. A failed first start leads to a second attempt without change
// watching and still to true.
bool CatalogBrowserQuery::startQuery() {
    std::vector<std::string> suffixes;
    for (CatalogType type : _types) {
        auto extension = catalog_type::fileExtension(type);
        if (extension && !extension->empty())
            suffixes.emplace_back(*extension); // duplicates (Luminar3, Luminar4) do no harm
    }
    if (suffixes.empty())
        return false;

    DiscoveryQuery::Options options;
    options.searchScope = _delegateWrapper->scope;
    options.nameSuffixes = std::move(suffixes);
    options.isPackage = [](const std::filesystem::path& path) { return isFilePackage(path); };
    options.notificationBatchingInterval = _batchingInterval;
    options.logger = catalogLogger();
    auto query = std::make_shared<DiscoveryQuery>(options, _workerQueue, _delegateWrapper->handlers());
    if (!query->startQuery()) {
        // Without change watching the catalogs present are still found.
        options.watchForUpdates = false;
        // A new search object is built because the changed option has to be passed to the
        // constructor; the one that failed to start was never attached.
        query = std::make_shared<DiscoveryQuery>(options, _workerQueue, _delegateWrapper->handlers());
        _delegateWrapper->attach(query);
        query->startQuery();
        return true;
    }
    _delegateWrapper->attach(query);
    return true;
}

// Nothing happens until someone subscribes. The closure holds the query weakly, so keeping the
// returned stream does not keep the query alive.
Observable<CatalogEvent> CatalogBrowserQuery::scan() {
    std::weak_ptr<CatalogBrowserQuery> weak = weak_from_this();
    return Observable<CatalogEvent>::create([weak](const Observer<CatalogEvent>& observer) -> Disposable {
        auto self = weak.lock();
        if (!self) {
            observer.onError(std::make_exception_ptr(CatalogBrowserError::destroyed()));
            return Disposable::empty();
        }
        // Held from the check through startQuery(), so two simultaneous subscribers cannot both
        // find _scanDisposable empty.
        std::unique_lock lock(self->_lock);
        if (self->_scanDisposable) {
            // Released before the observer is told, since its error handler may call back into
            // this query and the mutex is not recursive.
            lock.unlock();
            observer.onError(std::make_exception_ptr(CatalogBrowserError::scanInProgress()));
            return Disposable::empty();
        }
        // The subscription comes before the start because a publish subject does not replay:
        // events sent earlier would be lost.
        self->_scanDisposable =
            self->_delegateWrapper->catalogPublishSubject.asObservable().subscribe(Observer<CatalogEvent>(
                [weak, observer](const CatalogEvent& event) {
                    if (weak.expired())
                        observer.onError(std::make_exception_ptr(CatalogBrowserError::destroyed()));
                    else
                        observer.onNext(event);
                },
                [observer](std::exception_ptr error) { observer.onError(error); },
                [observer] { observer.onCompleted(); }));
        if (!self->startQuery()) {
            lock.unlock();
            observer.onError(std::make_exception_ptr(CatalogBrowserError::searchSetupError()));
            return Disposable::empty();
        }
        // Disposing clears _scanDisposable, which lets a later scan() subscribe. That scan calls
        // startQuery(), and attach() then retires the search that was still running.
        return Disposable([weak] {
            if (auto query = weak.lock()) {
                std::lock_guard guard(query->_lock);
                if (query->_scanDisposable) {
                    query->_scanDisposable->dispose();
                    query->_scanDisposable.reset();
                }
            }
        });
    });
}

} // namespace quor
