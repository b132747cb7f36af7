#pragma once

#include "core/Cancellation/HasCancellation.h"

namespace quor {

// A cancellation object that can also be told to cancel.
class Cancellable : public HasCancellation {
public:
    virtual void cancel() = 0;
};

} // namespace quor
