// The reactive reads of all objects and the prepare phase that every conversion runs before it
// writes anything.

#include "catalog-library/Catalogs/Conversion/ReaderPreparation.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/CatalogHelperRx.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <variant>

namespace quor {
namespace {

struct ReadNames {
    std::string_view event;
    std::string_view interval;
    std::string_view cancellationDetail;
};

template <class Capability, class List, class Read>
Observable<List> readAll(const std::shared_ptr<Capability>& reader, const CancellationRef& cancellation,
                         ReadNames names, Read read) {
    std::weak_ptr<Capability> weakReader = reader;
    const auto& log = QuorCatalogKitModule::catalogHelperSignpostLog();
    OpaqueSignpostID signpostID = makeSignpostID(log, reader.get());
    return Observable<List>::create(
        [weakReader, cancellation, names, read, signpostID](const Observer<List>& observer) {
            const auto& log = QuorCatalogKitModule::catalogHelperSignpostLog();
            signpostEvent(log, names.event);
            signpostBegin(log, names.interval, signpostID);
            auto strongReader = weakReader.lock();
            List list;
            if (strongReader)
                list = read(*strongReader, cancellation);
            signpostEnd(log, names.interval, signpostID);
            // Asked after the read: a reader that ignores the cancellation object still reads its whole
            // list, which is dropped here.
            if (cancellation && cancellation->isCancelled()) {
                observer.onError(std::make_exception_ptr(
                    CoreError::operationCancelledByUser(std::string(names.cancellationDetail))));
            } else if (!strongReader) {
                observer.onError(std::make_exception_ptr(CoreError::instanceMissing()));
            } else {
                observer.onNext(list);
                observer.onCompleted();
            }
            return Disposable::empty();
        });
}

// The single value of a synchronous single-shot stream, or its failure.
template <class T>
std::variant<T, std::exception_ptr> awaitSingle(const Observable<T>& stream) {
    std::optional<T> value;
    std::exception_ptr failure;
    DisposeBag bag;
    stream.subscribe([&](const T& v) { value = v; }, [&](std::exception_ptr e) { failure = e; })
        .disposed(bag);
    if (failure)
        return failure;
    if (!value)
        return std::make_exception_ptr(CoreError::instanceMissing());
    return std::move(*value);
}

void report(const Observer<CatalogReadingProgress>& observer, std::string_view key, std::string_view note,
            double fraction) {
    observer.onNext(CatalogReadingProgress{localized(key, note), fraction});
}

// While it lives, a pass of a reader that tells its progress is reported with a count ("Reading all
// originals: 4200 of 20000…"): the part of the pass done, of the `expected` objects the catalog says it
// holds, each time that count moves. The report's fraction moves from `first` to `last` with the pass.
// A reader that tells nothing, or a catalog that names no count, is reported as before, uncounted.
class CountedPass {
public:
    CountedPass(CatalogHelper& reader, ProgressScope scope, std::optional<std::int64_t> expected,
                std::string format, double first, double last,
                const Observer<CatalogReadingProgress>& observer) {
        auto* progressReader = dynamic_cast<CatalogHelperWithProgress*>(&reader);
        if (!progressReader || !expected || *expected <= 0)
            return;
        auto state = std::make_shared<State>();
        // Told on the reading threads, one at a time or several at once.
        _token = progressReader->addProgressObserver(
            scope, [state, total = *expected, format = std::move(format), first, last,
                    observer](const std::shared_ptr<Progress>& progress) {
                if (!progress)
                    return;
                const double fraction = std::clamp(progress->fractionCompleted(), 0.0, 1.0);
                const auto done = std::min(
                    total, static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(total))));
                std::lock_guard lock(state->mutex);
                if (done == state->shown)
                    return;
                state->shown = done;
                observer.onNext(CatalogReadingProgress{
                    fillLocalizedFormat(format, {std::to_string(done), std::to_string(total)}),
                    first + (last - first) * fraction});
            });
    }
    ~CountedPass() {
        if (_token)
            _token->cancel();
    }
    CountedPass(const CountedPass&) = delete;
    CountedPass& operator=(const CountedPass&) = delete;

private:
    struct State {
        std::mutex mutex;
        std::int64_t shown = -1;
    };
    std::shared_ptr<ProgressNotificationToken> _token;
};

// The counts the catalog says it holds, when its reader tells its reads' progress (asked only then).
struct ExpectedCounts {
    std::optional<std::int64_t> masters;
    std::optional<std::int64_t> videos;
};

