#pragma once

// The progress of a reading pass (masters, versions, videos): a pass puts a new progress object of
// its total before it starts and completes it when it ends, telling the scope's observers each time.
// Any reader with progress(scope), setProgress(scope, p) and reportProgress(scope) (the database
// reader base) serves.

#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"

#include <cstdint>
#include <memory>

namespace quor {

// A new object of `total` units replaces the scope's, and the scope's observers are told.
template <class Reader>
std::shared_ptr<Progress> beginReadProgress(Reader& reader, ProgressScope scope, std::int64_t total) {
    reader.setProgress(scope, std::make_shared<Progress>(total));
    reader.reportProgress(scope);
    return reader.progress(scope);
}

// Completes the scope's progress and tells its observers; nothing when the scope has none.
template <class Reader>
void finishReadProgress(Reader& reader, ProgressScope scope) {
    const auto progress = reader.progress(scope);
    if (!progress)
        return;
    progress->setCompletedUnitCount(progress->totalUnitCount());
    reader.reportProgress(scope);
}

} // namespace quor
