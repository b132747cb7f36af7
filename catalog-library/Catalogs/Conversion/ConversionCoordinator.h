#pragma once

// The conversion driver, as far as the catalog model meets it: the prepare phase registers every
// master, version, video and video version here under its uuid, and honours the coordinator's
// cancellation. The conversion driver extends this class with its phases, tasks and progress; its
// own constructors take the reader and the creator, and the protected default constructor stays for
// test doubles.

#include "catalog-library/Catalogs/CatalogEntities.h"
#include "core/Cancellation/HasCancellation.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quor {

class ConversionCoordinator : public HasCancellation {
public:
    ~ConversionCoordinator() override = default;
    ConversionCoordinator(const ConversionCoordinator&) = delete;
    ConversionCoordinator& operator=(const ConversionCoordinator&) = delete;

    // Answers the cancellation request (`_isCancelled`).
    bool isCancelled() const override { return _isCancelled.load(); }

    // Requests cancellation; `completion` runs once the running work has honoured it.
    virtual void cancel(std::function<void()> completion);

    // Honours a pending request: runs the completion handler once, clears `_isCancelled` and
    // replaces the handler by one that does nothing. False (and nothing done) without a request.
    bool consumeCancellationRequest();

    // Filled by the prepare phase, read by the writer's tasks. Written without a lock: no task runs
    // before the preparation has returned.
    std::unordered_map<std::string, std::shared_ptr<MasterDefinition>> masterPhotoUuids;
    std::unordered_map<std::string, std::shared_ptr<VersionDefinition>> versionPhotoUuids;
    std::unordered_map<std::string, std::shared_ptr<VideoMasterDefinition>> masterVideoUuids;
    std::unordered_map<std::string, std::shared_ptr<VideoVersionDefinition>> versionVideoUuids;

    // The cancellation request. Set by cancel(); may be read from any thread.
    std::atomic<bool> _isCancelled{false};

protected:
    ConversionCoordinator() = default;

private:
    std::mutex _cancelMutex;
    std::function<void()> _cancelCompletionHandler = [] {};
};

} // namespace quor
