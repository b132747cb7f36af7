// The GPS-writing task burns a position into a copied JPEG that exiftool reads back, and turns every
// failure into a failed result (an issue of the conversion), never a silent pass.

#include "catalog-library/Catalogs/Conversion/Export/ExifBurnGPSTask.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/tests/support/Commands.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Context : CoordinatorTaskContext {
    std::string description() const override { return "context"; }
};

class ExifBurnGPS : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/exiftool", "/usr/bin/ffmpeg"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << "exiftool or ffmpeg is not installed";
        imaging::initializeImagingLibraries();
        log = testing::catalogLogCapture();
        log->clear();
    }
    fs::path jpeg(const std::string& name) {
        const fs::path file = folder.path() / name;
        const std::string command =
            "ffmpeg -loglevel error -f lavfi -i testsrc=size=32x32 -frames:v 1 '" + file.string() + "' 2>&1";
        EXPECT_EQ(testing::commandOutput(command), "");
        return file;
    }
    json tags(const fs::path& file) {
        return json::parse(testing::commandOutput("exiftool -n -j -GPS:all '" + file.string() + "'"))[0];
    }
    TaskResultPtr run(ExifBurnGPSTask& task) { return task.run(context, coordinator); }
    std::size_t errors() const {
        std::size_t count = 0;
        for (const auto& record : log->records())
            count += record.level == LogLevel::error ? 1 : 0;
        return count;
    }

    testing::TestFolder folder;
    testing::FakeConversionCoordinator coordinator;
    Context context;
    std::shared_ptr<MemoryLogDestination> log;
};

TEST_F(ExifBurnGPS, TheSignsComeFromTheReferences) {
    struct Case {
        double latitude;
        const char* latitudeRef;
        double longitude;
        const char* longitudeRef;
        std::optional<double> altitude;
        double signedLatitude;
        double signedLongitude;
    };
    const Case cases[] = {
        {12.5, "S", 3.25, "W", std::nullopt, -12.5, -3.25},
        {12.5, "N", 3.25, "E", 35.0, 12.5, 3.25},
        {-12.5, "N", -3.25, "E", std::nullopt, 12.5, 3.25},
    };
    int index = 0;
    for (const auto& entry : cases) {
        const fs::path file = jpeg("copy" + std::to_string(index++) + ".jpg");
        EXIF::ExifGPS gps;
        gps._latitude = entry.latitude;
        gps._latitudeRef = static_cast<ExifLatitudeRef>(entry.latitudeRef[0]);
        gps._longitude = entry.longitude;
        gps._longitudeRef = static_cast<ExifLongitudeRef>(entry.longitudeRef[0]);
        gps.altitude = entry.altitude;
        ExifBurnGPSTask task(gps, file.string());
        const auto result = run(task);
        ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
        const json read = tags(file);
        EXPECT_NEAR(read["GPSLatitude"].get<double>(), std::abs(entry.signedLatitude), 1e-6);
        EXPECT_EQ(read["GPSLatitudeRef"], entry.signedLatitude < 0 ? "S" : "N");
        EXPECT_NEAR(read["GPSLongitude"].get<double>(), std::abs(entry.signedLongitude), 1e-6);
        EXPECT_EQ(read["GPSLongitudeRef"], entry.signedLongitude < 0 ? "W" : "E");
        EXPECT_EQ(read.contains("GPSAltitude"), entry.altitude.has_value());
    }
}

// The copy takes its position whole: the burnt file at the copy's name, nothing beside it (no
// "_original", no temporary file), and nothing of exiftool's left in the process's private temporary
// folder.
TEST_F(ExifBurnGPS, TheCopyTakesItsPositionWholeAndNothingIsLeftBesideIt) {
    const fs::path file = jpeg("copy.jpg");
    const auto temporaries = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporaryDirectory()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const auto temporariesBefore = temporaries();
    ExifBurnGPSTask task(EXIF::ExifGPS::make(48.858093, 2.294113, std::nullopt, std::nullopt), file.string());
    const auto result = run(task);
    ASSERT_TRUE(result->success()) << result->failureReason().value_or("");
    EXPECT_NEAR(tags(file)["GPSLatitude"].get<double>(), 48.858093, 1e-6);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"copy.jpg"});
    EXPECT_EQ(temporaries(), temporariesBefore);
}

// A burn on a disk that fills while the burnt file is written beside the copy: the copy stays as it
// was, nothing is left beside it, and the failed result names the photo.
TEST_F(ExifBurnGPS, ABurnOnADiskThatFillsLeavesTheCopyAsItWasAndNamesThePhoto) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    testing::TestFolder scratch;
    const fs::path disk = scratch.path() / "disk";
    fs::create_directories(disk);
    ASSERT_TRUE(testing::mountTmpfs(disk, "size=512k")) << std::strerror(errno);
    const fs::path file = disk / "copy.jpg";
    fs::copy_file(jpeg("picture.jpg"), file);
    const std::string before = bytes(file);
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            ;
    }
    ExifBurnGPSTask task(EXIF::ExifGPS::make(48.858093, 2.294113, std::nullopt, std::nullopt), file.string());
    const auto result = run(task);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->success());
    EXPECT_NE(result->failedTaskName().value_or("").find(" to path: " + file.string()), std::string::npos);
    EXPECT_EQ(bytes(file), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy.jpg", "filler"}));
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST_F(ExifBurnGPS, AHalfPositionLeavesTheFileAsItWas) {
    const fs::path file = jpeg("half.jpg");
    const std::string before = bytes(file);
    EXIF::ExifGPS gps;
    gps._latitude = 10.0;
    ExifBurnGPSTask task(gps, file.string());
    EXPECT_EQ(run(task), TaskResult::defaultSuccess());
    EXPECT_EQ(bytes(file), before);
}

TEST_F(ExifBurnGPS, AFailedBurnIsAFailedResultWithOneErrorLine) {
    const auto gps = EXIF::ExifGPS::make(48.0, 2.0, std::nullopt, std::nullopt);
    // Nothing at the path; then a file exiftool cannot write into.
    const fs::path notAnImage = folder.path() / "notes.jpg";
    std::ofstream(notAnImage) << "not an image";
    for (const fs::path& path : {folder.path() / "missing.jpg", notAnImage}) {
        log->clear();
        ExifBurnGPSTask task(gps, path.string());
        TaskResultPtr result;
        EXPECT_NO_THROW(result = run(task));
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->success());
        EXPECT_EQ(result->failureReason(), "Metadata error [Failed to burn GPS data into image file]");
        EXPECT_EQ(result->failedTaskName(), task.description());
        EXPECT_EQ(task.description().rfind("ExifBurnGPSTask of GPS data: ", 0), 0u);
        EXPECT_NE(task.description().find(" to path: " + path.string()), std::string::npos);
        EXPECT_FALSE(result->failureObject());
        EXPECT_EQ(errors(), 1u) << path;
    }
}

} // namespace
} // namespace quor
