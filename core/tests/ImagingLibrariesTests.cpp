#include "core/Imaging/ImagingLibraries.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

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

} // namespace
