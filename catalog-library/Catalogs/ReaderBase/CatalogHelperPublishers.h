#pragma once

// A reader's masters as a stream: once asked, the reader reads its masters (all, or those with given
// identifiers) on a queue of the subscription's own and each master read, or each master it failed
// to read, is delivered with the reading progress on a second queue, followed by completion. The
// stream never fails.
//
// The subscription registers itself as the reader's target while it exists (replacing an earlier
// target) and removes itself after a completion that reached its subscriber. The reader holds only a
// small forwarder that refers to the subscription weakly, so a reader keeping a cancelled
// subscription's target keeps nothing else alive.
//
// Cancelling stops delivery at once and asks the reader to stop reading (readers that honour their
// cancellation token end early; the others read to the end and their events are dropped).

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Cancellation/SimpleCancellable.h"
#include "core/Reactive/Observable.h"
#include "core/Reactive/Subjects.h"
#include "platform/Dispatch/Dispatch.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace quor {

struct MasterReadEvent {
    // Fraction of the masters read so far, as the reader computes it; absent in an error event.
    std::optional<double> progress;
    std::variant<std::shared_ptr<MasterDefinition>, CatalogReadError> result;

    bool isError() const { return std::holds_alternative<CatalogReadError>(result); }
    // Null in an error event.
    std::shared_ptr<MasterDefinition> master() const;
    std::optional<CatalogReadError> error() const;
};

namespace CatalogHelperPublishers {

class MasterReadSubscription : public MasterTrigger,
                               public std::enable_shared_from_this<MasterReadSubscription> {
public:
    static constexpr const char* masterReadQueueLabel = "Combine-Masters-Reading";
    static constexpr const char* masterReceiveQueueLabel = "Combine-Masters-Receive";

    // Use MasterReadPublisher::receive().
    MasterReadSubscription(std::shared_ptr<CatalogHelperWithCombine> helper,
                           std::optional<std::set<std::string>> mastersUuids);

    // The first call starts the reading (at most once) and attaches the delivery; later calls do
    // nothing. Demand sizes are not counted: every event is delivered.
    void request();
    // Stops delivery to the subscriber and asks the reader to stop.
    void cancel();

    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override;
    void trigger(const CatalogReadError& error) override;

    const DispatchQueue& masterReadQueue() const { return _masterReadQueue; }
    const DispatchQueue& masterReceiveQueue() const { return _masterReceiveQueue; }
    bool isInitialized() const;

private:
    friend class MasterReadPublisher;
    void attach(Observer<MasterReadEvent> subscriber);
    void read();
    void deliver(const MasterReadEvent& event);
    void complete();

    mutable std::mutex _mutex;
    bool _isInitialized = false;
    std::optional<Observer<MasterReadEvent>> _subscriber;
    std::shared_ptr<CatalogHelperWithCombine> _helper;
    std::optional<std::set<std::string>> _mastersUuids;
    PublishSubject<MasterReadEvent> _events;
    DispatchQueue _masterReadQueue;
    DispatchQueue _masterReceiveQueue;
    std::shared_ptr<SimpleCancellable> _cancellation;
};

class MasterReadPublisher {
public:
    MasterReadPublisher(std::shared_ptr<CatalogHelperWithCombine> helper,
                        std::optional<std::set<std::string>> mastersUuids);

    // Creates the subscription, registers it as the reader's target and hands it back; nothing is
    // read before its request().
    std::shared_ptr<MasterReadSubscription> receive(Observer<MasterReadEvent> subscriber) const;
    // Subscribing receives and requests at once; disposing cancels.
    Observable<MasterReadEvent> asObservable() const;

    const std::shared_ptr<CatalogHelperWithCombine>& helper() const { return _helper; }
    const std::optional<std::set<std::string>>& mastersUuids() const { return _mastersUuids; }

private:
    std::shared_ptr<CatalogHelperWithCombine> _helper;
    std::optional<std::set<std::string>> _mastersUuids;
};

} // namespace CatalogHelperPublishers

// The stream of the reader's masters (absent identifiers: all); none when the reader has no masters.
std::optional<Observable<MasterReadEvent>>
mastersPublisher(const std::shared_ptr<CatalogHelperWithCombine>& reader,
                 std::optional<std::set<std::string>> mastersUuids);

} // namespace quor
