/*
 * Checks a cancellation flag that can be set from any thread, and a wrapper that passes requests
 * and queries on to the flag it currently holds. The wrapper's inner object can be swapped, but
 * may not be null at construction or later.
 */
#include "core/Base/Error.h"
#include "core/Cancellation/CancellableWrapper.h"
#include "core/Cancellation/SimpleCancellable.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace quor {
namespace {

TEST(SimpleCancellable, StartsUncancelledAndCancelStays) {
    SimpleCancellable cancellable;
    EXPECT_FALSE(cancellable.isCancelled());
    cancellable.cancel();
    EXPECT_TRUE(cancellable.isCancelled());
    cancellable.cancel();
    EXPECT_TRUE(cancellable.isCancelled());
    cancellable.setIsCancelled(false);
    EXPECT_FALSE(cancellable.isCancelled());
}

TEST(SimpleCancellable, CancelFromAnotherThreadIsSeen) {
    SimpleCancellable cancellable;
    std::thread other([&] { cancellable.cancel(); });
    // The join orders the write before the read, so the result does not depend on timing.
    other.join();
    EXPECT_TRUE(cancellable.isCancelled());
}

TEST(CancellableWrapper, FollowsTheCurrentInnerObject) {
    auto first = std::make_shared<SimpleCancellable>();
    auto second = std::make_shared<SimpleCancellable>();
    CancellableWrapper wrapper(first);
    const HasCancellation& asked = wrapper;

    EXPECT_FALSE(asked.isCancelled());
    first->cancel();
    EXPECT_TRUE(asked.isCancelled());

    // The first object stays cancelled, so a false answer afterwards shows that the wrapper asks
    // the new one and remembers nothing itself.
    wrapper.setInnerCancellable(second);
    EXPECT_EQ(wrapper.innerCancellable(), second);
    EXPECT_FALSE(asked.isCancelled());
    wrapper.cancel();
    EXPECT_TRUE(second->isCancelled());
}

TEST(CancellableWrapper, RefusesAMissingInnerObject) {
    EXPECT_THROW(CancellableWrapper(nullptr), Error);
    CancellableWrapper wrapper(std::make_shared<SimpleCancellable>());
    EXPECT_THROW(wrapper.setInnerCancellable(nullptr), Error);
}

} // namespace
} // namespace quor
