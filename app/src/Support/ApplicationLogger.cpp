#include "app/src/Support/ApplicationLogger.h"

namespace quor {

const std::shared_ptr<Logger>& applicationLogger() {
    static const std::shared_ptr<Logger> logger =
        std::make_shared<Logger>(std::string(applicationLoggerIdentifier));
    return logger;
}

} // namespace quor
