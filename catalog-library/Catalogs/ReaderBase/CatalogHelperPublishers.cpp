/*
 * Turns a reader's callbacks into an observable stream of master events. Subscribing creates one
 * subscription, registers a forwarder with the reader and then queues the read. What the reader
 * reports goes into a subject, from there to the receive queue, and so to the subscriber.
 * Attaching has to come before requesting, because the reader needs its target and the
 * subscription its subscriber before the first report. One mutex guards the subscriber and the
 * started flag, and it is released before the subscriber or the reader is called.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogHelperPublishers.h"

#include "catalog-library/CatalogLog.h"
#include "platform/Dispatch/Dispatch.h"

namespace quor {

std::shared_ptr<MasterDefinition> MasterReadEvent::master() const {
    // An error event gives null here instead of throwing. A null master alone does not prove an
    // error, since a reader may also report a null object with progress.
    if (auto master = std::get_if<std::shared_ptr<MasterDefinition>>(&result))
        return *master;
    return nullptr;
}

std::optional<CatalogReadError> MasterReadEvent::error() const {
    if (auto error = std::get_if<CatalogReadError>(&result))
        return *error;
    return std::nullopt;
}

namespace CatalogHelperPublishers {

namespace {

// What the reader holds as its target: it passes reports on while the subscription lives.
class TriggerForwarder : public MasterTrigger {
public:
    explicit TriggerForwarder(std::weak_ptr<MasterReadSubscription> subscription)
        : _subscription(std::move(subscription)) {}
    void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) override {
        // The lock keeps the subscription alive for the length of the call; once the subscription
        // is gone, reports are dropped silently.
        if (auto subscription = _subscription.lock())
            subscription->trigger(object, progress);
    }
    void trigger(const CatalogReadError& error) override {
        if (auto subscription = _subscription.lock())
            subscription->trigger(error);
    }

private:
    std::weak_ptr<MasterReadSubscription> _subscription;
};

} // namespace

MasterReadSubscription::MasterReadSubscription(std::shared_ptr<CatalogHelperWithCombine> helper,
                                               std::optional<std::set<std::string>> mastersUuids)
    : _helper(std::move(helper)), _mastersUuids(std::move(mastersUuids)),
      _masterReadQueue(masterReadQueueLabel, DispatchQueue::Attributes::serial, QualityOfService::defaultQoS),
      _masterReceiveQueue(masterReceiveQueueLabel, DispatchQueue::Attributes::serial,
                          QualityOfService::defaultQoS),
      _cancellation(std::make_shared<SimpleCancellable>()) {}

void MasterReadSubscription::attach(Observer<MasterReadEvent> subscriber) {
    {
        std::lock_guard lock(_mutex);
        _subscriber = std::move(subscriber);
    }
    // This cannot move into the constructor: weak_from_this() is empty until a shared_ptr owns the
    // object, and the forwarder would then drop every report.
    _helper->setTarget(std::make_shared<TriggerForwarder>(weak_from_this()));
}

bool MasterReadSubscription::isInitialized() const {
    std::lock_guard lock(_mutex);
    return _isInitialized;
}

void MasterReadSubscription::request() {
    {
        std::lock_guard lock(_mutex);
        if (_isInitialized)
            return;
        // Set under the same lock as the test, so two simultaneous calls cannot both start a read.
        _isInitialized = true;
    }
    // For a reader without masters nothing is queued and no completion follows; mastersPublisher()
    // turns such readers away beforehand.
    if (!std::dynamic_pointer_cast<HasMasters>(_helper))
        return;
    // The delivery holds the subscription until the stream completes (the subject lets go of its
    // observers then); the reading job always completes it, so nothing is kept in a cycle.
    auto self = shared_from_this();
    (void)_events.asObservable()
        .observeOn(_masterReceiveQueue)
        .subscribe([self](const MasterReadEvent& event) { self->deliver(event); }, {},
                   [self] { self->complete(); });
    // Queued only after the delivery is subscribed, because a publish subject does not replay: a
    // master reported earlier would be lost.
    _masterReadQueue.async([self] { self->read(); });
}

void MasterReadSubscription::read() {
    QUOR_CATALOG_LOG(LogLevel::debug, "request(_:)", "starting to read masters");
    if (auto reader = std::dynamic_pointer_cast<HasMasters>(_helper)) {
        try {
            (void)reader->masters(_cancellation, _mastersUuids);
        } catch (const std::exception& error) {
            // The stream never fails: a reader that gives up ends it like a finished read.
            QUOR_CATALOG_LOG(LogLevel::error, "request(_:)", "reading masters failed: {}", error.what());
        }
    }
    // Completion takes the same serial receive queue as the events, so it reaches the subscriber
    // behind the last of them.
    _events.onCompleted();
}

void MasterReadSubscription::trigger(const std::shared_ptr<MasterDefinition>& object, double progress) {
    QUOR_CATALOG_LOG(LogLevel::debug, "trigger(object:progress:)", "received {} and add it to the queue",
                     object ? object->uuid() : std::string("(none)"));
    _events.onNext(MasterReadEvent{progress, object});
}

void MasterReadSubscription::trigger(const CatalogReadError& error) {
    QUOR_CATALOG_LOG(LogLevel::debug, "trigger(error:)", "received {} and add it to the queue",
                     CatalogReadError::toString(error.code()));
    // A failed master travels as an ordinary event, so the stream goes on and later masters still
    // arrive.
    _events.onNext(MasterReadEvent{std::nullopt, error});
}

void MasterReadSubscription::deliver(const MasterReadEvent& event) {
    std::optional<Observer<MasterReadEvent>> subscriber;
    {
        std::lock_guard lock(_mutex);
        // Copied so that onNext runs without the lock. A subscriber that cancels from inside its
        // handler would otherwise block on the mutex its own thread holds.
        subscriber = _subscriber;
    }
    if (subscriber)
        subscriber->onNext(event);
}

void MasterReadSubscription::complete() {
    std::optional<Observer<MasterReadEvent>> subscriber;
    {
        std::lock_guard lock(_mutex);
        subscriber = _subscriber;
    }
    // After cancel() the completion is swallowed and the reader's target is left alone; a newer
    // subscription may have registered its own there by now.
    if (!subscriber)
        return;
    subscriber->onCompleted();
    _helper->clearTarget();
}

void MasterReadSubscription::cancel() {
    std::optional<Observer<MasterReadEvent>> subscriber;
    {
        std::lock_guard lock(_mutex);
        // Taking the subscriber out under the lock means that later deliveries find none, and that
        // a second cancel() has nothing left to stop.
        subscriber.swap(_subscriber);
    }
    if (subscriber)
        subscriber->stop(); // an event being handed over right now is dropped too
    _cancellation->cancel();
    QUOR_CATALOG_LOG(LogLevel::debug, "cancel()", "cancelled");
}

MasterReadPublisher::MasterReadPublisher(std::shared_ptr<CatalogHelperWithCombine> helper,
                                         std::optional<std::set<std::string>> mastersUuids)
    : _helper(std::move(helper)), _mastersUuids(std::move(mastersUuids)) {}

std::shared_ptr<MasterReadSubscription>
MasterReadPublisher::receive(Observer<MasterReadEvent> subscriber) const {
    auto subscription = std::make_shared<MasterReadSubscription>(_helper, _mastersUuids);
    subscription->attach(std::move(subscriber));
    return subscription;
}

Observable<MasterReadEvent> MasterReadPublisher::asObservable() const {
    // The lambda keeps its own copy of the publisher, as the observable may outlive this object.
    // Each subscriber to the observable gets a new subscription, and with it a separate read.
    auto publisher = *this;
    return Observable<MasterReadEvent>::create([publisher](const Observer<MasterReadEvent>& observer) {
        auto subscription = publisher.receive(observer);
        subscription->request();
        return Disposable([subscription] { subscription->cancel(); });
    });
}

} // namespace CatalogHelperPublishers

std::optional<Observable<MasterReadEvent>>
mastersPublisher(const std::shared_ptr<CatalogHelperWithCombine>& reader,
                 std::optional<std::set<std::string>> mastersUuids) {
    if (!reader || !std::dynamic_pointer_cast<HasMasters>(reader))
        return std::nullopt;
    return CatalogHelperPublishers::MasterReadPublisher(reader, std::move(mastersUuids)).asObservable();
}

} // namespace quor
