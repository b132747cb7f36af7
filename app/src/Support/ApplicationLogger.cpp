#include "app/src/Support/ApplicationLogger.h"

namespace quor {

const std::shared_ptr<Logger>& applicationLogger() {
    // Never destroyed: worker threads may still log while the process's statics are destroyed.
    static const auto* logger =
        new std::shared_ptr<Logger>(std::make_shared<Logger>(std::string(applicationLoggerIdentifier)));
    return *logger;
}

} // namespace quor
