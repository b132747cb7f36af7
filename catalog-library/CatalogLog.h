#pragma once

// The catalog library's log macro and the logger it writes through: what most of the library's files
// need of its module services (QuorCatalogKit.h, which is heavier: queues, property values,
// signposts).

#include "core/Base/Logger.h"

#include <fmt/format.h>

#include <memory>

namespace quor {

// The logger in use at the moment of the call (QuorCatalogKitModule::logger()).
std::shared_ptr<Logger> catalogLogger();

} // namespace quor

// Logs through the catalog library's logger naming the operation as the library's sources write it
// ("rxPrepare(withCoordinator:observable:)"); `operation` must be a string literal. The message is
// formatted only when a destination would write it.
#define QUOR_CATALOG_LOG(level, operation, ...)                                                              \
    do {                                                                                                     \
        auto quorCatalogLogger_ = ::quor::catalogLogger();                                                   \
        if (quorCatalogLogger_ && quorCatalogLogger_->isEnabledFor(level))                                   \
            quorCatalogLogger_->log(level, operation, __FILE__, __LINE__, ::fmt::format(__VA_ARGS__));       \
    } while (0)
