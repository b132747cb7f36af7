// This program is linked as the application is: libvips, libavformat, libavutil and libheif load when
// first called. Each library's first call goes through its resolver, so each test makes that call one
// whose arguments a lost register would spoil.

#include "platform/LazyLibraries/LazyLibraries.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}
#include <libheif/heif.h>
#include <vips/vips.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string vipsSoname = "libvips.so." + std::to_string(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
const std::string avformatSoname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
const std::string avutilSoname = "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR);
const std::string heifSoname = "libheif.so." + std::to_string(LIBHEIF_NUMERIC_VERSION >> 24);

bool isLoaded(const std::string& soname) {
    void* handle = ::dlopen(soname.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}

// Taken before main(), before any test calls a library.
const std::vector<std::string> loadedAtStart = [] {
    std::vector<std::string> loaded;
    for (const auto& soname : {vipsSoname, avformatSoname, avutilSoname, heifSoname})
        if (isLoaded(soname))
            loaded.push_back(soname);
    return loaded;
}();

TEST(LazyLibrariesTest, NoLibraryIsLoadedBeforeItsFirstCall) {
    EXPECT_EQ(loadedAtStart, std::vector<std::string>{});
}

// libvips starts itself on its first image. The first call passes six integer registers' worth of
// arguments, two doubles in vector registers and a variadic count in al.
TEST(LazyLibrariesTest, VariadicVipsCallsKeepTheirArguments) {
    VipsImage* gauss = nullptr;
    ASSERT_EQ(vips_gaussmat(&gauss, 1.5, 0.2, "separable", TRUE, "precision", VIPS_PRECISION_FLOAT, nullptr),
              0)
        << vips_error_buffer();
    EXPECT_TRUE(isLoaded(vipsSoname));
    // A separable mask is one row out to where exp(-x²/2σ²) falls below 0.2: x = ±2.
    ASSERT_EQ(vips_image_get_width(gauss), 5);
    EXPECT_EQ(vips_image_get_height(gauss), 1);
    std::array<double, 5> values{};
    for (int x = 0; x < 5; ++x) {
        double* point = nullptr;
        int bands = 0;
        ASSERT_EQ(vips_getpoint(gauss, &point, &bands, x, 0, nullptr), 0) << vips_error_buffer();
        ASSERT_EQ(bands, 1);
        values[x] = point[0];
        g_free(point);
    }
    for (int x = 0; x < 5; ++x)
        EXPECT_NEAR(values[x] / values[2], std::exp(-(x - 2) * (x - 2) / 4.5), 1e-6) << x;
    g_object_unref(gauss);

    // Doubles passed through the variable part (al = 4).
    VipsImage* matrix = vips_image_new_matrixv(2, 2, 1.5, -2.25, 4.0, 0.5);
    ASSERT_NE(matrix, nullptr) << vips_error_buffer();
    EXPECT_EQ(*VIPS_MATRIX(matrix, 1, 0), -2.25);
    EXPECT_EQ(*VIPS_MATRIX(matrix, 0, 1), 4.0);
    double mean = 0;
    ASSERT_EQ(vips_avg(matrix, &mean, nullptr), 0) << vips_error_buffer();
    EXPECT_EQ(mean, 0.9375);

    // Optional arguments after the fixed ones, and a double answered in xmm0.
    VipsImage* copy = nullptr;
    ASSERT_EQ(vips_copy(matrix, &copy, "xres", 2.5, "yres", 4.0, nullptr), 0) << vips_error_buffer();
    EXPECT_EQ(vips_image_get_xres(copy), 2.5);
    EXPECT_EQ(vips_image_get_yres(copy), 4.0);
    g_object_unref(copy);
    g_object_unref(matrix);
}

// The first libavutil call takes a double in xmm0; the second answers one.
TEST(LazyLibrariesTest, AvCallsPassAndAnswerDoubles) {
    std::array<std::int32_t, 9> matrix{};
    av_display_rotation_set(matrix.data(), 90.0);
    EXPECT_TRUE(isLoaded(avutilSoname));
    // Set turns clockwise, get answers the counterclockwise angle.
    EXPECT_DOUBLE_EQ(av_display_rotation_get(matrix.data()), -90.0);

    EXPECT_EQ(avformat_version(), unsigned{LIBAVFORMAT_VERSION_INT});
    const AVInputFormat* mov = av_find_input_format("mov");
    ASSERT_NE(mov, nullptr);
    EXPECT_STREQ(mov->name, "mov,mp4,m4a,3gp,3g2,mj2");
}

// Every thread makes its first libheif call at once: one loads the library, the others wait for it.
TEST(LazyLibrariesTest, ThreadsCallingFirstAtOnceAllReachTheFunction) {
    constexpr int threadCount = 8;
    std::latch start(threadCount);
    std::array<std::uint32_t, threadCount> versions{};
    std::array<std::string, threadCount> names;
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            versions[i] = heif_get_version_number();
            names[i] = heif_get_version();
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < threadCount; ++i) {
        EXPECT_EQ(versions[i], std::uint32_t{LIBHEIF_NUMERIC_VERSION}) << i;
        EXPECT_EQ(names[i], LIBHEIF_VERSION) << i;
    }
}

// A library that does not load, or lacks a function, ends the program naming both.
TEST(LazyLibrariesDeathTest, AMissingLibraryOrFunctionAbortsNamingBoth) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* soname;
        const char* function;
        const char* message;
    };
    const Case cases[] = {
        {"libquor-absent.so.0", "quor_absent_function",
         "Cannot load the library libquor-absent\\.so\\.0 for its function quor_absent_function"},
        {"libc.so.6", "quor_absent_function",
         "The library libc\\.so\\.6 has no function quor_absent_function"},
    };
    for (const auto& c : cases) {
        const char* names[] = {"malloc", c.function};
        void* slots[] = {nullptr, nullptr};
        quor::lazy::Library library{c.soname, names, slots, 2, 0};
        EXPECT_DEATH(quor_lazy_resolve(&library, 1), c.message) << c.soname;
    }
}

} // namespace
