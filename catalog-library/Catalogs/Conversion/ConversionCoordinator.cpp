#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"

namespace quor {

void ConversionCoordinator::cancel(std::function<void()> completion)
{
    {
        std::lock_guard lock(_cancelMutex);
        _cancelCompletionHandler = completion ? std::move(completion) : [] {};
    }
    _isCancelled = true;
}

bool ConversionCoordinator::consumeCancellationRequest()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(_cancelMutex);
        if (!_isCancelled.load())
            return false;
        handler = std::move(_cancelCompletionHandler);
        _cancelCompletionHandler = [] {};
        _isCancelled = false;
    }
    // Outside the lock: the handler may ask the coordinator again.
    if (handler)
        handler();
    return true;
}

} // namespace quor
