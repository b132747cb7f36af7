#include "raw-bridge/LibRawHelper.h"
#include "raw-bridge/LibRawWhiteBalance.h"
#include "raw-bridge/RawWhiteBalance.h"
#include "raw-bridge/tests/SyntheticDNG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Colour matrices (XYZ to camera) that map a white to the as-shot neutral (1/2, 1, 2/3): under
// the D65 matrix the as-shot white is D65, under the A matrix it is standard light A. Which set a
// reader picks therefore shows in the temperature (about 6504 K against about 2856 K).
constexpr std::array<float, 9> d65Matrix = {0.5f / 0.95047f, 0, 0, 0, 1, 0, 0, 0, (2.0f / 3.0f) / 1.08883f};
constexpr std::array<float, 9> aMatrix = {0.5f / 1.09850f, 0, 0, 0, 1, 0, 0, 0, (2.0f / 3.0f) / 0.35585f};

class RawWhiteBalance : public ::testing::Test {
protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("quor-raw-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, testing::SyntheticDNG dng) {
        const fs::path path = folder / name;
        testing::writeSyntheticDNG(path, dng);
        return path.string();
    }
    std::string standard() {
        testing::SyntheticDNG dng;
        dng.colorMatrix1 = aMatrix;
        dng.colorMatrix2 = d65Matrix;
        return write("standard.dng", dng);
    }
    std::string notRaw() {
        const fs::path path = folder / "text.dng";
        std::ofstream(path) << "not a raw file";
        return path.string();
    }
    // The temperature of the D65 white, as the raw path computes it (in single precision).
    static CCT d65() {
        return CCT::fromCameraNeutral({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.95047f, 1.0f, 1.08883f});
    }

    fs::path folder;
};

TEST_F(RawWhiteBalance, LibRawReadsTheSyntheticDNG) {
    const auto helper = LibRawHelper::make(standard());
    ASSERT_TRUE(helper);
    EXPECT_GE(helper->dngVersion(), 1);
    EXPECT_EQ(helper->cam_mul().size(), 4u);
    EXPECT_EQ(helper->cam_mul_XYZ(), (std::vector<float>{2, 1, 1.5}));
    EXPECT_EQ(helper->dng_matrix2(), std::vector<float>(d65Matrix.begin(), d65Matrix.end()));
    EXPECT_GT(LibRawHelper::getVersion(), 0);

    const auto thumbnail = helper->thumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->format, LibRawThumbnail::jpeg);
    EXPECT_EQ(thumbnail->width, 16);
    EXPECT_EQ(thumbnail->height, 12);
    EXPECT_EQ(thumbnail->longDimension(), 16);
    EXPECT_EQ(thumbnail->imageData(), testing::previewJPEG());

    // A bitmap preview: size and format, but no JPEG bytes.
    testing::SyntheticDNG bitmap;
    bitmap.colorMatrix2 = d65Matrix;
    bitmap.bitmapPreview = true;
    const auto bitmapHelper = LibRawHelper::make(write("bitmap.dng", bitmap));
    ASSERT_TRUE(bitmapHelper);
    const auto bitmapThumbnail = bitmapHelper->thumbnail();
    ASSERT_TRUE(bitmapThumbnail);
    EXPECT_EQ(bitmapThumbnail->format, LibRawThumbnail::bitmap);
    EXPECT_EQ(bitmapThumbnail->width, 16);
    EXPECT_EQ(bitmapThumbnail->height, 12);
    EXPECT_FALSE(bitmapThumbnail->imageData());

    // Without a preview there is nothing to unpack.
    testing::SyntheticDNG bare;
    bare.colorMatrix2 = d65Matrix;
    bare.withPreview = false;
    const auto bareHelper = LibRawHelper::make(write("bare.dng", bare));
    ASSERT_TRUE(bareHelper);
    EXPECT_FALSE(bareHelper->thumbnail());
}

