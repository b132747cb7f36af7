#pragma once

// A whole conversion through a coordinator in a test, as the conversion screen runs it: prepare, then
// export, the main queue's blocks run by the test's executor.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "core/Base/Error.h"
#include "platform/Dispatch/Dispatch.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quor::testing {

struct ExportRun {
    bool prepared = false;
    bool completed = false;
    std::optional<CatalogCreatorResult> result;
    // The export's error, described; empty when there was none.
    std::string failure;
};

// The test's main queue for the length of a scope: a manual executor installed as the main executor,
// taken away again when the scope ends.
struct ScopedMainQueue {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    ScopedMainQueue() { setMainExecutor(executor); }
    ~ScopedMainQueue() { setMainExecutor(nullptr); }
    ScopedMainQueue(const ScopedMainQueue&) = delete;
    ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;
};

// What a test does at each state of an export as it arrives (a cancel at a chosen point, say).
using OnExportState = std::function<void(ConversionCoordinator&, const CatalogCreationState&)>;

// The export runs whether or not the preparation finished, so a test sees both answers; `onState` is
// given each of its states.
inline ExportRun prepareAndExport(ConversionCoordinator& coordinator, ManualExecutor& mainQueue,
                                  const OnExportState& onState) {
    ExportRun run;
    std::string preparation;
    coordinator.prepare().subscribe(
        [](const CatalogReadingProgress&) {},
        [&](std::exception_ptr error) { preparation = "preparation: " + describe(error) + "; "; },
        [&] { run.prepared = true; });
    coordinator.exportCatalog([&](const CatalogCreatorResult& result) { run.result = result; })
        .subscribe(
            [&](const CatalogCreationState& state) {
                if (onState)
                    onState(coordinator, state);
            },
            [&](std::exception_ptr error) { run.failure = preparation + describe(error); },
            [&] { run.completed = true; });
    mainQueue.drain();
    return run;
}

// The same, `atStart` called once, as the export's first state arrives: with the run under way (what a
// test does meanwhile, like a user's file put where a copy is to go).
inline ExportRun prepareAndExport(ConversionCoordinator& coordinator, ManualExecutor& mainQueue,
                                  const std::function<void()>& atStart = {}) {
    bool started = false;
    return prepareAndExport(coordinator, mainQueue, [&](ConversionCoordinator&, const CatalogCreationState&) {
        if (!started && atStart)
            atStart();
        started = true;
    });
}

} // namespace quor::testing