ExpectedCounts expectedCounts(CatalogHelper& reader) {
    ExpectedCounts counts;
    if (!dynamic_cast<CatalogHelperWithProgress*>(&reader))
        return counts;
    try {
        // The summary's counts, which the run expects and its report compares with.
        const CatalogInfo info = reader.getInfo();
        if (info.photoCount)
            counts.masters = info.photoCount->totalMasterCount();
        if (info.videoCount)
            counts.videos = info.videoCount->totalVideoCount();
    } catch (...) {
        // No count: the reads are reported uncounted.
        QUOR_CATALOG_LOG(LogLevel::warning, "rxPrepare(withCoordinator:observable:)",
                         "The source's counts could not be read: {}", describe(std::current_exception()));
    }
    return counts;
}

} // namespace

Observable<HasMasters::Masters> rxReadAllMasters(const std::shared_ptr<HasMasters>& reader,
                                                 const CancellationRef& cancellation) {
    return readAll<HasMasters, HasMasters::Masters>(
        reader, cancellation,
        {"Reading all masters", "Scanning all masters", "Masters building was cancelled"},
        [](HasMasters& r, const CancellationRef& c) { return r.masters(c); });
}

Observable<HasVersions::Versions> rxReadAllVersions(const std::shared_ptr<HasVersions>& reader,
                                                    const CancellationRef& cancellation) {
    return readAll<HasVersions, HasVersions::Versions>(
        reader, cancellation,
        {"Reading all versions", "Scanning all versions", "Versions building was cancelled"},
        [](HasVersions& r, const CancellationRef& c) { return r.versions(c); });
}

Observable<HasVideos::Videos> rxReadAllVideos(const std::shared_ptr<HasVideos>& reader,
                                              const CancellationRef& cancellation) {
    return readAll<HasVideos, HasVideos::Videos>(
        reader, cancellation, {"Reading all videos", "Scanning all videos", "Videos building was cancelled"},
        [](HasVideos& r, const CancellationRef& c) { return r.videos(c); });
}

Observable<HasVideoVersions::VideoVersions>
rxReadAllVideoVersions(const std::shared_ptr<HasVideoVersions>& reader, const CancellationRef& cancellation) {
    return readAll<HasVideoVersions, HasVideoVersions::VideoVersions>(
        reader, cancellation,
        {"Reading all videos versions", "Scanning all videos versions",
         "Video Versions building was cancelled"},
        [](HasVideoVersions& r, const CancellationRef& c) { return r.videoVersions(c); });
}

