// The writer of a run's state files made ahead: its works run one after another, in the order they
// were queued, all on the one thread of its own; drain() waits for everything queued so far, a work
// that throws does not stop the ones after it, and the writer's end runs what is still queued.

#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quor::testing {
namespace {

TEST(LuminarStateFileWriter, runsItsWorksInTheirOrderOnOneThreadAndDrainWaitsForThem) {
    std::mutex lock;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    // The first work holds the others back until every one is queued, so that drain() has a backlog.
    std::latch queued(1);
    LuminarStateFileWriter writer;
    constexpr int kWorks = 200;
    for (int index = 0; index < kWorks; ++index)
        writer.async([&, index] {
            if (index == 0)
                queued.wait();
            if (index == 3)
                throw std::runtime_error("a failed work");
            const std::lock_guard guard(lock);
            order.push_back(index);
            threads.insert(std::this_thread::get_id());
        });
    queued.count_down();
    writer.drain();
    const std::lock_guard guard(lock);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kWorks - 1));
    for (std::size_t position = 0; position < order.size(); ++position)
        EXPECT_EQ(order[position], static_cast<int>(position < 3 ? position : position + 1));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(LuminarStateFileWriter, itsEndRunsWhatIsStillQueuedAndAWriterGivenNothingEndsAtOnce) {
    { LuminarStateFileWriter unused; }
    int ran = 0;
    {
        // Made before the writer, so that it outlives the works the writer's end runs.
        std::latch queued(1);
        LuminarStateFileWriter writer;
        writer.async([&] { queued.wait(); });
        for (int index = 0; index < 10; ++index)
            writer.async([&] { ++ran; });
        queued.count_down();
    }
    EXPECT_EQ(ran, 10);
}

} // namespace
} // namespace quor::testing
