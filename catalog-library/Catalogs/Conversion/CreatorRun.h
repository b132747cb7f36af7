#pragma once

// One export run of a writer as its passes see it: the coordinator, the result being filled and the
// stream of states. CatalogCreator::doExport() makes it, runs the writer's passes on it and ends it
// (see the top of CatalogCreator.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "core/Reactive/Observable.h"

#include <memory>

namespace quor {

class CatalogCreatorResult;
class ConversionCoordinator;
class CoordinatorTaskContext;
class DatabaseCatalogCreator;
class FileBasedCatalogCreator;

// What CreatorRun::checkCancelled() throws; only the run catches it. It is no std::exception, so a
// pass that catches the failures of a reader query does not swallow it.
struct CreatorRunCancelled {};

class CreatorRun {
public:
    CreatorRun(ConversionCoordinator& coordinator, Observer<CatalogCreationState> observer,
               std::shared_ptr<CatalogCreatorResult> result);

    ConversionCoordinator& coordinator() const { return _coordinator; }
    CatalogCreatorResult& result() const { return *_result; }
    const std::shared_ptr<CatalogCreatorResult>& sharedResult() const { return _result; }
    // The stream of states (the task runners publish their progress on it).
    const Observer<CatalogCreationState>& observer() const { return _observer; }

    void publish(const CatalogCreationState& state) const { _observer.onNext(state); }
    // Stops the run as cancelled when the coordinator was asked to cancel: the run then ends as a
    // cancelled one, whichever pass asked.
    void checkCancelled() const;
    // Has the coordinator run the filed tasks through the writer's phase runner. A runner that
    // throws stops the run with CatalogCreatorError::cannotRunCreationSequence and the runner's
    // message.
    void runTasks(DatabaseCatalogCreator& creator, CoordinatorTaskContext& context);
    void runTasks(FileBasedCatalogCreator& creator, CoordinatorTaskContext& context);

private:
    ConversionCoordinator& _coordinator;
    Observer<CatalogCreationState> _observer;
    std::shared_ptr<CatalogCreatorResult> _result;
};

} // namespace quor