bool rxPrepare(const std::shared_ptr<CatalogHelper>& reader,
               const std::shared_ptr<ConversionCoordinator>& coordinator,
               const Observer<CatalogReadingProgress>& observer) {
    report(observer, "Converter.StartingExport", "Progress message when export is starting (with ...)", 0.0);
    if (coordinator->consumeCancellationRequest())
        return false;

    QuorCatalogKitModule::signpostEvent("Prepare");
    const auto& log = QuorCatalogKitModule::catalogHelperSignpostLog();
    const OpaqueSignpostID signpostID = makeSignpostID(log, reader.get());

    std::weak_ptr<CatalogHelper> weakSelf = reader;
    auto self = weakSelf.lock();
    auto masterReader = std::dynamic_pointer_cast<HasMasters>(self);
    if (!masterReader)
        return false;
    report(observer, "Converter.ReadingAllMasters",
           "Progress message during export when masters are being read", 0.05);
    const ExpectedCounts expected = expectedCounts(*self);

    const CancellationRef cancellation = coordinator;
    // The view is the coordinator's only once the whole source is read: a read that fails or is
    // cancelled leaves the coordinator's view as it was.
    SourceCatalog view = coordinator->emptySource();
    // Registration step: the reader must still exist and the coordinator not be cancelled; a later
    // object with the same uuid replaces an earlier one in the view's index.
    auto registerAll = [&](std::string_view interval, auto list, const auto& keep) -> std::exception_ptr {
        if (weakSelf.expired())
            return std::make_exception_ptr(CoreError::instanceMissing());
        if (coordinator->consumeCancellationRequest())
            return std::make_exception_ptr(CoreError::operationCancelledByUser("Preparation was cancelled"));
        signpostBegin(log, interval, signpostID);
        keep(std::move(list));
        signpostEnd(log, interval, signpostID);
        return nullptr;
    };

    // The chain: each phase starts when the previous one has delivered; any failure ends it.
    auto runChain = [&]() -> std::exception_ptr {
        auto masters = [&] {
            const CountedPass counted(
                *masterReader, ProgressScope::masterScanning, expected.masters,
                localized("Converter.ReadingMastersCounted",
                          "Progress message during export when masters are being read, with the count of "
                          "those read. Takes 2 %@ parameters: the count read and the count of all."),
                0.05, 0.4, observer);
            return awaitSingle(rxReadAllMasters(masterReader, cancellation));
        }();
        if (auto* error = std::get_if<std::exception_ptr>(&masters))
            return *error;
        masterReader.reset(); // the streams hold only weak references from here on
        if (auto error = registerAll("Registering all masters", std::move(std::get<0>(masters)),
                                     [&](auto list) { view.setMasters(std::move(list)); }))
            return error;

        std::optional<HasVersions::Versions> versions;
        if (auto reader = std::dynamic_pointer_cast<HasVersions>(weakSelf.lock())) {
            report(observer, "Converter.ReadingAllVersions",
                   "Progress message during export when versions are being read", 0.4);
            auto read = awaitSingle(rxReadAllVersions(reader, cancellation));
            if (auto* error = std::get_if<std::exception_ptr>(&read))
                return *error;
            versions = std::move(std::get<0>(read));
        }
        if (auto error = registerAll("Registering all versions", std::move(versions), [&](auto list) {
                if (list)
                    view.setVersions(std::move(*list));
            }))
            return error;

        std::optional<HasVideos::Videos> videos;
        if (auto reader = std::dynamic_pointer_cast<HasVideos>(weakSelf.lock())) {
            report(observer, "Converter.ReadingAllVideos",
                   "Progress message during export when videos are being read", 0.8);
            const CountedPass counted(
                *reader, ProgressScope::videoScanning, expected.videos,
                localized("Converter.ReadingVideosCounted",
                          "Progress message during export when videos are being read, with the count of "
                          "those read. Takes 2 %@ parameters: the count read and the count of all."),
                0.8, 0.9, observer);
            auto read = awaitSingle(rxReadAllVideos(reader, cancellation));
            if (auto* error = std::get_if<std::exception_ptr>(&read))
                return *error;
            videos = std::move(std::get<0>(read));
        }
        if (auto error = registerAll("Registering all videos", std::move(videos), [&](auto list) {
                if (list)
                    view.setVideos(std::move(*list));
            }))
            return error;

        std::optional<HasVideoVersions::VideoVersions> videoVersions;
        if (auto reader = std::dynamic_pointer_cast<HasVideoVersions>(weakSelf.lock())) {
            report(observer, "Converter.ReadingAllVideoVersions",
                   "Progress message during export when videos versions are being read", 0.9);
            auto read = awaitSingle(rxReadAllVideoVersions(reader, cancellation));
            if (auto* error = std::get_if<std::exception_ptr>(&read))
                return *error;
            videoVersions = std::move(std::get<0>(read));
        }
        if (auto error =
                registerAll("Registering all video versions", std::move(videoVersions), [&](auto list) {
                    if (list)
                        view.setVideoVersions(std::move(*list));
                }))
            return error;

        // The rest of the source: folders, per-photo answers, albums, projects, sessions, stacks,
        // keywords and faces.
        auto reader = weakSelf.lock();
        if (!reader)
            return std::make_exception_ptr(CoreError::instanceMissing());
        signpostBegin(log, "Reading the rest of the source", signpostID);
        try {
            view.readRest(*reader, cancellation);
        } catch (...) {
            signpostEnd(log, "Reading the rest of the source", signpostID);
            return std::current_exception();
        }
        signpostEnd(log, "Reading the rest of the source", signpostID);
        if (!view.isRead() || coordinator->consumeCancellationRequest())
            return std::make_exception_ptr(CoreError::operationCancelledByUser("Preparation was cancelled"));
        // Both files of every raw + JPEG pair reach the destination: a pair it does not keep as one
        // photo becomes two before any writer sees the source.
        if (const auto& creator = coordinator->creator()) {
            const auto split = view.splitFilePairs(
                [&](const MasterDefinition& master) { return creator->keepsFilePair(master); });
            if (split > 0)
                QUOR_CATALOG_LOG(LogLevel::info, "rxPrepare(withCoordinator:observable:)",
                                 "{} raw + JPEG pairs are written as two photos each", split);
        }
        coordinator->setSource(std::move(view));
        return nullptr;
    };

    self.reset();
    bool result = false;
    if (auto error = runChain()) {
        QUOR_CATALOG_LOG(LogLevel::error, "rxPrepare(withCoordinator:observable:)",
                         "The coordinator failed to prepare the data because of error: {}", describe(error));
        result = false;
    } else {
        const bool flag = true;
        QUOR_CATALOG_LOG(LogLevel::debug, "rxPrepare(withCoordinator:observable:)",
                         "CatalogHelper [RX] prepared with flag : {}", flag ? "true" : "false");
        result = flag;
        QUOR_CATALOG_LOG(LogLevel::info, "rxPrepare(withCoordinator:observable:)",
                         "The coordinator completed the preparation");
        result = true;
    }
    return result;
}

} // namespace quor
