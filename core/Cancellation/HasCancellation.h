#pragma once

namespace quor {

// Something long-running work can ask whether it should stop. The conversion coordinator and the
// subscription to a reader's masters answer it; work handed one of them tests it between steps.
class HasCancellation {
public:
    virtual ~HasCancellation() = default;
    virtual bool isCancelled() const = 0;
};

} // namespace quor
