#pragma once

// The preparation of a conversion on the reader's side: it reads the source into the view the
// coordinator keeps (SourceCatalog). It lives with the conversion driver, so that the catalog model does not
// depend on the coordinator.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Reactive/Observable.h"

#include <memory>

namespace quor {

class ConversionCoordinator;

// The prepare phase of a conversion, which every reader has: reads masters, versions, videos and
// video versions, in this order, then the rest of the source (SourceCatalog::readRest), and hands the
// view to the coordinator only when all of it was read; reports progress to `observer` (values only;
// never completed or failed). Runs to its end on
// the calling thread and keeps only a weak reference to the reader while it runs. True when every
// phase completed; false when the reader has no masters, when the coordinator was cancelled (on
// entry or between phases) or when a phase failed. Throws nothing: failures are logged.
bool rxPrepare(const std::shared_ptr<CatalogHelper>& reader,
               const std::shared_ptr<ConversionCoordinator>& coordinator,
               const Observer<CatalogReadingProgress>& observer);

} // namespace quor