TEST_F(RawWhiteBalance, AsShotTemperatureUsesTheD65SetOnlyWhenItIsD65) {
    const CCT expected = d65();
    ASSERT_NEAR(expected.temperature(), 6504, 2);

    // Set 2 is D65: it is used.
    const auto standardCCT = rawAsShotCCT(standard(), std::nullopt);
    ASSERT_TRUE(standardCCT);
    EXPECT_NEAR(standardCCT->temperature(), expected.temperature(), 0.5);
    EXPECT_NEAR(standardCCT->tint(), expected.tint(), 0.05);
    ASSERT_TRUE(standardCCT->xyz);
    EXPECT_TRUE(standardCCT->xyz->isClose(0.95047, 1, 1.08883, 1e-5));
    EXPECT_EQ(standardCCT->cam_mul_xyz, (std::vector<float>{2, 1, 1.5}));

    // Illuminant A in set 2: the first set (here the D65 matrix under code 21) is used.
    testing::SyntheticDNG swapped;
    swapped.illuminant1 = 21;
    swapped.colorMatrix1 = d65Matrix;
    swapped.illuminant2 = 17;
    swapped.colorMatrix2 = aMatrix;
    const auto swappedCCT = rawAsShotCCT(write("swapped.dng", swapped), std::nullopt);
    ASSERT_TRUE(swappedCCT);
    EXPECT_NEAR(swappedCCT->temperature(), expected.temperature(), 0.5);

    // Both sets standard light A: the first is used and the white is A.
    testing::SyntheticDNG tungsten;
    tungsten.illuminant2 = 17;
    tungsten.colorMatrix1 = aMatrix;
    tungsten.colorMatrix2 = d65Matrix;
    const auto tungstenCCT = rawAsShotCCT(write("tungsten.dng", tungsten), std::nullopt);
    ASSERT_TRUE(tungstenCCT);
    EXPECT_NEAR(tungstenCCT->temperature(), 2856, 10);

    // Given multipliers replace the camera's: (2, 1, 1.5) is the camera neutral (1/2, 1, 2/3).
    const auto given = rawAsShotCCT(standard(), std::array<float, 3>{2, 1, 1.5});
    ASSERT_TRUE(given);
    EXPECT_NEAR(given->temperature(), standardCCT->temperature(), 1e-3);
    const auto other = rawAsShotCCT(standard(), std::array<float, 3>{1, 1, 1});
    ASSERT_TRUE(other);
    EXPECT_GT(std::abs(other->temperature() - standardCCT->temperature()), 100);
}

TEST_F(RawWhiteBalance, SingularMatrixGivesTheFallBack) {
    testing::SyntheticDNG dng;
    dng.colorMatrix1 = aMatrix;
    dng.colorMatrix2 = {1, 0, 0, 0, 1, 0, 1, 0, 0};
    const auto cct = rawAsShotCCT(write("singular.dng", dng), std::nullopt);
    ASSERT_TRUE(cct);
    EXPECT_EQ(cct->temperature(), 5500);
    EXPECT_EQ(cct->tint(), 0);
    EXPECT_FALSE(cct->xyz);
    EXPECT_EQ(cct->cam_mul_xyz, (std::vector<float>{2, 1, 1.5}));
}

TEST_F(RawWhiteBalance, CameraMultipliersForAWhiteAndForATemperature) {
    const std::string path = standard();
    const auto forD65 = cameraMultipliers(path, std::optional<XYZColor>(XYZColor(0.95047, 1.0, 1.08883)));
    ASSERT_TRUE(forD65);
    EXPECT_TRUE(forD65->isClose(2, 1, 1.5, 1e-5));
    EXPECT_FALSE(cameraMultipliers(path, std::optional<XYZColor>()));

    // Back from the as-shot temperature and tint: close to the camera's own multipliers (the way
    // back runs along the computed locus, the way there along Robertson's lines).
    const auto cct = rawAsShotCCT(path, std::nullopt);
    ASSERT_TRUE(cct);
    const auto multipliers = cameraMultipliers(path, cct->temperature(), cct->tint());
    ASSERT_TRUE(multipliers);
    ASSERT_EQ(multipliers->size(), 3u);
    EXPECT_NEAR((*multipliers)[0], 2.0, 0.02);
    EXPECT_EQ((*multipliers)[1], 1.0f);
    EXPECT_NEAR((*multipliers)[2], 1.5, 0.015);

    // The installed service answers the same through the catalog model's entry points.
    const auto viaService = cct->cameraMultipliers(path);
    ASSERT_TRUE(viaService);
    EXPECT_EQ(*viaService, *multipliers);
}

