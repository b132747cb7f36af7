#pragma once

// A benchmark's conversion run to its end on a main queue of its own, refused unless it completed and
// wrote the versions it was given: a conversion that failed, or left versions out, would otherwise be
// timed as a fast one.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/tests/support/ExportRun.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace quor::bench {

// `versions`: how many versions the run must write; nothing checks only that it completed.
inline testing::ExportRun completedExport(ConversionCoordinator& coordinator,
                                          std::optional<std::int64_t> versions = std::nullopt) {
    testing::ExportRun run;
    {
        testing::ScopedMainQueue main;
        run = testing::prepareAndExport(coordinator, *main.executor);
    }
    if (!run.completed)
        throw std::runtime_error("the conversion did not complete: " + run.failure);
    if (versions && (!run.result || run.result->versionCount().actual != *versions))
        throw std::runtime_error("the conversion wrote " +
                                 (run.result ? std::to_string(run.result->versionCount().actual) : "no") +
                                 " versions of " + std::to_string(*versions));
    return run;
}

} // namespace quor::bench
