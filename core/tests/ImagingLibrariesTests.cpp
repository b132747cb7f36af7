#include "core/Imaging/ImagingLibraries.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Threads that all start the libraries at once leave one working libvips behind.
TEST(ImagingLibraries, StartsOnceFromManyThreads) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { quor::imaging::initializeImagingLibraries(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(vips_cache_get_max(), 0);
    VipsImage* image = vips_image_new_from_memory_copy("\x01\x02\x03\x04", 4, 2, 2, 1, VIPS_FORMAT_UCHAR);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(vips_image_get_width(image), 2);
    g_object_unref(image);
}

// Starting the libraries on a worker adds no environment variable: an addition moves the process's
// environment while other threads may be reading it.
TEST(ImagingLibraries, StartingOnAWorkerLeavesTheEnvironmentWhereItIs) {
    char** const before = environ;
    const auto count = [] {
        std::size_t n = 0;
        for (char** entry = environ; *entry; ++entry)
            ++n;
        return n;
    };
    const std::size_t variables = count();
    std::thread([] { quor::imaging::initializeImagingLibraries(); }).join();
    EXPECT_EQ(environ, before);
    EXPECT_EQ(count(), variables);
    EXPECT_NE(std::getenv("VIPSHOME"), nullptr);
}

} // namespace