TEST_F(RawWhiteBalance, TheLibRawServiceIsInstalledByDefault) {
    ASSERT_TRUE(rawWhiteBalanceServiceSlot());
    EXPECT_TRUE(dynamic_cast<const LibRawWhiteBalanceService*>(rawWhiteBalanceServiceSlot().get()));
    const auto cct = asShotCCT(standard());
    ASSERT_TRUE(cct);
    EXPECT_NEAR(cct->temperature(), d65().temperature(), 0.5);
    EXPECT_EQ(CCT::fromRawFile(standard())->temperature(), cct->temperature());
}

TEST_F(RawWhiteBalance, FilesLibRawCannotOpenAnswerNothing) {
    for (const std::string& path : {notRaw(), (folder / "missing.dng").string()}) {
        EXPECT_FALSE(LibRawHelper::make(path));
        EXPECT_FALSE(rawAsShotCCT(path, std::nullopt));
        EXPECT_FALSE(camMulXYZ(path));
        EXPECT_FALSE(cameraMultipliers(path, 5000, 0));
        EXPECT_FALSE(wbCoefficients(path, 0));
    }
    // The decode message names the file and LibRaw's reason.
    const std::string text = notRaw();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(LibRawHelper::make(text));
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("[LibRaw] Cannot decode " + text + ": ", 0), 0u);

    // A helper without a file answers empty, with the message asking for a file.
    const auto helper = LibRawHelper::make();
    ASSERT_TRUE(helper);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(helper->cam_xyz().empty());
    EXPECT_TRUE(helper->wb_coeff().empty());
    EXPECT_FALSE(helper->thumbnail());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error, call setFile(FilePath) before calling this method."
              "Error, call setFile(FilePath) before calling this method."
              "Error, call setFile(FilePath) before calling this method.");
}

TEST_F(RawWhiteBalance, PresetCoefficients) {
    const std::string path = standard();
    const auto helper = LibRawHelper::make(path);
    ASSERT_TRUE(helper);
    // LibRaw's table has 256 codes, its colour-temperature table 64 rows: codes outside 0-255 are
    // refused, and codes 64-255 have no complete answer.
    ::testing::internal::CaptureStdout();
    for (std::int64_t code : {-1, 64, 255, 256})
        EXPECT_FALSE(helper->wb_coeffForCameraWB(code)) << code;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error, trying to get a WB code outside the valid range."
              "Error, trying to get a WB code outside the valid range.");
    EXPECT_TRUE(helper->wb_coeff().empty()); // the synthetic camera has no presets

    const auto none = wbCoefficients(path, 3);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->coeffs);
    EXPECT_FALSE(wbCoefficients(path, std::int64_t{1} << 40));

    EXPECT_FALSE(WbCoeff::make(std::nullopt));
    EXPECT_FALSE(WbCoeff::make(std::vector<float>{2, 1, 1.5, 1}));
    ASSERT_TRUE(WbCoeff::make(std::vector<float>{2, 1, 1.5}));
    EXPECT_EQ(WbCoeff::make(std::vector<float>{2, 1, 1.5})->coeffs, (std::vector<float>{2, 1, 1.5}));
}

// Real raw files are not part of the repository: set QUOR_RAW_SAMPLES_DIR to a folder of them to
// check that every file LibRaw knows gives a plausible as-shot white balance.
TEST(RawWhiteBalanceRealFiles, FolderNamedByTheEnvironment) {
    const char* folder = std::getenv("QUOR_RAW_SAMPLES_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "QUOR_RAW_SAMPLES_DIR is not set";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const auto helper = LibRawHelper::make(entry.path().string());
        if (!helper)
            continue; // not a raw file, or a body this LibRaw does not know
        ++files;
        const auto cct = rawAsShotCCT(entry.path().string(), std::nullopt);
        ASSERT_TRUE(cct) << entry.path();
        EXPECT_GE(cct->temperature(), 1666) << entry.path();
        EXPECT_LE(cct->temperature(), 100'000) << entry.path();
        EXPECT_FALSE(std::isnan(cct->tint())) << entry.path();
    }
    if (files == 0)
        GTEST_SKIP() << "no raw file LibRaw can open in " << folder;
}

} // namespace
} // namespace quor
