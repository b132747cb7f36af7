#include "catalog-library/Catalogs/Conversion/CreatorRun.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"

namespace quor {

namespace {

// The runners fail when a task met a failure that ends the run, when the writer cannot close its
// databases or when an observer throws; the run reports the last two as a creation sequence that
// could not run, with the failure's own text.
template <class Creator>
void runPhases(ConversionCoordinator& coordinator, Creator& creator, CoordinatorTaskContext& context,
               const Observer<CatalogCreationState>& observer, CatalogCreatorResult& result) {
    try {
        coordinator.runAllTasks(creator, context, observer, result);
    } catch (const RunEndingFailure&) {
        throw; // the run reports it in its own words
    } catch (const std::exception& error) {
        throw CatalogCreatorError::cannotRunCreationSequence(error.what());
    }
}

} // namespace

CreatorRun::CreatorRun(ConversionCoordinator& coordinator, Observer<CatalogCreationState> observer,
                       std::shared_ptr<CatalogCreatorResult> result)
    : _coordinator(coordinator), _observer(std::move(observer)), _result(std::move(result)) {}

void CreatorRun::checkCancelled() const {
    if (_coordinator.isCancelled())
        throw CreatorRunCancelled{};
}

// Once every copy ran, the rows of the copies not made as planned follow them before any other step
// after the copies reads them.
void CreatorRun::runTasks(DatabaseCatalogCreator& creator, CoordinatorTaskContext& context) {
    _coordinator.addFirstAfterFiles(copied_files::followingTask(creator, true));
    runPhases(_coordinator, creator, context, _observer, *_result);
}

void CreatorRun::runTasks(FileBasedCatalogCreator& creator, CoordinatorTaskContext& context) {
    _coordinator.addFirstAfterFiles(copied_files::followingTask(creator, false));
    runPhases(_coordinator, creator, context, _observer, *_result);
}

} // namespace quor
