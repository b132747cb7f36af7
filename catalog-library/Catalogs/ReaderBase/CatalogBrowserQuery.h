#pragma once

// Finds the catalogs of chosen kinds on one volume and reports them as a stream of events: one
// "added" event per catalog found by the first gathering, then exactly one marker event
// (CatalogFirstQueryPhaseEnded, with the query's volume, no URL and kind Unknown) when that gathering
// has ended (also when it found nothing), then "added", "removed" and "changed" events as the volume
// changes. The search is platform/Discovery's file-name search under the place where the volume is
// mounted here, by the kinds' extensions (the name's end, without dot, case-sensitive).
//
// Events are published on the query's serial worker queue "cloud.quir.brontavel.catalog-query.workerQueue".
// The stream's closures hold the browser query weakly; the query is owned by std::shared_ptr (create()).

#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Base/Error.h"
#include "core/Reactive/Observable.h"
#include "platform/Discovery/DiscoveryQuery.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/Volumes/VolumeProvider.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

struct CatalogQuery {
    CatalogQuery(CatalogVolume volume, std::vector<CatalogType> types)
        : volume(std::move(volume)), types(std::move(types)) {}
    CatalogVolume volume;
    std::vector<CatalogType> types;
};

enum class CatalogEventType { CatalogAdded, CatalogRemoved, CatalogChanged, CatalogFirstQueryPhaseEnded };

struct CatalogEvent {
    CatalogEvent(CatalogLocation location, CatalogEventType event)
        : location(std::move(location)), event(event) {}
    CatalogLocation location;
    CatalogEventType event;
};

class CatalogBrowserError : public Error {
public:
    enum class Code { destroyed = 0, scanInProgress = 1, searchSetupError = 2 };

    explicit CatalogBrowserError(Code code);
    static CatalogBrowserError destroyed() { return CatalogBrowserError(Code::destroyed); }
    static CatalogBrowserError scanInProgress() { return CatalogBrowserError(Code::scanInProgress); }
    static CatalogBrowserError searchSetupError() { return CatalogBrowserError(Code::searchSetupError); }

    Code code() const { return _code; }
    static std::string_view toString(Code code);
    bool operator==(const CatalogBrowserError& other) const { return _code == other._code; }

private:
    Code _code;
};

class CatalogBrowserQueryWrapper;

class CatalogBrowserQuery : public std::enable_shared_from_this<CatalogBrowserQuery> {
public:
    static constexpr std::string_view workerQueueLabel = "cloud.quir.brontavel.catalog-query.workerQueue";

    // `provider` finds where the volume is mounted here; it must outlive the query.
    static std::shared_ptr<CatalogBrowserQuery>
    create(std::vector<CatalogType> types, CatalogVolume volume,
           const VolumeProvider& provider = VolumeProvider::system());
    static std::shared_ptr<CatalogBrowserQuery>
    create(CatalogQuery query, const VolumeProvider& provider = VolumeProvider::system());
    // A search of the volume below another folder than its mount point (the root file system is
    // searched from the home folder, not from "/").
    static std::shared_ptr<CatalogBrowserQuery>
    create(CatalogQuery query, const std::filesystem::path& searchScope,
           const VolumeProvider& provider = VolumeProvider::system());
    // Runs stop(): the event stream completes.
    virtual ~CatalogBrowserQuery();

    CatalogBrowserQuery(const CatalogBrowserQuery&) = delete;
    CatalogBrowserQuery& operator=(const CatalogBrowserQuery&) = delete;

    // Ends the search and completes the event stream.
    virtual void stop();
    // A deferred stream of the events; it fails with CatalogBrowserError: destroyed (the query is
    // gone), scanInProgress (a scan is already subscribed, or an earlier set-up failed),
    // searchSetupError (no kind has a non-empty extension). Disposing it does not stop the search.
    virtual Observable<CatalogEvent> scan();
    // Starts a new search (replacing the previous one). False when no kind has a non-empty extension.
    virtual bool startQuery();

    const std::vector<CatalogType>& types() const { return _types; }
    const CatalogVolume& volume() const { return _volume; }
    // Where the volume is searched: its mount point here.
    std::filesystem::path searchScope() const;
    // How long changes are collected before they are published (0.5 seconds unless set).
    void setNotificationBatchingInterval(std::chrono::milliseconds interval) { _batchingInterval = interval; }

protected:
    CatalogBrowserQuery(std::vector<CatalogType> types, CatalogVolume volume, const VolumeProvider& provider,
                        std::optional<std::filesystem::path> searchScope = std::nullopt);

private:
    std::vector<CatalogType> _types;
    CatalogVolume _volume;
    const VolumeProvider& _provider;
    std::mutex _lock; // guards _scanDisposable
    std::optional<Disposable> _scanDisposable;
    std::shared_ptr<CatalogBrowserQueryWrapper> _delegateWrapper;
    DispatchQueue _workerQueue;
    std::chrono::milliseconds _batchingInterval{500};
};

} // namespace quor
