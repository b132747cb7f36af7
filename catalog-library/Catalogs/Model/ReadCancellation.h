#pragma once

// Whether a read was asked to stop. Readers take a cancellation that may be null: a read handed
// none runs to its end.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Cancellation/HasCancellation.h"

namespace quor::read_cancellation {

inline bool cancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

} // namespace quor::read_cancellation
